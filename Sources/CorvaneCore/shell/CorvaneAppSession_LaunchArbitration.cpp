// Launch arbitration in the start-up: the one launch arbiter on the system
// uptime clock, held by its coordinator (step 10), and the layout manager's
// side of the launch destination, which every focus change that lands in a
// WorkArea publishes through.

#include "CorvaneCore/archive/BoundedLaunchPlacementLatencyTracker.hpp"
#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchCoordinator.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

namespace corvane {

void CorvaneAppSession::buildLaunchArbiter() {
    Components& c = components_;
    auto arbiter = std::make_shared<WorkAreaLaunchArbiter>(std::make_shared<SystemAutomaticMonotonicClock>(runtime_.clock()));
    c.launchArbiter = arbiter;
    c.launchCoordinator = std::make_shared<WorkAreaLaunchCoordinator>(std::move(arbiter));
}

void CorvaneAppSession::buildLaunchDestinations() {
    Components& c = components_;
    PlatformServices& platform = services_.platform;
    std::weak_ptr<LayoutManager> manager = c.layoutManager;
    std::shared_ptr<SecureInputDiagnostics> secureInput = secureInput_;
    // One tracker for the process; the launch diagnostics publish its summary.
    c.placementLatency = std::make_shared<BoundedLaunchPlacementLatencyTracker>();
    c.launchDestinations = std::make_shared<LayoutManagerWorkAreaLaunchDestination>(LayoutManagerWorkAreaLaunchDestination::Collaborators{
        .arbiter = c.launchArbiter,
        .spaces = c.skyLight,
        .desktopShortcutAuthority = c.desktopShortcuts,
        .geometryGate = *c.geometryGate,
        .managementStore = c.desktopManagementStore,
        .directionalGeneration = c.logicalWorkAreaFocus->generation(),
        // The layout manager holds the publisher through its focus
        // services, so the publisher holds it weakly.
        .workAreaFrame = [manager](const WorkArea& workArea, const std::string& displayIdentifier) {
            const auto live = manager.lock();
            return live ? live->layoutApplier().accessibilityFrameForWorkArea(workArea, displayIdentifier) : Rect{};
        },
        .systemFocusedWindow = [accessibility = c.accessibility]() -> std::shared_ptr<ManagedWindow> {
            try {
                return accessibility->focusedWindow();
            } catch (const std::exception&) {
                return nullptr;
            }
        },
        .currentProcessIdentity = [processes = platform.processServices](std::int32_t pid) { return ProcessInstanceIdentity::current(pid, *processes); },
        .uptime = [this] { return runtime_.uptime(); },
        .uuids = std::make_shared<RandomUuidGenerator>(),
        .secureInputDetails = [secureInput] { return secureInput->snapshot().traceDetails(); },
        .placementLatency = c.placementLatency,
        .log = log_,
    });
    std::dynamic_pointer_cast<WorkAreaLaunchArbiter>(c.launchArbiter)->setDestinationCurrency(c.launchDestinations);
}

}  // namespace corvane
