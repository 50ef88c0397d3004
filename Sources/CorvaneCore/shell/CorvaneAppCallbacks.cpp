/*
 * Builds the closures that start-up installs between components: a short wait for queued
 * main-thread work, a handler for pause changes, and the effects table of the management runtime.
 * A pause change may arrive on any thread; its handler queues a block on the main queue, where the
 * controller reconciles and can call back into the effects built here. The closures keep no state
 * of their own, only the collaborators they capture. Those held weakly may disappear before a
 * queued block runs, while those in the effects table live at least as long as the table.
 */
#include "CorvaneCore/shell/CorvaneAppCallbacks.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnRecords.hpp"

namespace corvane {

// The returned function keeps references to the runtime and the log, so both must outlive it.
std::function<void(FocusTransitionID)> makeActivationPresentationHandoff(Runtime& runtime, const AppLog& log) {
    return [&runtime, &log](FocusTransitionID transition) {
        // The main thread would be waiting for a block that only it can run, so the wait could end
        // only by timing out.
        if (runtime.isMainThread()) return;
        std::shared_ptr<Semaphore> drained = runtime.makeSemaphore(0);
        // The block shares ownership of the semaphore, so one that runs after the wait has timed
        // out still signals a live object.
        runtime.mainQueue()->async([drained] { drained->signal(); });
        const bool inTime = drained->waitGivingUpAfter(startup_tuning::kActivationPresentationHandoffTimeout);
        log.trace("focus.activation-presentation-handoff", transition.traceText(), {{"result", inTime ? "drained" : "timed-out"}}, log.desktop());
    };
}

std::function<void()> managementStateChangeHandler(Runtime& runtime, std::weak_ptr<ManagementRuntimeController> managementRuntime,
                                                   std::function<void()> afterReconcile) {
    return [mainQueue = runtime.mainQueue(), managementRuntime, afterReconcile] {
        mainQueue->async([managementRuntime, afterReconcile] {
            // The controller is looked up when the block runs, not when the change is reported. If
            // it is gone by then, reconciling is skipped but afterReconcile still runs.
            if (auto controller = managementRuntime.lock()) controller->reconcile();
            if (afterReconcile) afterReconcile();
        });
    };
}

ManagementRuntimeController::Effects productionManagementRuntimeEffects(ManagementRuntimeCollaborators collaborators) {
    std::shared_ptr<LayoutManager> layoutManager = collaborators.layoutManager;
    std::shared_ptr<DesktopLayerHiding> layerHiding = collaborators.layerHiding;
    std::shared_ptr<WindowClosureFocusCoordinator> closure = collaborators.windowClosureFocus;
    std::shared_ptr<AutoTileController> autoTile = collaborators.autoTile;
    // The layout manager, layer hiding and closure coordinator are used without a null check, so
    // they must be set. Auto-tile and the two callbacks may be empty.
    return ManagementRuntimeController::Effects{
        .isAutoTileEnabled = [autoTile] { return autoTile && autoTile->isEnabled(); },
        .startAutoTile =
            [autoTile] {
                if (autoTile) autoTile->start();
            },
        .stopAutoTile =
            [autoTile] {
                if (autoTile) autoTile->stop(true);
            },
        .reconcilePendingResume = [layoutManager] { layoutManager->desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded(); },
        .reconcileHotKeys = collaborators.reconcileHotKeys ? collaborators.reconcileHotKeys : [](bool) {},
        .hideFeedback =
            [hide = collaborators.hideFeedback] {
                if (hide) hide();
            },
        .invalidateLaunchAuthority =
            [closure, layoutManager] {
                closure->invalidateForTopologyOrManagementChange();
                // A paused management ends any full-screen focus return.
                layoutManager->modelFocusTransitions().cancelFullScreenReturn("management-paused", std::nullopt, false);
            },
        .reconcileLayoutAfterResume =
            [layoutManager, layerHiding] {
                // A resume takes the layout manager's display-change path even if no display
                // changed; layer hiding is reconciled after that call.
                layoutManager->handleSystemLayoutDidChange(WorkspaceEventKind::displayChanged);
                layerHiding->reconcileLayerHiding();
            },
        // Management resume: auto-tile brings the overlay back, then reconciles.
        .noteManagementResumed =
            [autoTile](const std::shared_ptr<ManagementResumeCompletion>& completion) {
                if (autoTile) {
                    // Auto-tile receives the completion here, and this closure does not run it as
                    // well.
                    autoTile->noteManagementResumed(completion);
                } else if (completion) {
                    completion->run();
                }
            },
        .managementAvailable = [layoutManager] { return layoutManager->effectiveManagementAvailability().isAvailable(); },
        .effectiveAvailability = [layoutManager] { return layoutManager->effectiveManagementAvailability(); },
        .restoreHiddenLayers = [layerHiding] { layerHiding->restoreHiddenLayerWindows(std::nullopt, std::nullopt, "management-paused"); },
    };
}

}  // namespace corvane
