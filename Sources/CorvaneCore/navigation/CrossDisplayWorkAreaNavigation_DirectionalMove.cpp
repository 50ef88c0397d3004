// Moving the focused window to the nearest WorkArea in a direction among
// the WorkAreas every display shows: within its own Desktop through the
// focus model's assignment, onto another display's Desktop through the
// cross-display transaction, after the move lease for the pair is taken.

#include <stdexcept>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/enrollment/VisibleDesktopInitializationObservation.hpp"
#include "CorvaneCore/focus/FocusedWindowAssignment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Looks only in the profile's active layer, so an id that exists in another layer counts as
// unknown. Returns null for an unknown id, and callers turn that into their own skip or error.
std::shared_ptr<WorkArea> directionalMoveWorkArea(const DesktopProfile& profile, std::int64_t workAreaID) {
    const auto& workAreas = profile.activeLayer()->workAreas();
    const auto found = workAreas.find(workAreaID);
    return found == workAreas.end() ? nullptr : found->second;
}

}  // namespace

// Throws instead of handing back null, so callers can chain straight onto the reference. The stack
// bar's drop within one Desktop goes through here as well.
FocusedWindowAssignment& CrossDisplayWorkAreaNavigation::sameDesktopAssignment() const {
    if (!services_.sameDesktopAssignment) throw std::runtime_error("moving a window within its Desktop is not available in this build.");
    return *services_.sameDesktopAssignment;
}

// Finds where the move starts: the focused window where the model tracks it on some visible
// Desktop, else the active Desktop's own WorkArea. One list of window snapshots serves the
// observation, the number capture and the matching, so the three steps judge the same picture. It
// can change the model on the way; moveSourceKnownWithoutChange is the variant for callers that
// must not.
DirectionalWindowMoveSource CrossDisplayWorkAreaNavigation::directionalWindowMoveSource(const NativeSpaceSnapshot& snapshot,
                                                                                       const ExplicitWorkspaceOperationCapability& capability) const {
    LayoutModelAccess& layout = manager();
    const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
    const auto observed = layout.enrollment().automaticWindowObservation(snapshots, true).focusedWindow;
    if (!observed) throw WindowError::noFocusedWindow();
    // Has to come before the tracked lookup: where Space membership can be read,
    // trackedMoveSourceCandidate drops a window that has no number on either the observed or the
    // tracked side.
    layout.captureCurrentWindowIDIfNeeded(observed, nullptr, snapshots);
    if (auto tracked = trackedMoveSource(snapshot, observed, snapshots)) return *tracked;
    return activeDesktopMoveSource(snapshot, observed, capability);
}

// Answers the same question as directionalWindowMoveSource without binding a number or
// initializing a profile. An empty result means the start cannot be told without such a change,
// not that there is none, so the caller has to run the real move. A missing focus is thrown, not
// returned as empty.
std::optional<DirectionalWindowMoveSource> CrossDisplayWorkAreaNavigation::moveSourceKnownWithoutChange(const NativeSpaceSnapshot& snapshot) const {
    LayoutModelAccess& layout = manager();
    // An automatic update in flight names the window the move takes. With
    // nothing to move, or a focus that cannot be read, the move fails with
    // that error before it changes anything.
    const auto observation = layout.collaborators().operationControllers.automatic->currentWindowObservation();
    // An observation that exists but names no window counts as no focus; the live Accessibility
    // read is used only when there is no observation at all.
    const auto focused = observation ? observation->focusedWindow : layout.collaborators().accessibility.focusedWindow();
    if (!focused) throw WindowError::noFocusedWindow();
    // The move itself binds the window's number and builds the active
    // Desktop's first model; either may change where it starts.
    if (!focused->windowID()) return std::nullopt;
    // The active profile is read as it stands here, while activeDesktopMoveSource asks for an
    // initialized one and needs the operation's capability for that.
    const auto profile = layout.activeProfile();
    if (!profile->isInitialized()) return std::nullopt;
    // A focus the closure withholds once the command is bound (the window
    // manager's fallback after a close) is not the user's window: the move
    // starts where the user was, as a focus step does.
    const auto& closure = layout.collaborators().closureFocus;
    if (closure && closure->suppressesAcceptedFocusOnceIntentIsKnown(focused->nativeWindowIdentity(), profile->nativeSpaceID(), profile->revision())) {
        return activeDesktopWorkArea(snapshot, profile, LayoutManagerFocusLocation::ClosureWithholding::onceIntentIsKnown);
    }
    // Tracked placement goes first here too, in the same order as directionalWindowMoveSource, so
    // the early answer and the real move start from the same WorkArea.
    if (auto tracked = trackedMoveSource(snapshot, focused, layout.currentSnapshots())) return tracked;
    return activeDesktopWorkArea(snapshot, profile, LayoutManagerFocusLocation::ClosureWithholding::onceIntentIsKnown);
}

// Tries every visible Desktop and accepts at most one match. With two displays, a match on one
// gives that source, a match on neither gives an empty result, and a match on both throws, because
// picking the first would make the move depend on the order of the Spaces.
std::optional<DirectionalWindowMoveSource> CrossDisplayWorkAreaNavigation::trackedMoveSource(const NativeSpaceSnapshot& snapshot,
                                                                                             const std::shared_ptr<ManagedWindow>& observed,
                                                                                             const std::vector<DebugWindowSnapshot>& snapshots) const {
    std::optional<DirectionalWindowMoveSource> found;
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        auto candidate = trackedMoveSourceCandidate(space, observed, snapshots);
        if (!candidate) continue;
        if (found) throw WindowError::ambiguousFocusedWindow(manager().collaborators().accessibility.shownDisplayName(*observed));
        found = std::move(candidate);
    }
    return found;
}

// Builds a source for one Desktop, or nothing as soon as a condition fails: the profile is known
// and initialized, the window is tracked there, it is assigned to a WorkArea of the active layer
// and, where membership can be read, it sits on this Space alone.
std::optional<DirectionalWindowMoveSource> CrossDisplayWorkAreaNavigation::trackedMoveSourceCandidate(
    const NativeSpaceInfo& space, const std::shared_ptr<ManagedWindow>& observed, const std::vector<DebugWindowSnapshot>& snapshots) const {
    LayoutModelAccess& layout = manager();
    const auto& known = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto profile = known.find(space.key());
    if (profile == known.end() || !profile->second->isInitialized()) return std::nullopt;
    // observed is the window as the system reports it, resolved is the model's own entry for it.
    // Both travel in the source, since placements are keyed by the model's tracking ID.
    auto resolved = resolvedMoveWindow(observed, *profile->second, snapshots);
    if (!resolved) return std::nullopt;
    const auto& placements = profile->second->activeLayer()->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(resolved->trackingID());
    const auto* assigned = placement == placements.end() ? nullptr : placement->second.asAssigned();
    // A placement of another kind, or one that names another Desktop's profile, is no starting
    // point here even though the window itself was matched.
    if (!assigned || assigned->profileID != profile->second->nativeSpaceID()) return std::nullopt;
    auto workArea = directionalMoveWorkArea(*profile->second, assigned->workAreaID);
    if (!workArea) return std::nullopt;
    // The model's placement can lag behind the system, so it is checked against the real Spaces.
    // Without a membership provider the placement alone decides.
    if (const auto membership = layout.enrollmentServices().windowSpaceMembershipProvider) {
        // The observed window's number wins and the tracked one's is the fallback. With neither,
        // membership cannot be asked and the Desktop is dropped as a candidate.
        const auto windowNumber = observed->windowID() ? observed->windowID() : resolved->windowID();
        if (!windowNumber || !reportsWindowOnlyOnSpace(*membership, *windowNumber, space)) return std::nullopt;
    }
    return DirectionalWindowMoveSource{space, profile->second, std::move(workArea), observed, std::move(resolved)};
}

// Fallback when no visible Desktop tracks the focused window. It takes the WorkArea from the
// active Desktop, initializing its profile first if needed, and attaches the observed window. The
// move across Desktops still insists on a resolved window later.
DirectionalWindowMoveSource CrossDisplayWorkAreaNavigation::activeDesktopMoveSource(const NativeSpaceSnapshot& snapshot,
                                                                                   const std::shared_ptr<ManagedWindow>& observed,
                                                                                   const ExplicitWorkspaceOperationCapability& capability) const {
    auto source = activeDesktopWorkArea(snapshot, manager().initializedActiveProfile(capability, std::nullopt));
    source.observedWindow = observed;
    return source;
}

// Tells in advance that a move would find no neighbour, without starting it. A message is returned
// only when that is certain; an empty result means the move has to run. With two WorkAreas side by
// side and the focus in the left one, moving left gives the message and moving right gives an
// empty result. A missing focus still throws.
std::optional<std::string> CrossDisplayWorkAreaNavigation::moveTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) const {
    LayoutModelAccess& layout = manager();
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    // Left to the move itself, which throws for an unusable topology, so the error is raised in
    // one place.
    if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) return std::nullopt;
    const auto source = moveSourceKnownWithoutChange(snapshot);
    if (!source) return std::nullopt;
    const auto navigation = VisibleWorkAreaNavigationSnapshot::make(source->space.key(), source->workArea->id(), visibleWorkAreaCandidates(snapshot));
    // Two different cases end here: no navigation snapshot could be made for the source, which the
    // move reports as an error, or a neighbour exists and the move can go ahead.
    if (!navigation || VisibleWorkAreaNavigator::nearestCandidate(navigation->source, direction, navigation->candidates)) return std::nullopt;
    return noVisibleWorkAreaMessage(direction, *source->profile, *source->workArea);
}

// Works in a fixed order: topology, source, destination, lease, target model, then the move. Until
// the lease is stored, a missing neighbour or an unmanaged Desktop ends in a plain message with no
// undo. After that, whatever stops the move is thrown.
DirectionalWindowAssignmentResult CrossDisplayWorkAreaNavigation::directionalAssignFocusedWindow(WorkAreaFocusDirection direction,
                                                                                                 FocusTransitionID transactionID,
                                                                                                 const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    const NativeSpaceSnapshot snapshot = layout.spaceSnapshot();
    if (!VisibleWorkAreaTopology().validDirectionalVisibleTopology(snapshot)) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    const DirectionalWindowMoveSource source = directionalWindowMoveSource(snapshot, capability);
    // Source and candidates come from the same Space snapshot, so the neighbour is chosen among
    // the WorkAreas that were visible when the move began.
    const auto navigation = VisibleWorkAreaNavigationSnapshot::make(source.space.key(), source.workArea->id(), visibleWorkAreaCandidates(snapshot));
    if (!navigation) throw WindowError::unknownWorkArea(source.workArea->id());
    const auto destination = VisibleWorkAreaNavigator::nearestCandidate(navigation->source, direction, navigation->candidates);
    // Returned before the lease is taken, so a move towards the edge leaves no lease behind under
    // this transaction.
    if (!destination) return {noVisibleWorkAreaMessage(direction, *source.profile, *source.workArea), std::nullopt};
    const auto targetProfile = layout.collaborators().runtime->components().profileStore->profile(destination->space);
    // Taken for a move within one Desktop as well; source and target are then the same Space. It
    // has to be stored before the target Desktop is initialized, so that the work under this
    // transaction ID has a lease to be checked against.
    if (!storeMoveLease(snapshot, source.space, destination->space, transactionID)) {
        return {"The visible Desktop " + std::to_string(destination->space.desktopIndex) + " " + workAreaFocusDirectionWord(direction) +
                    " is not currently available for management.",
                std::nullopt};
    }
    // The source Desktop is checked before anything is done to the target's model, so a stale
    // source leaves the target untouched.
    layout.collaborators().desktopTracking.validateActiveSpaceLease(*source.profile, transactionID);
    layout.enrollment().initializeVisibleProfileIfNeeded(targetProfile, destination->space, transactionID, capability, std::nullopt, std::nullopt, std::nullopt);
    // The candidate carries only an id, and initialization may just have built the target's model,
    // so the WorkArea is looked up now and not earlier. An uninitialized profile or an id missing
    // from the active layer stops the move.
    auto targetWorkArea = targetProfile->isInitialized() ? directionalMoveWorkArea(*targetProfile, destination->workAreaID) : nullptr;
    if (!targetWorkArea) throw WindowError::unknownWorkArea(destination->workAreaID);

    // The Desktop decides the path, not the display or the WorkArea id: equal native Space IDs
    // mean the window never leaves its Space and the focus model's assignment is enough.
    if (targetProfile->nativeSpaceID() == source.profile->nativeSpaceID()) {
        FocusedWindowAssignmentResult assigned = sameDesktopAssignment().assignFocusedWindow(targetWorkArea->id(), source.profile, transactionID, capability, std::nullopt);
        // Runs after the assignment because it reads the focused window's placement, which by then
        // is the new one. If the assignment throws, the old anchor stays.
        recordDirectionalMoveAnchor(destination->space, *source.profile);
        return {std::move(assigned.message), std::move(assigned.undo)};
    }
    // Prefers the identity of the tracked window and falls back to the observed one. Both ways of
    // finding the source set observedWindow, so it can be dereferenced here.
    const auto identity = source.resolvedWindow && source.resolvedWindow->nativeWindowIdentity() ? source.resolvedWindow->nativeWindowIdentity()
                                                                                                  : source.observedWindow->nativeWindowIdentity();
    // Crossing Desktops takes a window out of one model and into another, so a window the model
    // does not track, or one without a native identity, is refused before any change to it.
    if (!source.resolvedWindow || !identity) {
        throw WindowError::ambiguousFocusedWindow(layout.collaborators().accessibility.shownDisplayName(*source.observedWindow));
    }
    return assignFocusedWindowAcrossVisibleSpaces({.observedWindow = source.observedWindow,
                                                   .resolvedWindow = source.resolvedWindow,
                                                   .sourceSpace = source.space,
                                                   .sourceProfile = source.profile,
                                                   .sourceWorkArea = source.workArea,
                                                   .targetSpace = destination->space,
                                                   .targetProfile = targetProfile,
                                                   .targetWorkArea = std::move(targetWorkArea)},
                                                  *identity, transactionID, capability);
}

}  // namespace corvane
