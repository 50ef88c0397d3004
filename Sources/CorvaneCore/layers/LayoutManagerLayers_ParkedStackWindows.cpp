// Parked stack windows: windows a layer hid inside a WorkArea stack of the
// layer that is shown. They come back behind a cover before focus goes to
// them, after the close of the front window they succeed, or when a
// WorkArea shows nothing else.

#include <cstdio>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayerWindowNumbers.hpp"
#include "CorvaneCore/layers/ParkedClosureSuccessor.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// All of these are in seconds. This one bounds how long restoreParkedStackWindow blocks its
// caller: at one poll every 0.015 s, about 40 rounds.
constexpr double kParkedStackRestoreWait = 0.6;
constexpr double kParkedStackCoverHold = 0.05;
constexpr double kParkedRestorePollInterval = 0.015;
constexpr double kClosedFrontPollInterval = 0.03;
// Requests that come sooner than this after an accepted one are dropped, not queued: with one
// accepted at uptime 10.0, a request at 11.9 is refused and one at 12.0 goes through.
constexpr double kParkedFrontRestorationSpacing = 2.0;
constexpr double kParkedFrontRestorationDelay = 0.05;

std::string parkedNumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// "(x, y, width, height)".
std::string parkedRectText(const Rect& rect) {
    return "(" + parkedNumberText(rect.minX()) + ", " + parkedNumberText(rect.minY()) + ", " + parkedNumberText(rect.width()) + ", " +
           parkedNumberText(rect.height()) + ")";
}

// A window without a number gives an empty map, so the settle built from it names no window to
// appear.
std::map<std::int64_t, Rect> parkedSettleFrames(const ManagedWindow& window, const Rect& frame) {
    const auto number = window.windowID();
    if (!number) return {};
    return {{*number, frame}};
}

}  // namespace

// Goes by the hidden record, not by the minimised state. The positions ascend and fit the stack as
// it is now, so they go stale once the stack changes.
std::vector<int> LayoutManagerLayers::parkedStackIndices(const WorkArea& workArea, const DesktopProfile&) const {
    std::vector<int> indices;
    const auto stack = workArea.windows();
    for (std::size_t index = 0; index < stack.size(); ++index) {
        if (collaborators_.runtime->isLayerHidden(stack[index]->trackingID())) indices.push_back(static_cast<int>(index));
    }
    return indices;
}

// The frame the window itself reports wins; the WorkArea's frame is only the fallback when none
// can be read. Both callers ask before they bring the window back.
Rect LayoutManagerLayers::parkedWindowTargetFrame(const ManagedWindow& window, const WorkArea& workArea, const DesktopProfile& profile) const {
    if (const auto frame = collaborators_.accessibility.frameAccessor().frame(window.element())) return *frame;
    return model_.layoutApplier().accessibilityFrameForWorkArea(workArea, profile.displayIdentifier());
}

void LayoutManagerLayers::dismissWindowCovers(const LayerCurtainSettle& settle) const {
    const auto handlers = collaborators_.runtime->layerCurtainHandlers();
    if (handlers && handlers->dismissWindow) handlers->dismissWindow(settle);
}

// True means this call brought the window back. A cover may then still be up, and it stays until
// finishParkedStackWindowRestore takes the stored settle, so the caller has to follow with that
// once focus has moved. On false no cover of this call is left waiting.
bool LayoutManagerLayers::restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                                   const DesktopProfile& profile) {
    if (!collaborators_.runtime->isLayerHidden(window->trackingID())) return false;
    if (collaborators_.accessibility.readMinimized(*window).minimized != true) {
        // The user brought it back already: the record is out of date.
        collaborators_.runtime->lifecycle().withLock(
            [&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.erase(window->trackingID()); });
        return false;
    }
    // The target is read and the cover put up before the window is touched, so its return happens
    // behind the cover.
    const Rect target = parkedWindowTargetFrame(*window, *workArea, profile);
    const bool covered = presentLayerWindowCovers({{window, workArea}}, profile);
    // The result holds the windows that refused. With a single window passed in, anything in it
    // means failure, and the cover goes at once with an empty settle because no window is coming.
    if (!setLayerHidden(false, {window}, "parked-stack-restore").empty()) {
        if (covered) dismissWindowCovers(LayerCurtainSettle{});
        return false;
    }
    // Blocks until the window is seen at its target or the time runs out. The outcome is not
    // reported back, so a slow window still counts as restored.
    waitUntilRestored({{window, target}}, kParkedStackRestoreWait);
    if (covered) {
        // Only stored here, not acted on: dismissing now would uncover the window before the
        // caller has given it focus.
        collaborators_.runtime->setPendingWindowCoverSettle(
            LayerCurtainSettle{.appearingFrames = parkedSettleFrames(*window, target), .disappearingWindowIDs = {}, .holdAfterSettle = kParkedStackCoverHold});
    }
    collaborators_.log.trace("layer.stack-window.restored", {},
                             {{"pid", std::to_string(window->pid())},
                              {"windowID", std::to_string(window->windowID().value_or(0))},
                              {"workArea", std::to_string(workArea->id())}});
    return true;
}

// Takes and clears the settle under one lock, so a second call finds nothing and does nothing. The
// dismissal follows after the lock is released, which keeps handler code from running while it is
// held.
void LayoutManagerLayers::finishParkedStackWindowRestore() {
    const auto settle = collaborators_.runtime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) {
        auto taken = state.pendingWindowCoverSettle;
        state.pendingWindowCoverSettle.reset();
        return taken;
    });
    if (settle) dismissWindowCovers(*settle);
}

// Polls the window list until each numbered window has settled at its frame. Windows without a
// number are skipped, and if none has one it returns at once without a trace.
void LayoutManagerLayers::waitUntilRestored(const std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>& windows, double timeout) {
    LayerCurtainSettle settle;
    for (const auto& [window, frame] : windows) {
        if (const auto number = window->windowID()) settle.appearingFrames.emplace(*number, frame);
    }
    if (settle.appearingFrames.empty()) return;
    const double start = collaborators_.dispatch.uptime();
    auto unsettled = settle.unsettled(model_.currentSnapshots());
    // The first reading is taken before the loop, so windows already in place cost no wait. Time
    // is checked only between polls, so the call can overrun the timeout by about one poll and one
    // reading.
    while (!unsettled.empty() && collaborators_.dispatch.uptime() - start < timeout) {
        // Nothing signals this fresh semaphore, so the wait simply sleeps for one interval.
        collaborators_.dispatch.makeSemaphore(0)->wait(kParkedRestorePollInterval);
        unsettled = settle.unsettled(model_.currentSnapshots());
    }
    std::string text;
    for (const auto& window : unsettled) {
        if (!text.empty()) text += ";";
        // Gives entries such as "12:off-screen->(0, 25, 800, 600)", joined by semicolons. The at()
        // needs each unsettled window to be a key of appearingFrames, which is why this settle
        // lists no disappearing windows.
        text += std::to_string(window.windowID) + ":" + (window.bounds ? parkedRectText(*window.bounds) : "off-screen") + "->" +
                parkedRectText(settle.appearingFrames.at(window.windowID));
    }
    const auto waitedMs = static_cast<std::int64_t>((collaborators_.dispatch.uptime() - start) * 1000);
    collaborators_.log.trace("layer.restore.settled", {},
                             {{"windowCount", std::to_string(settle.appearingFrames.size())}, {"waitedMs", std::to_string(waitedMs)}, {"unsettled", text}});
}

// Polls on the write queue, not the model's, and can occupy it for up to the confirmation timeout.
// The locked model is held for the whole loop, so it cannot go away between polls.
void LayoutManagerLayers::restoreParkedSuccessorOnceCloseIsConfirmed(const ParkedClosureSuccessor& successor, double confirmationTimeout) {
    layerHidingWriteQueue_->async([this, weakModel = model_.weakModelAccess(), successor, confirmationTimeout] {
        const auto model = weakModel.lock();
        if (!model) return;
        const auto& closed = successor.destroyedIdentity;
        const double start = collaborators_.dispatch.uptime();
        // Until the quit stops layer hiding: it shows the successor with
        // every other hidden window, and what the restoration reads is
        // released soon after.
        while (!isLayerHidingStopped()) {
            const auto rows = model->currentSnapshots();
            // Number and process must both match, so a number reused by another process does not
            // pass for the closed window.
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const DebugWindowSnapshot& row) {
                return row.windowID == closed.windowID && row.ownerPID == closed.process.pid;
            });
            if (!listed) {
                // The restoration reads the model's state, so it moves to the runtime's queue.
                // Only the weak reference travels along, and a model gone by then means nothing is
                // restored.
                collaborators_.runtime->queue()->async([this, weakModel, successor] {
                    if (const auto again = weakModel.lock()) restoreParkedSuccessor(successor);
                });
                return;
            }
            // Checked after the look at the list, so even a timeout of zero gets one look. A
            // window still listed by then may not be closing at all, and its successor stays
            // parked.
            if (collaborators_.dispatch.uptime() - start >= confirmationTimeout) {
                collaborators_.log.trace("layer.closed-front-successor.unconfirmed", {}, {{"windowID", std::to_string(closed.windowID)}});
                return;
            }
            collaborators_.dispatch.makeSemaphore(0)->wait(kClosedFrontPollInterval);
        }
    });
}

// Time has passed since the successor was chosen, so Desktop, WorkArea and window are looked up
// again by id and each condition is tested afresh. All these exits come before the cover goes up,
// so they have nothing to undo.
void LayoutManagerLayers::restoreParkedSuccessor(const ParkedClosureSuccessor& successor) {
    if (isLayerHidingStopped()) return;
    const auto& management = *collaborators_.managementState;
    if (management.isUserPaused() || management.currentSafetyPauseReason()) return;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(successor.profileID);
    if (found == profiles.end()) return;
    const DesktopProfile& profile = *found->second;
    if (!isLayerHidingDesktopShowing(profile)) return;
    const auto workArea = profile.workAreas().find(successor.workAreaID);
    if (workArea == profile.workAreas().end()) return;
    const auto stack = workArea->second->windows();
    const auto window = std::find_if(stack.begin(), stack.end(), [&](const auto& each) { return each->trackingID() == successor.successorTrackingID; });
    if (window == stack.end() || !collaborators_.runtime->isLayerHidden((*window)->trackingID())) return;
    if (collaborators_.accessibility.readMinimized(**window).minimized != true) return;

    const Rect target = parkedWindowTargetFrame(**window, *workArea->second, profile);
    const bool covered = presentLayerWindowCovers({{*window, workArea->second}}, profile);
    const auto refused = setLayerHidden(false, {*window}, "closed-front-successor");
    // Not parked any more, even when it would not come back.
    collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
        for (const auto& id : refused) state.layerHiddenTrackingIDs.erase(id);
    });
    if (covered) {
        // Unlike restoreParkedStackWindow, this does not wait for the window itself: the target
        // frame goes straight to the dismissal. After a refusal the map is empty, since no window
        // will appear.
        dismissWindowCovers(LayerCurtainSettle{.appearingFrames = refused.empty() ? parkedSettleFrames(**window, target) : std::map<std::int64_t, Rect>{},
                                               .disappearingWindowIDs = {},
                                               .holdAfterSettle = LayerCurtainSettle::kDefaultHoldAfterSettle});
    }
}

void LayoutManagerLayers::scheduleParkedFrontRestoration() {
    const double now = collaborators_.dispatch.uptime();
    // Test and timestamp share one lock, so two requests at the same moment cannot both pass. The
    // first request ever has no earlier time and is accepted.
    const bool requested = collaborators_.runtime->lifecycle().withLock([now](WorkspaceModelRuntime::LifecycleState& state) {
        const auto& last = state.lastParkedFrontRestorationUptime;
        if (last && now - *last < kParkedFrontRestorationSpacing) return false;
        state.lastParkedFrontRestorationUptime = now;
        return true;
    });
    if (requested) scheduleLayerHidingReconciliation(kParkedFrontRestorationDelay);
}

}  // namespace corvane
