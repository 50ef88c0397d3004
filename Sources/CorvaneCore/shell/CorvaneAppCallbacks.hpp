#pragma once

// The small functions the start-up installs in components' callback slots
// to connect them to their neighbours.

#include <functional>
#include <memory>

#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AutoTileController;
class DesktopLayerHiding;
class LayoutManager;
class WindowClosureFocusCoordinator;

// Called by the focus executor, off the main thread, after it asked an
// application to activate: lets main-thread work queued before the request
// (the transition's overlay presentation) run first, waiting at most 0.25 s,
// and traces whether it "drained" or "timed-out". On the main thread it
// returns at once.
std::function<void(FocusTransitionID)> makeActivationPresentationHandoff(Runtime& runtime, const AppLog& log);

// The pause state changed, on any thread: the management runtime applies it
// on the main thread.
std::function<void()> managementStateChangeHandler(Runtime& runtime, std::weak_ptr<ManagementRuntimeController> managementRuntime,
                                                   std::function<void()> afterReconcile = {});

// What the management runtime drives in the running process.
struct ManagementRuntimeCollaborators {
    std::shared_ptr<WindowClosureFocusCoordinator> windowClosureFocus;
    std::shared_ptr<DesktopLayerHiding> layerHiding;
    std::shared_ptr<LayoutManager> layoutManager;
    // The hot-key manager is built after the management runtime, so it is
    // reached through the session when the effect runs.
    std::function<void(bool managementAvailable)> reconcileHotKeys;
    // Auto-tile: started while management is available, stopped (keeping
    // its event source) while it is paused.
    std::shared_ptr<AutoTileController> autoTile;
    // Hides every overlay while management is paused; absent: nothing to hide.
    std::function<void()> hideFeedback;
};

// Automatic tiling counts as not running: nothing to start or stop, and a
// resume completion runs at once.
ManagementRuntimeController::Effects productionManagementRuntimeEffects(ManagementRuntimeCollaborators collaborators);

}  // namespace corvane
