// The orderly shutdown and the release of everything the session started.

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/events/ExcludedWindowObserver.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/shell/MainRunLoopTurnMonitor.hpp"
#include "CorvaneCore/shell/MissionControlDeferral.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/system/AccessibilityPermissionChangeHandler.hpp"
#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr double kQuitLayerRestorationWait = 3.0;
// Placement memory: how long the quit waits for the last save.
constexpr double kQuitPlacementSaveWait = 0.5;
// How long the release waits for queued work still under way after the
// waits above. Stopped layer hiding reads no more windows, so this covers
// the Accessibility calls already made, each bounded by the messaging
// time-out.
constexpr double kReleaseQueuedWorkWait = 1.0;

// Waits until the blocks queued so far on each queue, in order, have run,
// at most `seconds` in all (time of the runtime's clock); whether they have.
bool waitForQueuedWork(Runtime& runtime, const std::vector<std::shared_ptr<DispatchQueue>>& queues, double seconds) {
    const double deadline = runtime.uptime() + seconds;
    for (const auto& queue : queues) {
        auto reached = runtime.makeSemaphore(0);
        queue->async([reached] { reached->signal(); });
        if (!reached->wait(std::max(0.0, deadline - runtime.uptime()))) return false;
    }
    return true;
}

// The queues whose work holds its component weakly but reads other
// components, which must outlive it; higher ranks first, since their work
// may still enter the later ones: a pressed hot key's command, a pass of
// the workspace events loop and the auto-tile work it waits for, a layer
// activation, a Desktop visit, and the model queue's work (a layer-hiding
// pass, or the quit's own restoration past its wait). A workspace pass or
// auto-tile work holds its controller while it runs, and through it the
// overlay's windows, and a visit holds the layout manager: each ends before
// the release, so that the main thread lets go of them last.
std::vector<std::shared_ptr<DispatchQueue>> queuesOfWorkOverComponents(const CorvaneAppSession::Components& c) {
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    if (c.hotKeyManager) queues.push_back(c.hotKeyManager->commandQueue());
    if (c.workspaceEventLoop) queues.push_back(c.workspaceEventLoop->asynchronousQueue());
    if (c.autoTile) queues.push_back(c.autoTile->queue());
    if (c.layoutManager) {
        queues.push_back(c.layoutManager->layerActivationQueue());
        queues.push_back(c.layoutManager->spaceChanges().visitQueue());
    }
    if (c.modelRuntime) queues.push_back(c.modelRuntime->queue());
    return queues;
}

// Work still running after the wait may read any component: releasing them
// under it would free what it reads, so they stay until the process ends.
void keepForLateWork(CorvaneAppSession::Components components, const AppLog& log) {
    log.app().error("Work queued before the quit is still running; its components are kept until the process ends.");
    static auto* const kept = new std::vector<CorvaneAppSession::Components>();
    kept->push_back(std::move(components));
}

}  // namespace

// Input and automatic work stop first, so that no new work starts while
// windows are shown again; the layout manager shuts down after that (on the
// main thread); then every observer, timer and notification goes, and last
// the run marker. Views go after that, in the release, and the toolkit last.
void CorvaneAppSession::applicationWillTerminate() {
    shutDown();
    // The application ends its run loop once the notification is handled.
    runtime_.stopMainLoop();
}

// The loop ends first and the orderly shutdown runs after it (tearDown):
// the loop may belong to a UI toolkit that ends the process at its next
// turn without its display. Layer-hidden windows are shown again where the
// platform still answers; where it does not, they stay named in the saved
// hidden set, written before any window is hidden, for the next launch.
void CorvaneAppSession::displayConnectionWasLost(const std::string& displayName) {
    if (terminated_ || std::exchange(hasNoticedDisplayLoss_, true)) return;
    const std::string lost = "The connection to the display " + displayName + " was lost";
    if (services_.hasBeenAskedToQuit && services_.hasBeenAskedToQuit()) {
        // A session that ends takes its display with it, often before the
        // quit it asked for reached this process.
        log_.app().info(lost + " as Corvane quits.");
    } else {
        hasLostDisplay_ = true;
        log_.app().error(lost + "; Corvane quits.");
    }
    runtime_.stopMainLoop();
}

std::function<bool()> CorvaneAppSession::quitHasBegunService() const {
    return [begun = shutdownHasBegun_, askedToQuit = services_.hasBeenAskedToQuit] { return begun->load() || (askedToQuit && askedToQuit()); };
}

void CorvaneAppSession::shutDown() {
    if (std::exchange(terminated_, true)) return;
    // Work still running on other queues learns that what fails from here
    // on was ended by the quit.
    shutdownHasBegun_->store(true);
    Components& c = components_;
    // No wake retry may start automatic work while windows are restored and saved.
    c.wakeReconciliation->cancel();
    c.desktopSelection->stop();
    // Native Desktops: the shortcut resolver stops following keyboard layout changes.
    c.desktopShortcutIntents->shutdown();
    // Auto-tile: stopped on its queue before anything is shown again or
    // saved: no automatic work starts from here on, and none reads a display
    // that may be gone meanwhile.
    if (c.autoTile) c.autoTile->stop(false);
    // No pass may hide again what the quit shows: one under way ends before
    // the restoration, which queues behind it.
    c.layerHiding->stopLayerHiding();
    c.layerHiding->restoreHiddenLayerWindows(std::nullopt, kQuitLayerRestorationWait, "quit");
    // Placement memory: where every window sat, saved before the layout manager stops.
    c.layoutManager->placementMemory().persistWindowPlacementsForTermination(kQuitPlacementSaveWait);
    c.layoutManager->shutdown();
    // Its event source goes with the other observers, once the manager
    // refuses new work.
    if (c.autoTile) c.autoTile->reconcileObserverLifecycleNow();
    // Automatic work already running on the workspace events queue (a
    // candidate attempt reads the Accessibility controller and the window
    // rules) ends before the components it uses are released.
    c.workspaceEventLoop->asynchronousQueue()->sync([] {});
    // Global hot keys: nothing stays registered.
    c.hotKeyManager->shutdown();
    c.excludedWindows->stop();
    c.accessibilityHealth->stop();
    c.observerLifecycle->stop();
    powerOffCoordinator_->applicationWillTerminate();
}

void CorvaneAppSession::tearDown() {
    // A main loop stopped without the will-terminate notice still quits in order.
    shutDown();
    // Queued work reads components released below: it ends first.
    const bool queuedWorkFinished = waitForQueuedWork(runtime_, queuesOfWorkOverComponents(components_), kReleaseQueuedWorkWait);
    // What the shutdown does not name: the turn monitor and its sampler
    // thread, the trace-dump listener and its signal, the Mission Control poll.
    components_.turnMonitor.reset();
    components_.traceDumpSignal.reset();
    components_.traceDump.reset();
    components_.missionControlDeferral.reset();
    if (!queuedWorkFinished) {
        keepForLateWork(std::exchange(components_, {}), log_);
        return;
    }
    releaseComponents();
}

void CorvaneAppSession::releaseComponents() {
    // Last built, first released.
    Components& c = components_;
    // The layout settings adapter holds the layout stores by reference.
    c.layoutSettings.reset();
    // Command palette, built at step 14.8 over the hot keys.
    c.commandPalette.reset();
    c.commandPalettePerformer.reset();
    // The menu bar, built just before the palette, closes Getting Started.
    if (c.menuBar) c.menuBar->closeWindows();
    c.menuBar.reset();
    c.layerNamePrompt.reset();
    c.updateCoordinator.reset();
    c.alertPresenter.reset();
    // The Settings window, built just before the palette; its window and
    // refresh timer go with it.
    if (c.settingsArchive) c.settingsArchive->onChange = nullptr;
    if (c.unifiedSettings) c.unifiedSettings->windowWillClose();
    c.unifiedSettings.reset();
    c.supportPresenter.reset();
    c.diagnosticsExporter.reset();
    c.settingsArchive.reset();
    // Global hot keys, built last.
    c.hotKeyManager.reset();
    c.layoutHotKeyStore.reset();
    c.hotKeyStore.reset();
    c.traceDumpSignal.reset();
    c.traceDump.reset();
    c.observerLifecycle.reset();
    c.permissionChangeHandler.reset();
    // Application activations, built with the Desktop selection.
    c.activationIntake.reset();
    c.activationProcessor.reset();
    c.desktopSelection.reset();
    c.launcherInteractions.reset();
    // Native Desktops: the router and its store, built just before the Desktop selection.
    c.desktopShortcutRouter.reset();
    c.desktopShortcutSnapshots.reset();
    c.missionControlDeferral.reset();
    if (c.managementState) c.managementState->changeHandler().set(std::nullopt);
    c.managementRuntime.reset();
    // Auto-tile: built with the event loop, released before it.
    c.autoTile.reset();
    c.wakeReconciliation.reset();
    c.workspaceEventLoop.reset();
    // The empty-WorkArea panel: built after the excluded-window observer.
    c.emptyWorkAreaFocus.reset();
    c.excludedWindows.reset();
    // Overlays: the controller, built at step 11.
    c.overlayController.reset();
    c.turnMonitor.reset();
    // Stack-bar drops across visible WorkAreas: the drop-target loader holds its queues.
    c.stackHUDDropTargetLoader = nullptr;
    // Window closure focus, built with the layout manager after the publishers.
    c.windowClosureActivationHooks.reset();
    c.windowClosureCallbacks.reset();
    c.windowClosureRestoration.reset();
    c.windowClosureTerminalReconciler.reset();
    c.windowClosureRestorationModel.reset();
    c.windowClosureSuccessorReadiness.reset();
    c.windowClosureFocusExecutor.reset();
    // Presentation publishing, built with the layout manager.
    c.presentationPublishers.reset();
    c.visiblePresentationTargets.reset();
    c.visibleDesktopTargets.reset();
    c.explicitFocusLeases.reset();
    c.externalActivationClaim.reset();
    c.logicalLaunchFocusTransactions.reset();
    // The Desktop shortcut route holds the layout manager weakly.
    c.desktopShortcutRouting.reset();
    c.layoutManager.reset();
    c.desktopTracking.reset();
    c.spaceOwnershipReactions.reset();
    c.desktopShortcutIntents.reset();
    c.desktopShortcutLeases.reset();
    c.focusModel.reset();
    c.enrollmentOperations.reset();
    c.desktopShortcuts.reset();
    c.presentationArbiter.reset();
    c.launchDestinations.reset();
    c.launchCoordinator.reset();
    c.launchPresentations.reset();
    c.launchArbiter.reset();
    c.geometryGate.reset();
    c.spaceOwnership.reset();
    c.focusTransitions.reset();
    c.modelRuntime.reset();
    c.presentation.reset();
    c.profileStore.reset();
    c.identityReconciler.reset();
    c.canonicalRegistry.reset();
    c.windowEnrollment.reset();
    c.workspaceLayout.reset();
    c.appearanceSettings.reset();
    c.displayGeometry.reset();
    c.windowRetirement.reset();
    c.commitArbitration.reset();
    c.automaticCoordinator.reset();
    c.transactionExecutor.reset();
    c.explicitGate.reset();
    c.frameEffects.reset();
    c.operationCoordinator.reset();
    c.layerHiding.reset();
    c.fullScreenFocusReturn.reset();
    c.windowClosureFocus.reset();
    c.skyLight.reset();
    c.accessibility.reset();
    c.windowRulePolicy.reset();
    c.userAppExclusions.reset();
    c.windowRules.reset();
    c.desktopManagementStore.reset();
    c.spaceLayoutStore.reset();
    c.layoutStore.reset();
    c.launcherRegistry.reset();
    c.activationIntents.reset();
    c.launchers.reset();
    c.permissionRecovery.reset();
    c.accessibilityHealth.reset();
    // Open at login, built with the appearance store after the pauses.
    c.launchAtLogin.reset();
    c.launchAtLoginPreferences.reset();
    c.onboardingState.reset();
    c.settingsImportJournal.reset();
    c.settingsWork.reset();
    c.managementState.reset();
    // Placement memory.
    c.restartRestore.reset();
    c.restartRestoreJournal.reset();
    c.windowPlacements.reset();
}

}  // namespace corvane
