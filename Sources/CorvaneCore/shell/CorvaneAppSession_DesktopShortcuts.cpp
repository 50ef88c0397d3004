// Native Desktops in the running program: the user's own Desktop shortcuts,
// read through the platform's system preferences, and the automatic side's
// Space reactions and leases that the layout manager asks.

#include <algorithm>
#include <cctype>

#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutEventSnapshotStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/desktops/LayoutManagerConfiguredDesktopShortcut.hpp"
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

void CorvaneAppSession::buildDesktopShortcutResolvers() {
    PlatformServices& platform = services_.platform;
    components_.desktopShortcutIntents = DesktopShortcutIntentResolver::make(
        {runtime_, log_, platform.distributedNotifications, platform.desktopSystemNames.desktopShortcutsSource}, NativeDesktopShortcutResolver::reading(platform.systemPreferences, platform.desktopSystemNames));
}

void CorvaneAppSession::refreshDesktopShortcuts() {
    if (components_.desktopShortcutIntents) components_.desktopShortcutIntents->nativeResolver().refresh();
}

// Step 15.4: the first snapshot seeds the store the key-down tap reads; the
// router confirms a switch 0.7 s after the key-down at the latest, lets a
// native no-op claim what follows for 0.75 s, hides the overlays before the
// system switches and accepts with nothing more to do.
void CorvaneAppSession::buildDesktopShortcutRouter() {
    Components& c = components_;
    if (!c.desktopShortcutRouting || !c.desktopShortcutIntents) return;
    c.desktopShortcutSnapshots = std::make_shared<ConfiguredDesktopShortcutEventSnapshotStore>(c.desktopShortcutRouting->captureConfiguredDesktopShortcutSnapshot());
    auto relocator = std::make_shared<ActiveDisplayCursorRelocator>(log_, c.displayGeometry,
                                                                    ActiveDisplayCursorRelocator::systemProviders(services_.platform.windowServer));
    c.desktopShortcutRouter = ConfiguredDesktopShortcutRouter::make({
        .runtime = runtime_,
        .log = log_,
        .intentResolver = c.desktopShortcutIntents,
        .layoutManager = c.desktopShortcutRouting,
        .cursorRelocator = std::move(relocator),
        .displayGeometry = c.displayGeometry,
        .nativeSwitchConfirmationDelay = startup_tuning::kDesktopShortcutConfirmationDelay,
        .nativeNoOpOwnershipLifetime = startup_tuning::kDesktopShortcutNoOpOwnershipLifetime,
        .uptimeProvider = [&runtime = runtime_] { return runtime.clock().uptime(); },
        .eventSnapshotStore = c.desktopShortcutSnapshots,
        .onNativeSwitchWillBegin =
            [overlays = std::weak_ptr<WorkAreaOverlayController>(c.overlayController)] {
                if (const auto controller = overlays.lock()) controller->hideAllOnMain();
            },
        .onAccepted = [] {},
        .switchUnderWay = c.userDesktopSwitches,
    });
    c.desktopShortcutRouter->refreshSnapshot();
}

void CorvaneAppSession::applicationDidActivateForDesktopShortcuts() {
    refreshDesktopShortcuts();
    if (!components_.desktopShortcutRouter) return;
    components_.desktopShortcutRouter->refreshSnapshot();
    // No activation routing exists yet that would skip a claimed
    // activation: the intake only synchronises the selection either way.
    std::optional<ActiveDesktopSelection> selection;
    if (const auto space = components_.skyLight->sharedActiveSpaceInfo()) {
        selection = ActiveDesktopSelection{space->key(), space->displayIdentifier};
    }
    static_cast<void>(components_.desktopShortcutRouter->consumeActivationOwnership(selection));
}

// A move of the active Desktop to another display is routed like a Space
// change: the automatic side learns of it and its focus route is carried
// out. Any selection change republishes the shortcut router's snapshot for
// the next key-down.
void CorvaneAppSession::selectedDesktopDidChange(const std::optional<ActiveDesktopSelection>& previous, const ActiveDesktopSelection& selection,
                                                 bool byKeyboard) {
    const WorkspaceFocusRoute route = routeSelectedDesktopChange(selection);
    if (!route.isNone()) {
        cancelCommandPalette();
        std::function<void(bool)> relocation = pointerRelocationAfterSelectionChange(previous, selection, byKeyboard);
        if (components_.workspaceEventLoop) components_.workspaceEventLoop->sequencer().nextEventID();
        if (components_.spaceOwnershipReactions) components_.spaceOwnershipReactions->noteAutomaticSelectedDesktopDidChange();
        if (components_.autoTile) components_.autoTile->reconcileAutomaticSpaceTransition(false);
        reconcileManagementAvailabilityWithActiveDesktop();
        components_.focusRouteHandler->handle(route, std::move(relocation));
    }
    if (components_.desktopShortcutRouter) components_.desktopShortcutRouter->refreshSnapshot();
}

// A keyboard switch onto a Desktop of another display takes the pointer
// there once focus has followed.
std::function<void(bool)> CorvaneAppSession::pointerRelocationAfterSelectionChange(const std::optional<ActiveDesktopSelection>& previous,
                                                                                   const ActiveDesktopSelection& selection, bool byKeyboard) {
    const auto& relocator = components_.focusRouteCursorRelocator;
    if (!byKeyboard || !previous || !relocator) return nullptr;
    const auto lower = [](std::string text) {
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    if (lower(previous->displayIdentifier) == lower(selection.displayIdentifier)) return nullptr;
    const std::optional<CursorDisplayContext> from = relocator->cursorContext();
    const std::optional<DisplayGeometry> target = components_.displayGeometry->geometry(selection.displayIdentifier);
    if (!from || !target) return nullptr;
    return [relocator, display = selection.displayIdentifier, from = *from, target = *target](bool reconciled) {
        if (reconciled) relocator->relocateCursor(display, from, target);
    };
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
        .explicitVisibleProfileFocusTransactions = c.explicitFocusLeases,
        // The layout manager is built after this and judges the undo lease.
        .explicitUndoCaptureLeaseIsCurrent = [manager = layoutManagerLink_](const ExplicitUndoTransactionLease& lease) {
            const auto live = manager->lock();
            return live && live->explicitUndoCaptureLeaseIsCurrent(lease);
        },
        .logicalLaunchFocusTransactions = c.logicalLaunchFocusTransactions,
        .visibleDesktopTargets = c.visibleDesktopTargets,
        .operations = c.operationCoordinator,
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
