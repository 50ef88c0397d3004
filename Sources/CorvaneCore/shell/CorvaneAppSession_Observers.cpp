// The system event observers: what the process does when the active Space
// changes, the system sleeps or wakes, the session returns, power-off is
// announced, the displays change, or the Accessibility permission changes.

#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/shell/MissionControlDeferral.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityPermissionChangeHandler.hpp"
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnRecords.hpp"
#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/events/TitleChangeDemand.hpp"
#include "CorvaneCore/palette/CommandPaletteExternalActivationDismissal.hpp"

namespace corvane {

// Step 16. Every observer delivers on the main thread; the lifecycle keeps
// the registrations so that the shutdown removes them all.
void CorvaneAppSession::registerObservers() {
    PlatformServices& platform = services_.platform;
    components_.observerLifecycle = std::make_shared<WorkspaceObserverLifecycle>(platform.workspaceNotifications, platform.defaultNotifications);
    // Application activations come first, as the system delivers them.
    observeApplicationActivations();
    observeActivationsForEmptyWorkAreaFocus();
    // Another client's activation closes the palette, as a click outside it does.
    components_.observerLifecycle->addWorkspaceToken(platform.workspaceNotifications->addObserver(
        std::string(workspace_notification::kApplicationDidActivate),
        [dismissal = components_.commandPaletteExternalActivationDismissal](const Notification& notification) {
            const auto application = ManagedWindowEventSourcePolicy::application(notification);
            if (dismissal && application) dismissal->noteApplicationActivated(application->processIdentifier());
        }));
    // Native Desktops: every activation reads the user's Desktop shortcuts
    // again and is offered to the Desktop shortcut router.
    observeWorkspace(workspace_notification::kApplicationDidActivate, &CorvaneAppSession::applicationDidActivateForDesktopShortcuts);
    observeWorkspace(workspace_notification::kActiveSpaceDidChange, &CorvaneAppSession::activeSpaceDidChange);

    installAccessibilityHealthHandler();
    components_.desktopSelection->start();
    components_.accessibilityHealth->start();
    startTraceDumpsIfEnabled();

    observeWorkspace(workspace_notification::kWillSleep, &CorvaneAppSession::systemWillSleep);
    observeWorkspace(workspace_notification::kDidWake, &CorvaneAppSession::systemDidWake);
    observeWorkspace(workspace_notification::kSessionDidBecomeActive, &CorvaneAppSession::sessionDidBecomeActive);
    observeWorkspace(workspace_notification::kWillPowerOff, &CorvaneAppSession::workspaceWillPowerOff);
    observeApplication(default_notification::kApplicationDidChangeScreenParameters, &CorvaneAppSession::screenParametersDidChange);
    observeApplication(default_notification::kApplicationWillTerminate, &CorvaneAppSession::applicationWillTerminate);
    // A Desktop's layers changed: the status menu's layer section follows.
    observeApplication("corvane.layers-did-change", &CorvaneAppSession::layersDidChange);
    // A window's new title: an open palette and its window search show it.
    observeApplication(AutoTileController::kTrackedWindowTitleDidChange, &CorvaneAppSession::trackedWindowTitleDidChange);
    observeDisplayConnectionLoss();
    observeLauncherProcesses();
    observeLauncherListChanges();
    // Whether retitles are wanted follows the window rules.
    components_.observerLifecycle->addApplicationToken(platform.defaultNotifications->addObserver(
        std::string(default_notification::kWindowRulesDidChange), [demand = std::weak_ptr<TitleChangeDemand>(components_.titleChangeDemand)](const Notification&) {
            if (const auto live = demand.lock()) live->refresh();
        }));
}

void CorvaneAppSession::observeWorkspace(std::string_view name, void (CorvaneAppSession::*handler)()) {
    components_.observerLifecycle->addWorkspaceToken(services_.platform.workspaceNotifications->addObserver(std::string(name), observerBlock(handler)));
}

void CorvaneAppSession::observeApplication(std::string_view name, void (CorvaneAppSession::*handler)()) {
    components_.observerLifecycle->addApplicationToken(services_.platform.defaultNotifications->addObserver(std::string(name), observerBlock(handler)));
}

void CorvaneAppSession::observeDisplayConnectionLoss() {
    auto block = [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)](const Notification& notification) {
        auto alive = session.lock();
        if (!alive) return;
        const auto found = notification.userInfo.find(default_notification::kDisplayNameKey);
        const auto* name = found == notification.userInfo.end() ? nullptr : std::get_if<std::string>(&found->second);
        (*alive)->displayConnectionWasLost(name ? *name : std::string("(unnamed)"));
    };
    components_.observerLifecycle->addApplicationToken(
        services_.platform.defaultNotifications->addObserver(std::string(default_notification::kDisplayConnectionWasLost), std::move(block)));
}

NotificationBlock CorvaneAppSession::observerBlock(void (CorvaneAppSession::*handler)()) const {
    return [session = std::weak_ptr<CorvaneAppSession*>(lifetime_), handler](const Notification&) {
        if (auto alive = session.lock()) ((*alive)->*handler)();
    };
}

// Installed, then applied once to the health of this moment.
void CorvaneAppSession::installAccessibilityHealthHandler() {
    std::weak_ptr<ActiveDesktopSelectionMonitor> selection = components_.desktopSelection;
    std::weak_ptr<ManagementRuntimeController> management = components_.managementRuntime;
    AccessibilityPermissionChangeHandler::Reactions reactions;
    reactions.restartSelectionMonitorIfRunning = [selection] {
        if (auto monitor = selection.lock()) monitor->restart();
    };
    // Auto-tile: launcher panels are forgotten and a running source restarts.
    std::weak_ptr<AutoTileController> autoTile = components_.autoTile;
    reactions.accessibilityPermissionDidChange = [autoTile] {
        if (auto controller = autoTile.lock()) controller->accessibilityPermissionDidChange();
    };
    reactions.reconcileManagementRuntime = [management] {
        if (auto controller = management.lock()) controller->reconcile();
    };
    // The status item, the menu and the open windows show the permission.
    reactions.refreshStatus = [menuBar = std::weak_ptr<MenuBarController>(components_.menuBar)] {
        if (const auto live = menuBar.lock()) live->refreshStatus();
    };
    components_.permissionChangeHandler = std::make_shared<AccessibilityPermissionChangeHandler>(*components_.permissionRecovery, std::move(reactions));
    components_.permissionChangeHandler->install(*components_.accessibilityHealth);
    components_.permissionChangeHandler->handle(components_.accessibilityHealth->health());
}

// Only when the user asked for trace dumps ("traceDumps" in the defaults).
void CorvaneAppSession::startTraceDumpsIfEnabled() {
    PlatformServices& platform = services_.platform;
    components_.traceDump =
        TraceDump::make(runtime_, log_, platform.darwinNotifications, platform.distributedNotifications, platform.applicationSupportDirectory);
    if (platform.userDefaults && platform.userDefaults->boolValue("traceDumps").value_or(false)) {
        components_.traceDump->startListening();
        if (services_.startTraceDumpSignal) components_.traceDumpSignal = services_.startTraceDumpSignal();
    }
}

// While Mission Control shows, only the latest Space change runs, once it closes.
void CorvaneAppSession::activeSpaceDidChange() {
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    components_.missionControlDeferral->performOrDefer(MissionControlDeferral::kActiveSpaceKey, [session] {
        if (auto alive = session.lock()) (*alive)->runActiveSpaceChange();
    });
}

void CorvaneAppSession::runActiveSpaceChange() {
    // The change takes an event id of its own, as every workspace event does.
    components_.workspaceEventLoop->sequencer().nextEventID();
    std::optional<ActiveDesktopSelection> selection;
    const std::optional<NativeSpaceInfo> space = components_.skyLight->activeSpaceInfo();
    if (space) selection = ActiveDesktopSelection{space->key(), space->displayIdentifier};
    // What shows changed though the Space did not (a window entering or
    // leaving full screen): a window closed right after is still known as
    // the one with the keyboard.
    const bool spaceStayed = space && components_.layoutManager->spaceChanges().lastObservedSpaceDescriptor() == space->key();
    // Native Desktops: the Desktop shortcut router is asked first; a change
    // its own switch caused converges on its route instead of being routed.
    const bool routedByShortcut = components_.desktopShortcutRouter && components_.desktopShortcutRouter->noteAuthoritativeSpaceChange(selection);
    if (routedByShortcut) {
        components_.spaceOwnershipReactions->noteAutomaticConfiguredDesktopRouteSpaceDidConverge();
        components_.layoutManager->spaceChanges().takeInChangeOfDesktopShortcut(space);
    } else {
        components_.spaceOwnershipReactions->noteAutomaticActiveSpaceDidChange(spaceStayed);
        // The reaction moved the route generation on: the snapshot the router
        // published while it judged the change would make the next press of
        // a Desktop shortcut look stale.
        if (components_.desktopShortcutRouter) components_.desktopShortcutRouter->refreshSnapshot();
    }
    // Command palette: what it shows belonged to the Space just left.
    cancelCommandPalette();
    // Overlays: what was drawn belonged to the Space just left.
    if (components_.overlayController) components_.overlayController->hideAllOnMain();
    // Space-transfer discovery: auto-tile reconciles the change and arms a
    // discovery session for windows carried to another visible Desktop.
    if (components_.autoTile) components_.autoTile->reconcileAutomaticSpaceTransition(true);
    // Global hot keys follow whether management may act on the new Desktop
    // (an error leaves them as the manager left them); on a Desktop it may
    // not manage the overlays go.
    const bool available = components_.layoutManager->effectiveManagementAvailability().isAvailable();
    try {
        components_.hotKeyManager->reconcileRegistration(available);
    } catch (const std::exception&) {
    }
    if (!available && components_.overlayController) components_.overlayController->hide();
    // Full-screen focus return: entering a window's full-screen Space reserves the way back.
    components_.layoutManager->modelFocusTransitions().reserveFullScreenReturnIfEligible(components_.layoutManager->spaceChanges().lastObservedSpaceInfo(),
                                                                                         components_.skyLight->activeSpaceInfo());
    // Space changes: the change's focus route goes to the route handler,
    // unless the Desktop shortcut route already focuses the destination.
    routeActiveSpaceChange(selection, routedByShortcut);
    components_.desktopSelection->synchronizeSelection(selection, ActiveDesktopSelectionMonitor::SynchronizationSource::activeSpaceChange());
}

void CorvaneAppSession::systemWillSleep() {
    log_.trace("system.will-sleep");
    // Command palette: nothing of it stays up across the sleep.
    cancelCommandPalette();
    // Retirement: no window leaves the model until the shown Desktop's windows are accounted for after wake.
    components_.layoutManager->windowRetirement().noteAutomaticSystemWillSleep();
    // The empty-WorkArea panel is hidden before the system sleeps.
    if (components_.emptyWorkAreaFocus) components_.emptyWorkAreaFocus->dismiss();
}

void CorvaneAppSession::systemDidWake() {
    log_.trace("system.did-wake");
    components_.traceDump->schedule(TraceDump::kWakeLabel, startup_tuning::kWakeTraceDumpDelay);
    components_.layoutManager->handleSystemLayoutDidChange(WorkspaceEventKind::wake);
    components_.wakeReconciliation->request();
    // Overlays: the first stack bar after a wake reveals itself.
    if (components_.overlayController) components_.overlayController->requireStackBarReveal();
    // Native Desktops: a pending Desktop shortcut press is given up, and the
    // user's Desktop shortcuts are read again.
    if (components_.desktopShortcutRouter) components_.desktopShortcutRouter->noteTopologyOrSessionChange();
    refreshDesktopShortcuts();
}

// Back from fast user switching or the login window: the layout may have
// changed meanwhile, as after a wake.
void CorvaneAppSession::sessionDidBecomeActive() {
    log_.trace("session.did-become-active");
    components_.wakeReconciliation->request();
    // Overlays: the first stack bar after the session's return reveals itself.
    if (components_.overlayController) components_.overlayController->requireStackBarReveal();
    // Native Desktops: the user's Desktop shortcuts are read again.
    refreshDesktopShortcuts();
}

// The run marker goes, so that a shutdown does not read as a crash at the
// next launch; it comes back if the power-off is cancelled.
void CorvaneAppSession::workspaceWillPowerOff() {
    // Sealed first: the marker's removal says the run ended as it should.
    if (components_.restartRestore) components_.restartRestore->sealRestartRestoreJournalForPowerOff(LayoutManagerRestartRestore::kPowerOffSealTimeout);
    powerOffCoordinator_->workspaceWillPowerOff();
}

// The single undo step no longer matches the displays; the layout is
// reconciled for the new ones.
void CorvaneAppSession::screenParametersDidChange() {
    // Command palette: it was placed for displays that changed.
    cancelCommandPalette();
    components_.layoutManager->invalidateUndoOperation();
    // Space changes: a pending full-screen focus return no longer applies.
    components_.layoutManager->modelFocusTransitions().cancelFullScreenReturn("display-topology-changed", std::nullopt, false);
    // Once reconciled, the layout is shown on the new displays and the
    // empty-WorkArea panel follows it.
    components_.layoutManager->handleSystemLayoutDidChange(
        WorkspaceEventKind::displayChanged, [presenter = std::weak_ptr(components_.feedbackPresenter), panel = std::weak_ptr(components_.emptyWorkAreaFocus),
                                             mainQueue = runtime_.mainQueue()] {
            mainQueue->async([presenter, panel] {
                if (auto feedback = presenter.lock()) feedback->showLayout(nullptr);
                if (auto controller = panel.lock()) controller->refresh();
            });
        });
    // Native Desktops: routes and geometry planned for the old displays are stale; the shortcuts are read again.
    components_.spaceOwnershipReactions->noteAutomaticDisplayTopologyDidChange();
    if (components_.desktopShortcutRouter) components_.desktopShortcutRouter->noteTopologyOrSessionChange();
    refreshDesktopShortcuts();
}

}  // namespace corvane

namespace corvane {

void CorvaneAppSession::layersDidChange() {
    runtime_.mainQueue()->async([menuBar = std::weak_ptr<MenuBarController>(components_.menuBar)] {
        const auto live = menuBar.lock();
        if (live && live->hasStarted()) live->rebuildMenu();
    });
}

// Delivered on the main thread, where the palette lives.
void CorvaneAppSession::trackedWindowTitleDidChange() {
    if (components_.commandPalette) components_.commandPalette->refreshTitlesIfVisible();
}

}  // namespace corvane
