// Layer hiding: minimising and restoring batches of windows with the hidden
// set kept in step, whether a Desktop counts as showing, the front window of
// a WorkArea, and the requests for a reconciliation pass.

#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/layers/LayerWindowNumbers.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Gives one "id@desktopN" entry per current Space, joined by commas: ids 3 and 7 on desktop
// indexes 1 and 2 become "3@desktop1,7@desktop2". No current Space gives an empty string.
std::string layerHidingShowingSpaces(const NativeSpaceSnapshot& snapshot) {
    std::string text;
    for (const auto& space : snapshot.currentSpaces) {
        if (!text.empty()) text += ",";
        text += std::to_string(space.managedSpaceID) + "@desktop" + std::to_string(space.desktopIndex);
    }
    return text;
}

}  // namespace

// The text keeps three cases apart for the trace. "no-window-id" means there is no number to ask
// about, "unknown" that there is no provider or it gave no answer, and "none" that it answered
// with an empty set. setLayerHidden calls this on both sides of its writes, so a change of Space
// shows up in one log entry.
std::string LayoutManagerLayers::layerHidingSpaceTrace(const ManagedWindow& window) const {
    const auto number = layerWindowNumber(window);
    if (!number) return "no-window-id";
    const auto& provider = model_.windowSpaceMembershipProvider();
    if (!provider) return "unknown";
    const auto spaces = provider->spaceIDs(*number);
    if (!spaces) return "unknown";
    if (spaces->empty()) return "none";
    std::string text;
    for (const auto id : *spaces) {
        if (!text.empty()) text += ",";
        text += std::to_string(id);
    }
    return text;
}

// Blocks until each window's job has finished, then returns the tracking IDs whose write was
// refused. Callers have to look at that set, since a refusal is not thrown. An empty batch returns
// at once without saving, locking or logging, so callers can pass their lists unfiltered.
std::set<Uuid> LayoutManagerLayers::setLayerHidden(bool hidden, const Windows& windows, const std::string& cause) {
    if (windows.empty()) return {};
    // Filled in the order of windows and read by the same index in the trace loop below, so both
    // loops must walk the batch unchanged.
    std::vector<std::string> spacesBefore;
    spacesBefore.reserve(windows.size());
    for (const auto& window : windows) spacesBefore.push_back(layerHidingSpaceTrace(*window));

    if (hidden) {
        // Saved before the first write: a crash mid-batch leaves every window
        // this batch may have minimised named in the saved set.
        auto entries = layerHiddenWindowEntries(allLayerWindows());
        // Adds to the entries of the windows already hidden instead of replacing them. A window
        // without a number cannot be named in the saved set and is passed over here, yet its write
        // is still attempted below.
        for (const auto& window : windows) {
            if (const auto number = layerWindowNumber(*window)) entries.insert(LayerHiddenWindowStore::entry(window->pid(), *number));
        }
        saveLayerHiddenEntries(entries);
    }

    // One job per window, all at once; a hung application holds up only its
    // own job, bounded by the messaging time-out.
    auto refused = std::make_shared<StateLocked<std::set<Uuid>>>(std::set<Uuid>{}, "layer-hiding.refused");
    // Starts at zero and gets one signal per job, so three windows need three waits. Every path
    // through a job has to reach the signal, or the wait below does not end.
    auto finished = collaborators_.dispatch.makeSemaphore(0);
    for (const auto& window : windows) {
        // The raw this stays valid because the method waits for all jobs before it returns. The
        // window, the refused set and the semaphore are shared with the job through their own
        // copies of the pointers.
        layerHidingWriteQueue_->async([this, window, hidden, refused, finished] {
            bool refusedWrite = false;
            // The rule is asked only when hiding, inside the job and right before the write. A
            // window the rules do not manage counts as refused and is left untouched. Restoring
            // skips the question, so a window hidden earlier can come back even if its rule has
            // changed since.
            if (hidden && collaborators_.accessibility.ruleDecision(*window) != WindowRulePolicy::Decision::manage) {
                refusedWrite = true;
            } else {
                refusedWrite = collaborators_.accessibility.setMinimized(*window, hidden) != AXError::success;
            }
            // Recorded before the signal, so the copy taken after the last wait contains every
            // refusal.
            if (refusedWrite) refused->withLock([&](std::set<Uuid>& ids) { ids.insert(window->trackingID()); });
            finished->signal();
        });
    }
    for (std::size_t index = 0; index < windows.size(); ++index) finished->wait();
    const std::set<Uuid> refusedIDs = refused->withLock([](const std::set<Uuid>& ids) { return ids; });

    // Only accepted writes change the hidden set. A window that refused to come back is therefore
    // still marked as layer-hidden on return; applyLayerHidingPass drops such marks itself, while
    // other callers keep them.
    collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
        for (const auto& window : windows) {
            if (refusedIDs.contains(window->trackingID())) continue;
            if (hidden) {
                state.layerHiddenTrackingIDs.insert(window->trackingID());
            } else {
                state.layerHiddenTrackingIDs.erase(window->trackingID());
            }
        }
    });
    // Runs after the lock is released and the set has its final content for this batch, unlike the
    // save above, which had to assume that every minimise would succeed.
    persistLayerHiddenWindows();

    // Read once, after the writes, so all entries of a batch name the same showing Spaces.
    const std::string showingSpaces = layerHidingShowingSpaces(model_.spaceSnapshot());
    const std::string event = hidden ? "layer.minimize" : "layer.restore";
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const auto& window = *windows[index];
        const bool windowRefused = refusedIDs.contains(window.trackingID());
        collaborators_.log.trace(windowRefused ? event + ".refused" : event, {},
                                 {{"cause", cause},
                                  {"pid", std::to_string(window.pid())},
                                  {"windowID", std::to_string(window.windowID().value_or(0))},
                                  {"windowSpacesBefore", spacesBefore[index]},
                                  {"windowSpacesAfter", layerHidingSpaceTrace(window)},
                                  {"showingSpaces", showingSpaces}});
    }
    return refusedIDs;
}

// False while the user or a safety reason has paused management, even for a Desktop in front of
// the user. The reconciliation pass then skips the profile, and writeLayerFrames still writes
// frames but neither minimises nor restores.
bool LayoutManagerLayers::isLayerHidingDesktopShowing(const DesktopProfile& profile) const {
    const auto& management = *collaborators_.managementState;
    if (management.isUserPaused() || management.currentSafetyPauseReason()) return false;
    for (const auto& space : model_.spaceSnapshot().currentSpaces) {
        if (space.key() != profile.nativeSpaceID()) continue;
        const auto managementKey = space.desktopManagementKey();
        // A matching Space without a management key does not settle the answer; the loop goes on
        // to the remaining Spaces.
        if (!managementKey) continue;
        // The store reads an invalid key as unmanaged.
        if (collaborators_.managementStore->mode(*managementKey) == DesktopManagementMode::managed) return true;
    }
    return false;
}

// Hands the pass to the runtime queue and returns. The locked model pointer is held for the whole
// pass, and this is touched only once that lock has succeeded. The pass tests for the stop again,
// because it can come between queueing and running.
void LayoutManagerLayers::reconcileLayerHiding() {
    if (isLayerHidingStopped()) return;
    collaborators_.runtime->queue()->async([this, weakModel = model_.weakModelAccess()] {
        if (const auto model = weakModel.lock()) runLayerHidingReconciliationPass();
    });
}

// Requests made while one is waiting merge into it: the first sets the delay, and a later one is
// dropped even if it asks for a shorter delay. The pass clears the flag as it starts, which lets
// it schedule its own successor.
void LayoutManagerLayers::scheduleLayerHidingReconciliation(double afterSeconds) {
    if (isLayerHidingStopped()) return;
    // Test and set share one lock, so two callers cannot both arm a timer.
    const bool armed = collaborators_.runtime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) {
        if (state.layerHidingReconciliationPending) return false;
        state.layerHidingReconciliationPending = true;
        return true;
    });
    if (!armed) return;
    // The write queue serves only as the timer here; reconcileLayerHiding moves the work on to the
    // runtime queue.
    layerHidingWriteQueue_->asyncAfter(afterSeconds, [this, weakModel = model_.weakModelAccess()] {
        if (const auto model = weakModel.lock()) reconcileLayerHiding();
    });
}

// Picks the window that stands for the WorkArea: the first one, focused window foremost, that a
// layer hid or that is not known to be minimised. Windows the user minimised are passed over, and
// the result is null if the stack is empty or holds nothing else.
std::shared_ptr<ManagedWindow> LayoutManagerLayers::layerSwitchFront(const WorkArea& workArea,
                                                                    const std::function<std::optional<bool>(const ManagedWindow&)>& minimized) const {
    const auto stack = workArea.windows();
    const int focused = workArea.focusedIndex();
    std::vector<std::size_t> order;
    // An index outside the stack, such as -1, is ignored and plain stack order applies. With four
    // windows and focus on 2 the order is 2, 0, 1, 3.
    if (focused >= 0 && static_cast<std::size_t>(focused) < stack.size()) order.push_back(static_cast<std::size_t>(focused));
    for (std::size_t index = 0; index < stack.size(); ++index) {
        if (order.empty() || order.front() != index) order.push_back(index);
    }
    for (const auto index : order) {
        const auto& window = stack[index];
        // The hidden test comes first and saves a read of the application. An unreadable state is
        // an empty optional, which differs from true, so such a window can be the front.
        if (collaborators_.runtime->isLayerHidden(window->trackingID()) || minimized(*window) != true) return window;
    }
    return nullptr;
}

}  // namespace corvane
