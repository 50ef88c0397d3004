// The two ways into a stack reorder (the stack bar's drag and the focused
// window's hot keys) and the shared reorder step that records the undo.

#include "CorvaneCore/overlays/StackHUDReorder.hpp"

#include <algorithm>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/overlays/StackReorderError.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {

namespace {

std::vector<Uuid> stackReorderTrackingIDs(const WorkArea& workArea) {
    std::vector<Uuid> ids;
    for (const auto& window : workArea.windows()) ids.push_back(window->trackingID());
    return ids;
}

}  // namespace

// Position 0 with offset -1 in a stack of 4 gives 3, and position 3 with offset 1 gives 0. The
// position must lie within the stack and the count must not be zero; the caller has already found
// the window in the list, so it holds at least one.
std::int64_t wrappedStackDestination(std::int64_t position, std::int64_t offset, std::int64_t count) {
    // C++'s % keeps the dividend's sign, which the wrap below expects.
    return ((position + (offset % count)) + count) % count;
}

// The destination counts in the list without the window and is therefore its final index: moving A
// to 2 in A B C D gives B C A D. This is the same convention that stackHUDReorderTarget uses for
// its index.
std::vector<Uuid> stackOrderMoving(const std::vector<Uuid>& order, const Uuid& trackingID, std::int64_t destination) {
    std::vector<Uuid> moved;
    std::ranges::copy_if(order, std::back_inserter(moved), [&](const Uuid& id) { return id != trackingID; });
    moved.insert(moved.begin() + std::clamp<std::int64_t>(destination, 0, static_cast<std::int64_t>(moved.size())), trackingID);
    return moved;
}

// Locks the manager anew for each step, so one that has gone away in the meantime ends the reorder
// with an exception instead of a null dereference.
LayoutModelAccess& StackHUDReorder::manager() const {
    const auto manager = services_.layoutManager.lock();
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    return *manager;
}

std::shared_ptr<DesktopProfile> StackHUDReorder::selectedProfile(LayoutModelAccess& layout) const {
    const auto selected = layout.selectedSpace();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    return layout.collaborators().runtime->components().profileStore->profile(*selected);
}

// Entry for callers without a capability: the explicit controller supplies one to the lambda,
// which goes on to the overload below.
std::string StackHUDReorder::reorderStackHUDItem(const StackHUDReorderRequest& request) {
    return manager().collaborators().operationControllers.explicitController->performReturning<std::string>(
        [&](const ExplicitWorkspaceOperationCapability& capability) { return reorderStackHUDItem(request, capability); });
}

std::string StackHUDReorder::reorderStackHUDItem(const StackHUDReorderRequest& request, const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    layout.ensureManagementActive();
    // The lambda borrows the request and the capability by reference, so the call must not return
    // before the work on the queue is done.
    return layout.collaborators().runtime->queue()->syncResult([&] { return reorderStackHUDItemOnModelQueue(request, capability); });
}

// Takes no request: the stack, the window and the expected order are read from the profile once on
// the model queue.
std::string StackHUDReorder::reorderFocusedStackWindow(int offset, const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    layout.ensureManagementActive();
    return layout.collaborators().runtime->queue()->syncResult([&] { return reorderFocusedStackWindowOnModelQueue(offset, capability); });
}

// Checks that the request still describes the current layout, since the stack may have changed
// since the drag began. The expected order is compared later, in reorderStack.
std::string StackHUDReorder::reorderStackHUDItemOnModelQueue(const StackHUDReorderRequest& request, const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const auto profile = selectedProfile(layout);
    const auto& workAreas = profile->activeLayer()->workAreas();
    const auto workArea = workAreas.find(request.workAreaID);
    if (workArea == workAreas.end()) throw StackReorderError::staleStack();
    // Any change of the frame (a resize, a display change) means the user
    // dragged over another bar than the one now shown.
    if (layout.layoutApplier().appKitFrameForWorkArea(*workArea->second, profile->displayIdentifier()) != request.sourceFrame) {
        throw StackReorderError::staleStack();
    }
    const auto stack = workArea->second->windows();
    const bool present = std::ranges::any_of(stack, [&](const auto& window) {
        // The process must match as well as the tracking ID before the window counts as the one
        // that was dragged.
        return window->trackingID() == request.item.trackingID && window->pid() == request.item.pid;
    });
    if (!present) throw StackReorderError::staleStack();
    return reorderStack(profile, request.workAreaID, request.item.trackingID, request.expectedOrder, request.destinationIndex, capability);
}

std::string StackHUDReorder::reorderFocusedStackWindowOnModelQueue(int offset, const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const auto profile = selectedProfile(layout);
    const auto& workAreas = profile->activeLayer()->workAreas();
    const std::int64_t workAreaID = profile->activeWorkAreaID();
    const auto workArea = workAreas.find(workAreaID);
    if (workArea == workAreas.end()) throw StackReorderError::staleStack();
    const auto focused = profile->focusedWindowTrackingID();
    if (!focused) throw StackReorderError::staleStack();
    // Read on the same queue just before reorderStack compares it, so here the expected order is
    // the current one and not a snapshot from an earlier drag.
    const std::vector<Uuid> order = stackReorderTrackingIDs(*workArea->second);
    const auto found = std::ranges::find(order, *focused);
    // The focused window may be missing from the active WorkArea's stack; there is then no
    // position to count from.
    if (found == order.end()) throw StackReorderError::staleStack();
    const auto count = static_cast<std::int64_t>(order.size());
    // A stack of one window, or an offset that is a multiple of the count, leads back to the same
    // position, which reorderStack reports as unchanged.
    const std::int64_t destination = wrappedStackDestination(found - order.begin(), offset, count);
    return reorderStack(profile, workAreaID, *focused, order, destination, capability);
}

// Shared last step of both ways in. It does all its checks, then records the old state, then
// commits, and only after that replaces the undo operation.
std::string StackHUDReorder::reorderStack(const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID, const Uuid& trackingID,
                                          const std::vector<Uuid>& expectedOrder, std::int64_t destinationIndex,
                                          const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const auto& workAreas = profile->activeLayer()->workAreas();
    const auto workArea = workAreas.find(workAreaID);
    // Compares the complete order, so a window added, removed or moved elsewhere in the stack also
    // makes the request stale.
    if (workArea == workAreas.end() || stackReorderTrackingIDs(*workArea->second) != expectedOrder) throw StackReorderError::staleStack();
    const auto found = std::ranges::find(expectedOrder, trackingID);
    if (found == expectedOrder.end()) throw StackReorderError::staleStack();
    // Out of range is an error here, not clamped; the clamp in stackOrderMoving therefore changes
    // nothing on this path.
    if (destinationIndex < 0 || destinationIndex >= static_cast<std::int64_t>(expectedOrder.size())) throw StackReorderError::invalidDestination();
    // Returns before a lease is taken or an undo is built, so a drop in the same place leaves the
    // previous undo operation as it was.
    if (destinationIndex == found - expectedOrder.begin()) return kUnchangedMessage;

    const std::vector<Uuid> order = stackOrderMoving(expectedOrder, trackingID, destinationIndex);
    // Taken before anything changes, so that without a lease the reorder stops with the stack
    // untouched.
    const auto lease = layout.captureExplicitUndoTransactionLease({{profile->nativeSpaceID(), profile}});
    if (!lease) throw StackReorderError::staleStack();
    ExplicitUndoOperation undo;
    undo.stackOrder = StackOrderUndo{.workAreaID = workAreaID, .before = expectedOrder, .after = order};
    undo.name = kUndoName;
    // The layout state has to be captured before the commit, or the undo would hold the new
    // arrangement instead of the old one.
    undo.profiles.emplace(profile->nativeSpaceID(), ExplicitUndoProfileState{.nativeSpaceID = profile->nativeSpaceID(),
                                                                             .nativeSpaceUUID = profile->nativeSpaceUUID(),
                                                                             .displayIdentifier = profile->displayIdentifier(),
                                                                             .layoutState = profile->activeLayer()->captureLayoutState(
                                                                                 profile->focusedWindowTrackingID())});
    undo.captureLease = *lease;

    // The new order comes first and the old one second; both have the same type, so the compiler
    // would not notice a swap.
    commitStackReorder(order, expectedOrder, workAreaID, profile, capability);
    // Comes after the commit so that an exception from it leaves the earlier undo operation in
    // place.
    layout.collaborators().operationControllers.explicitController->replaceUndoOperation(std::move(undo));
    return "Reordered window in WorkArea " + std::to_string(workAreaID) + ".";
}

}  // namespace corvane
