// Every WorkArea of a shown Desktop shows its model front on screen. A
// committed change can give a stack a new front (a window moved in or out,
// closed, hidden by a layer, put back by an undo or a restart) without any
// focus change raising it, and the window server keeps showing whichever
// stack window happened to be on top; the next focus command would then act
// on a window the user did not see. So after each published change, once the
// model queue is free, a front that another window of its stack covers is
// raised without activating it. A front is never raised over the focused
// window of its own stack: which window has the keyboard there is the focus
// path's to settle, and a raise must not hide where typing goes. For the
// same reason it is never raised over a focused window that no stack holds
// and that lies over the front, such as the dialog a program opened with
// its window: the window manager keeps a dialog above its owner only, so a
// front raised over the owner would bury the dialog and its keyboard too.

#include <algorithm>
#include <optional>
#include <utility>

#include "CorvaneCore/layout/ActiveLayerFocusLocation.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

namespace {

// Whether the two windows' frames, as read now, overlap; false when either
// cannot be read.
bool windowLiesOverFront(WindowFrameAccessing& frames, const ManagedWindow& window, const ManagedWindow& front) {
    const std::optional<Rect> a = frames.frame(window.element());
    const std::optional<Rect> b = frames.frame(front.element());
    return a && b && a->minX() < b->maxX() && b->minX() < a->maxX() && a->minY() < b->maxY() && b->minY() < a->maxY();
}

}  // namespace

void LayoutManager::scheduleWorkAreaFrontRaise() {
    // A pass already queued reads the model as this change left it.
    if (workAreaFrontRaisePending_.withLock([](bool& pending) { return std::exchange(pending, true); })) return;
    std::weak_ptr<LayoutManager> weakSelf = weak_from_this();
    collaborators_.runtime->queue()->async([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->workAreaFrontRaisePending_.withLock([](bool& pending) { pending = false; });
        if (self->collaborators_.runtime->isShuttingDown()) return;
        self->raiseCoveredWorkAreaFrontsOnModelQueue();
    });
}

void LayoutManager::raiseCoveredWorkAreaFrontsOnModelQueue() {
    const Snapshots snapshots = currentSnapshots();
    const DebugWindows::ListedWindowRows listed(snapshots);
    // Read once, and only once some front needs raising.
    std::optional<std::shared_ptr<ManagedWindow>> focused;
    for (const auto& [key, profile] : collaborators_.runtime->components().profileStore->profilesBySpaceID()) {
        if (!profile->isInitialized() || !collaborators_.desktopTracking.activeSpaceMatches(*profile)) continue;
        const Windows candidates = profile->allWindows();
        for (const auto& [id, workArea] : profile->workAreas()) {
            const auto stack = workArea->windows();
            const int frontIndex = workArea->focusedIndex();
            if (frontIndex < 0 || frontIndex >= static_cast<int>(stack.size())) continue;
            const auto visible = layoutApplier().currentDesktopStackIndices(stack, candidates, snapshots, listed);
            if (std::find(visible.begin(), visible.end(), frontIndex) == visible.end()) continue;
            const auto& front = stack[static_cast<std::size_t>(frontIndex)];
            if (!activeLayerFocusLocation().frontWindowNeedsRestoration(front, stack, visible, snapshots)) continue;
            if (!focused) focused = systemFocusedWindow();
            const auto isFocused = [&](const ManagedWindow& window) { return *focused && activeLayerFocusLocation().isSameLocatedWindow(window, **focused); };
            if (!isFocused(*front) && std::ranges::any_of(stack, [&](const auto& window) { return isFocused(*window); })) continue;
            if (*focused && !isFocused(*front) && std::ranges::none_of(candidates, [&](const auto& window) { return isFocused(*window); }) &&
                windowLiesOverFront(collaborators_.accessibility.frameAccessor(), **focused, *front)) {
                continue;
            }
            const AXError result = collaborators_.accessibility.raise(*front);
            collaborators_.log.trace("workarea.front.raised", {},
                                     {{"result", name(result)}, {"workArea", std::to_string(id)}, {"trackingID", front->trackingID().uuidString()}},
                                     collaborators_.log.desktop());
        }
    }
}

std::shared_ptr<ManagedWindow> LayoutManager::systemFocusedWindow() const {
    try {
        return collaborators_.accessibility.focusedWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace corvane
