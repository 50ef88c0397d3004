// Step 11: the overlay controller, over the window hosts the executable
// provides (or hosts that draw nothing), the system's screens and window
// list; the stack bar's gestures reach the explicit operations, and
// deliveries wait until the main run loop starts.

#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"
#include "CorvaneCore/overlays/OverlayControllerPlatformReaders.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/overlays/StackHUDRequestSubmitter.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {

// The executable's windows; the hosts see the main queue,
// the pointer, the log of this session and the display preferences.
OverlayHostFactories CorvaneAppSession::makeOverlayHostFactories() {
    PlatformServices& platform = services_.platform;
    return services_.makeOverlayHostFactories(
        {.mainQueue = runtime_.mainQueue(),
         .windows = nullptr,
         .input = platform.input,
         .pointerLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(platform.screens)),
         .log = &log_,
         .makeDragToken = {},
         .visibleFrameAt = overlayVisibleFrameReader(platform.screens),
         .displayPreferences = platform.displayPreferences});
}

void CorvaneAppSession::buildOverlayController() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    const auto readers = overlayControllerPlatformReaders(platform);
    c.overlayController = WorkAreaOverlayController::make(
        {.runtime = runtime_,
         .log = log_,
         .appearanceSettingsStore = c.appearanceSettings,
         .hostFactories = makeOverlayHostFactories(),
         .screenDescriptorsProvider = readers.screenDescriptors,
         .windowSnapshotProvider = readers.windowSnapshots,
         .isRegularApplication = readers.isRegularApplication,
         .ownProcessID = platform.processServices->currentProcessID()});
    const std::weak_ptr<StackHUDRequestSubmitter> requests = c.stackHUDRequests;
    c.overlayController->setOnStackBarSelection([requests](std::int64_t workAreaID, const StackHUDItem& item) {
        if (const auto live = requests.lock()) live->select(workAreaID, item);
    });
    c.overlayController->setOnStackBarReorder([requests](const StackHUDReorderRequest& request) {
        if (const auto live = requests.lock()) live->reorder(request);
    });
    c.overlayController->setOnStackBarMove([requests](const StackHUDMoveRequest& request) {
        if (const auto live = requests.lock()) live->move(request);
    });
    // A dragged chip's drop targets: the visible WorkAreas of every display.
    if (c.stackHUDDropTargetLoader) c.overlayController->setLoadDragDestinations(c.stackHUDDropTargetLoader);
    c.overlayController->beginPresentationAfterApplicationLaunch();
}

}  // namespace corvane
