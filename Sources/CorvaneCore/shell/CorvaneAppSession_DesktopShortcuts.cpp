// Native Desktops in the running program: the user's own Desktop shortcuts,
// read through the platform's system preferences, and the automatic side's
// Space reactions and leases that the layout manager asks.

#include "CorvaneCore/shell/CorvaneAppSession.hpp"

#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/shell/LayoutManagerStandIns.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

void CorvaneAppSession::buildDesktopShortcutResolvers() {
    PlatformServices& platform = services_.platform;
    components_.desktopShortcutIntents = DesktopShortcutIntentResolver::make(
        {runtime_, log_, platform.distributedNotifications}, NativeDesktopShortcutResolver::reading(platform.systemPreferences));
}

void CorvaneAppSession::refreshDesktopShortcuts() {
    if (components_.desktopShortcutIntents) components_.desktopShortcutIntents->nativeResolver().refresh();
}

std::shared_ptr<LayoutManagerSpaceOwnership> CorvaneAppSession::makeSpaceOwnershipReactions() {
    Components& c = components_;
    return std::make_shared<LayoutManagerSpaceOwnership>(LayoutManagerSpaceOwnership::Collaborators{
        .spaces = c.skyLight,
        .focusTransitions = *c.focusTransitions,
        .spaceOwnership = c.spaceOwnership,
        .geometryGate = *c.geometryGate,
        .desktopShortcutAuthority = c.desktopShortcuts,
        .desktopShortcutTransactions = c.desktopShortcutTransactions,
        .desktopShortcutLeases = c.desktopShortcutLeases,
        .visibleWorkAreaMoveLeases = c.visibleWorkAreaMoveLeases,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .launchArbiter = c.launchArbiter,
        .closureFocus = c.windowClosureFocus,
        .modelRuntime = c.modelRuntime,
        // The directional intent is built with the layout manager, after this.
        .directionalIntent = [this] { return components_.directionalIntent; },
        .uptime = [&runtime = runtime_] { return runtime.clock().uptime(); },
        .minimumStableObservationInterval = startup_tuning::kSpaceOwnershipMinimumStableObservationInterval,
        .log = log_});
}

}  // namespace corvane
