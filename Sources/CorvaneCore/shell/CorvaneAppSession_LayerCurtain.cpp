/*
 * Builds the layer curtain controller from the platform's window list, process state and panel
 * factory, then hands its handlers to the model runtime, which must already exist.
 */
#include "CorvaneCore/layers/LayerCurtainController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

// Step 12.1: the curtain and window covers the model shows while layers
// switch. Without them the model switches layers uncovered.
void CorvaneAppSession::installLayerCurtain() {
    const auto& platform = services_.platform;
    auto makePanel = services_.makeLayerCurtainPanel;
    components_.layerCurtain = LayerCurtainController::make({
        .runtime = runtime_,
        .log = log_,
        .makePanel = std::move(makePanel),
        .windowList = [windowServer = platform.windowServer] { return windowServer ? DebugWindows::snapshots(*windowServer) : std::vector<DebugWindowSnapshot>{}; },
        .isApplicationRunning =
            [applications = platform.applications](std::int32_t pid) {
                // An unknown pid, a terminated application and a missing application service all
                // answer false, so the controller sees one case: not running.
                const auto application = applications ? applications->application(pid) : nullptr;
                return application && !application->isTerminated();
            },
    });
    // Comes after the assignment above, since the handlers are taken from the finished controller.
    components_.modelRuntime->setLayerCurtainHandlers(components_.layerCurtain->handlers());
}

}  // namespace corvane
