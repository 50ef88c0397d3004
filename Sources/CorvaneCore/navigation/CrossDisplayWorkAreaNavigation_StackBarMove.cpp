// The stack bar's drops across visible WorkAreas: the drop targets every
// visible managed Desktop offers, and the move of a dropped chip's window,
// re-identified from the frames the stack bar saw, within its Desktop or
// onto another display's Desktop.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/focus/FocusedWindowAssignment.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Shared by the refusals made before the lease is stored, when the drop no longer fits the visible
// WorkAreas.
constexpr const char* kStackBarDropChanged = "HUD drag destination or window changed";

// Looks in the active layer only and gives null for an unknown id, which frameMatches below simply
// treats as no match.
std::shared_ptr<WorkArea> stackBarWorkArea(const DesktopProfile& profile, std::int64_t workAreaID) {
    const auto& workAreas = profile.activeLayer()->workAreas();
    const auto found = workAreas.find(workAreaID);
    return found == workAreas.end() ? nullptr : found->second;
}

}  // namespace

// Collects the drop targets of all visible Desktops on the model's queue, so the list comes from
// one consistent state. The call waits for the result, which is why the lambda may capture by
// reference. An unusable topology gives an empty list here, while the drop itself throws for it.
std::vector<OverlayRenderWorkArea> CrossDisplayWorkAreaNavigation::stackHUDDropTargets() const {
    LayoutModelAccess& layout = manager();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        std::vector<OverlayRenderWorkArea> targets;
        const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
        if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) return targets;
        DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
        for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
            // Desktops without a positive index and those that cannot be managed at the moment
            // offer no targets.
            if (space.desktopIndex < 1 || !layout.effectiveManagementAvailability(space).isAvailable()) continue;
            const auto layer = profiles.profile(space)->activeLayer();
            // Numbers are worked out from each layer's own configuration, not counted across
            // displays, so a target is told apart by its id and frame and not by its number.
            const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(layer->desktopConfiguration().workAreas);
            // The layer's map keeps its WorkAreas in ascending id order.
            for (const auto& [id, workArea] : layer->workAreas()) {
                // A WorkArea without a number is still offered as a target, just with no number to
                // show.
                const auto number = numbers.find(id);
                const bool empty = workArea->windows().empty();
                // moveStackHUDItemAcrossVisibleWorkAreas later compares this frame for exact
                // equality, so both places must use the same conversion. The two window flags are
                // opposites and come from the model's window list, not from what is on screen.
                targets.push_back({.displayNumber = number == numbers.end() ? std::nullopt : std::optional<std::int64_t>(number->second),
                                   .id = id,
                                   .frame = layout.layoutApplier().appKitFrameForWorkArea(*workArea, space.displayIdentifier),
                                   .hasPresentableWindows = !empty,
                                   .isModelEmpty = empty});
            }
        }
        return targets;
    });
}

// Carries out a drop in stages: find the one source and the one target the request's frames
// describe, take the lease, prepare the target Desktop, make sure the dragged window has the
// focus, then move the focused window. The focus step is essential, since both ways of moving act
// on the focused window and not on the chip.
DirectionalWindowAssignmentResult CrossDisplayWorkAreaNavigation::moveStackHUDItemAcrossVisibleWorkAreas(const StackHUDMoveRequest& request,
                                                                                                         FocusTransitionID transactionID,
                                                                                                         const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    DesktopProfileStore& profiles = *layout.collaborators().runtime->components().profileStore;
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    // WorkArea ids are looked up per Desktop, so the same id can exist on two displays; the frame
    // tells them apart. The comparison is exact, so a WorkArea that was resized or shifted since
    // the stack bar drew it no longer matches.
    const auto frameMatches = [&](const DesktopProfile& profile, const NativeSpaceInfo& space, std::int64_t workAreaID, const Rect& frame) {
        const auto workArea = stackBarWorkArea(profile, workAreaID);
        return workArea && layout.layoutApplier().appKitFrameForWorkArea(*workArea, space.displayIdentifier) == frame;
    };
    std::vector<NativeSpaceInfo> sources;
    std::vector<NativeSpaceInfo> targets;
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        // The source must already have a profile, since it has to hold the dragged window. The
        // target below goes through the store's profile lookup instead, so an empty or not yet
        // initialized Desktop can still be matched.
        const auto& known = profiles.profilesBySpaceID();
        const auto existing = known.find(space.key());
        if (existing != known.end()) {
            const auto workArea = stackBarWorkArea(*existing->second, request.sourceWorkAreaID);
            // The process ID has to agree along with the tracking ID, so a chip whose recorded
            // process no longer fits is not matched.
            const bool holdsItem = workArea && std::ranges::any_of(workArea->windows(), [&](const auto& window) {
                                       return window->trackingID() == request.item.trackingID && window->pid() == request.item.pid;
                                   });
            if (holdsItem && frameMatches(*existing->second, space, request.sourceWorkAreaID, request.sourceFrame)) sources.push_back(space);
        }
        if (frameMatches(*profiles.profile(space), space, request.destinationWorkAreaID, request.destinationFrame)) targets.push_back(space);
    }
    // Exactly one of each is needed. If WorkArea 1 exists on both displays with frames starting at
    // x 0 and x 1920, only the one with the requested frame is counted. No match means the layout
    // changed, two mean the drop is ambiguous, and both are refused.
    if (sources.size() != 1 || targets.size() != 1) throw WindowError::ambiguousFocusedWindow(kStackBarDropChanged);
    const NativeSpaceInfo& sourceSpace = sources.front();
    const NativeSpaceInfo& targetSpace = targets.front();
    // Source and target are told apart by Desktop and WorkArea together: the same id on another
    // Desktop is a real move, while the same id on the same Desktop is no move and is refused.
    const bool sameDesktop = sourceSpace.key() == targetSpace.key();
    if (sameDesktop && request.sourceWorkAreaID == request.destinationWorkAreaID) throw WindowError::ambiguousFocusedWindow(kStackBarDropChanged);
    // Built and stored in two steps, not through storeMoveLease, because here a missing lease or
    // store is an error and not a message.
    auto lease = visibleWorkAreaMoveLease(snapshot, sourceSpace, targetSpace);
    if (!lease || !services_.moveLeases) throw WindowError::ambiguousFocusedWindow(kStackBarDropChanged);
    const auto sourceProfile = profiles.profile(sourceSpace);
    const auto targetProfile = profiles.profile(targetSpace);
    // Stored before the source is validated and the target initialized, the same order as in the
    // directional move.
    services_.moveLeases->set(std::move(*lease), transactionID);
    layout.collaborators().desktopTracking.validateActiveSpaceLease(*sourceProfile, transactionID);
    layout.enrollment().initializeVisibleProfileIfNeeded(targetProfile, targetSpace, transactionID, capability, std::nullopt, std::nullopt, std::nullopt);
    // Looked up again because initialization may have built the target's model since the frames
    // were matched; the WorkArea must still exist in the active layer.
    auto targetWorkArea = targetProfile->isInitialized() ? stackBarWorkArea(*targetProfile, request.destinationWorkAreaID) : nullptr;
    if (!targetWorkArea) throw WindowError::unknownWorkArea(request.destinationWorkAreaID);

    std::shared_ptr<ManagedWindow> dragged;
    if (const auto sourceWorkArea = stackBarWorkArea(*sourceProfile, request.sourceWorkAreaID)) {
        // The list is held in a local so that the search result and end() belong to the same
        // container.
        const auto stack = sourceWorkArea->windows();
        const auto found = std::ranges::find_if(stack, [&](const auto& window) { return window->trackingID() == request.item.trackingID; });
        if (found != stack.end()) dragged = *found;
    }
    // Read only now, after the target was prepared, so the decision whether to refocus rests on
    // the latest focus.
    const auto focused = focusedWindowOrNone();
    // The same window: by native identity when the dragged one has it, else
    // by the same process epoch and an equal Accessibility element.
    const bool draggedIsFocused = dragged && focused &&
                                  (dragged->nativeWindowIdentity() ? focused->nativeWindowIdentity() == dragged->nativeWindowIdentity()
                                                                   : LayoutManagerExactFocusProof::isSameRuntimeElement(*dragged, *focused));
    // Skipped when the dragged window already has the focus. A window that vanished from its
    // WorkArea also enters here, and the verification below then decides.
    if (!draggedIsFocused) {
        if (!services_.focusExecutor) throw std::runtime_error("focusing a stack bar window is not available in this build.");
        const WorkspaceFocusExecutionResult cycled =
            services_.focusExecutor->cycleFocus(request.sourceWorkAreaID, StackCycleDirection::next, request.item.trackingID, sourceProfile, transactionID,
                                                FocusTransitionOwnerMode::explicitOperation(capability), layout);
        // The executor may land on another window of the stack or verify none. Only the dragged
        // window itself is accepted, otherwise the following step would move the wrong one.
        if (!cycled.verifiedFocusedWindow || cycled.verifiedFocusedWindow->trackingID() != request.item.trackingID) {
            throw WindowError::ambiguousFocusedWindow("dragged HUD window could not be focused");
        }
    }

    // The tracking ID goes along with the request here, whereas the directional move passes none
    // and takes whatever window has the focus.
    if (sameDesktop) {
        FocusedWindowAssignmentResult assigned =
            sameDesktopAssignment().assignFocusedWindow(targetWorkArea->id(), sourceProfile, transactionID, capability, request.item.trackingID);
        return {std::move(assigned.message), std::move(assigned.undo)};
    }
    // The source is worked out afresh from the live focus, because initialization and refocusing
    // may have changed the state the request was matched against.
    const DirectionalWindowMoveSource source = directionalWindowMoveSource(snapshot, capability);
    const auto identity = source.resolvedWindow && source.resolvedWindow->nativeWindowIdentity() ? source.resolvedWindow->nativeWindowIdentity()
                                                                                                  : source.observedWindow->nativeWindowIdentity();
    // The fresh source must be the one that was dropped: same Space, same WorkArea, same tracked
    // window, and with a native identity. This also catches the active Desktop fallback, which may
    // come without a resolved window.
    if (source.space != sourceSpace || source.workArea->id() != request.sourceWorkAreaID || !source.resolvedWindow ||
        source.resolvedWindow->trackingID() != request.item.trackingID || !identity) {
        throw WindowError::ambiguousFocusedWindow("dragged HUD window changed before transfer");
    }
    // Space and profile are those the lease was taken for; the check above has shown that the
    // fresh source lies on the same Space. The identity is passed separately so the transfer works
    // with the one established here.
    return assignFocusedWindowAcrossVisibleSpaces({.observedWindow = source.observedWindow,
                                                   .resolvedWindow = source.resolvedWindow,
                                                   .sourceSpace = sourceSpace,
                                                   .sourceProfile = sourceProfile,
                                                   .sourceWorkArea = source.workArea,
                                                   .targetSpace = targetSpace,
                                                   .targetProfile = targetProfile,
                                                   .targetWorkArea = std::move(targetWorkArea)},
                                                  *identity, transactionID, capability);
}

}  // namespace corvane
