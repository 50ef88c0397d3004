// Step 10.9: window closure. The layout manager's closure facet answers
// the auto-tile controller's destroyed windows: a focused window's closure
// is claimed under its reservation, a background window is retired from
// its Desktop once window retirement accepts it is gone. No closure work
// takes a focused-window callback yet, and a claimed closure has no
// transaction to run it: its lease is given back.

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupStandIns.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

namespace corvane {

void CorvaneAppSession::buildWindowClosure() {
    Components& c = components_;
    std::shared_ptr<WindowServer> windowServer = services_.platform.windowServer;
    c.windowClosure = LayoutManagerWindowClosure::make({
        .layoutManager = c.layoutManager,
        .modelRuntime = c.modelRuntime,
        .closureFocus = c.windowClosureFocus,
        .operations = c.operationCoordinator,
        .management = c.managementState,
        .managementStore = c.desktopManagementStore,
        .visibleTargets = c.visibleDesktopTargets,
        .desktopTracking = c.desktopTracking,
        .spaces = c.skyLight,
        .launchArbiter = c.launchArbiter,
        .accessibility = c.accessibility,
        .processes = services_.platform.processServices,
        .canonicalIdentityEnabled = configuration_.canonicalIdentityEnabled,
        .snapshots = [windowServer] { return DebugWindows::snapshots(*windowServer); },
        .closureCallbacks = std::make_shared<IdleWindowClosureFocusCallbackHandling>(),
        .focusTransitions = *c.focusTransitions,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .presentation = c.presentation,
        .commitArbitration = *c.commitArbitration,
        .automaticOwnershipUptime = [&runtime = runtime_] { return runtime.clock().uptime(); },
        .systemUptime = [&runtime = runtime_] { return runtime.uptime(); },
        // Closure transactions are not built: none is ever registered to end.
        .terminalWindowClosure = {},
        .log = log_,
    });
}

}  // namespace corvane
