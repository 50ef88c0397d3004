/*
 * Carries one window move from check to commit or rollback, with a Move record holding what each
 * later step needs. assignFocusedWindow validates the lease and capability, resolves the observed
 * window to the one to move, and records model state and frames before anything is written.
 * writeAndCommit then writes the frame and commits the model; anything it throws goes to rollBack,
 * which restores the model, deals with the frames and rethrows. publishDestination runs only after
 * a successful commit. The order matters, because the rollback can return only to what was
 * captured beforehand.
 */
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusedWindowAssignment.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"

#include <stdexcept>

#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/identity/WindowCohortResolver.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowObservation.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

constexpr const char* kFocusedAssignmentUndoName = "Move Window";
constexpr const char* kFocusedAssignmentRollbackContext = "focused-window assignment rollback";
constexpr const char* kDraggedWindowLostFocus = "dragged HUD window is no longer focused";

// Once the frame is written the user has seen the window land, so a newer
// focus transition (a click or an activation right after the key) no longer
// refuses the move: the Desktop only has to be the one still shown.
void validateWrittenMoveLease(DesktopTrackingLayoutOperations& desktopTracking, const DesktopProfile& profile, FocusTransitionID transactionID) {
    // The strict check comes first, and only a superseded transition earns the second, which
    // passes no transition ID. Other errors leave at once, and the second check can still throw if
    // the Desktop itself fails it.
    try {
        desktopTracking.validateActiveSpaceLease(profile, transactionID);
    } catch (const DesktopProfileError& error) {
        if (error.code() != DesktopProfileError::Code::focusTransitionSuperseded) throw;
        desktopTracking.validateActiveSpaceLease(profile, std::nullopt);
    }
}

}  // namespace

// What one move keeps for its commit and its rollback.
struct LayoutManagerFocusedWindowAssignment::Move {
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<WorkArea> destination;
    // Together with mementoRevision this is the state a rollback returns to. Both are taken before
    // the runtime wrapper is adopted.
    WorkspaceStateStore::Memento memento;
    WorkspaceProfileRevision mementoRevision;
    // Null until adoption has chosen the wrapper; the steps after that use this pointer rather
    // than the observed or resolved one.
    std::shared_ptr<ManagedWindow> window{};
    std::int64_t selectedWorkAreaBefore = 0;
    CapturedWindowFrames frames{};
    Rect targetFrame{};
    // Read just before the write, later than mementoRevision. The commit is refused when the
    // profile has moved past it.
    WorkspaceProfileRevision sourceRevision{};
    std::optional<WindowClosureExplicitEffectLease> effectLease{};
    // Filled in during the frame write, which receives it by reference. While it is empty,
    // rollBack leaves the screen alone and restores the model only.
    std::optional<WindowClosureExplicitCompensationLease> compensation{};
};

LayoutModelAccess& LayoutManagerFocusedWindowAssignment::manager() const {
    // An expired model is reported as a superseded transition, so callers meet it as one more
    // refused move.
    auto layout = layoutManager_.lock();
    if (!layout) throw DesktopProfileError::focusTransitionSuperseded();
    return *layout;
}

std::shared_ptr<ManagedWindow> LayoutManagerFocusedWindowAssignment::trackedWindow(const LayoutModelAccess& layout, const ManagedWindow& observed,
                                                                                   const DesktopProfile& profile,
                                                                                   const std::vector<DebugWindowSnapshot>& snapshots) {
    if (const auto identity = observed.nativeWindowIdentity()) {
        std::shared_ptr<ManagedWindow> match;
        int matches = 0;
        for (const auto& window : profile.allWindows()) {
            if (window->nativeWindowIdentity() != identity) continue;
            match = window;
            ++matches;
        }
        // Only a unique match counts. If two windows carry the same identity, matches is 2 and
        // neither is picked; the search falls through to the rules below.
        if (matches == 1) return match;
    }
    // With canonical identity enabled, location and similarity are no substitute for the native
    // identity, so the search ends here without a window.
    if (layout.collaborators().configuration.canonicalIdentityEnabled) return nullptr;
    if (auto located = layout.exactFocusProof().locatedStackEntry(observed, profile, snapshots)) return located;
    for (const auto& window : profile.allUnassignedWindows()) {
        if (window->isSameWindow(observed)) return window;
    }
    return nullptr;
}

std::shared_ptr<ManagedWindow> LayoutManagerFocusedWindowAssignment::resolvedWindow(const std::shared_ptr<ManagedWindow>& observed,
                                                                                    const DesktopProfile& profile,
                                                                                    const std::vector<DebugWindowSnapshot>& snapshots) const {
    const LayoutModelAccess& layout = manager();
    // In this mode trackedWindow can match by native identity only, so an observed window without
    // one is reported as ambiguous instead of being taken for a new window.
    if (layout.collaborators().configuration.canonicalIdentityEnabled && !observed->nativeWindowIdentity()) {
        throw WindowError::ambiguousFocusedWindow(layout.collaborators().accessibility.shownDisplayName(*observed));
    }
    if (auto tracked = trackedWindow(layout, *observed, profile, snapshots)) {
        // Updates the tracked window in place. The caller captures its memento after this, so a
        // later rollback does not undo the refresh.
        tracked->refreshMetadata(*observed);
        return tracked;
    }
    // A window the model does not track yet: safe to take as itself only
    // when the server names it, or its process has windows left untracked.
    if (observed->windowID()) return observed;
    const WindowCohortCapacity capacity = WindowCohortResolver().processCohortCapacity(*observed, profile, snapshots, {});
    // Counts the windows the model will hold for this process once planned changes are done. With
    // 2 tracked, 1 planned in and 1 planned out the result is 2: against 2 visible windows the
    // observed one could be any of those already tracked, so it is refused, while against 3
    // visible there is room for a new one. A projection of 0 is accepted whatever the visible
    // count, since no tracked window could be confused with it.
    const std::int64_t projected = capacity.trackedCount + capacity.plannedEnrollmentCount - capacity.plannedRemovalCount;
    if (projected >= 1 && projected >= capacity.visibleCount) {
        throw WindowError::ambiguousFocusedWindow(layout.collaborators().accessibility.shownDisplayName(*observed));
    }
    return observed;
}

FocusedWindowAssignmentResult LayoutManagerFocusedWindowAssignment::assignFocusedWindow(std::int64_t workAreaID,
                                                                                        const std::shared_ptr<DesktopProfile>& profile,
                                                                                        FocusTransitionID transactionID,
                                                                                        const ExplicitWorkspaceOperationCapability& capability,
                                                                                        const std::optional<Uuid>& expectedTrackingID) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    AccessibilityWindowController& accessibility = layout.collaborators().accessibility;
    DesktopTrackingLayoutOperations& desktopTracking = layout.collaborators().desktopTracking;
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;

    // Both the Desktop lease and the explicit operation are checked before the windows are looked
    // at, so a stale request ends before it touches the model.
    desktopTracking.validateActiveSpaceLease(*profile, transactionID);
    if (!layout.explicitOperationIsCurrent(capability) || !arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) {
        throw DesktopProfileError::focusTransitionSuperseded();
    }
    const auto& workAreas = profile->activeLayer()->workAreas();
    const auto destination = workAreas.find(workAreaID);
    if (destination == workAreas.end()) throw WindowError::unknownWorkArea(workAreaID);

    const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
    const auto observed = layout.enrollment().automaticWindowObservation(snapshots, true).focusedWindow;
    if (!observed) throw WindowError::noFocusedWindow();
    const auto observedFrame = accessibility.frameAccessor().frame(observed->element());
    const WindowManageability eligibility = layout.managementEligibility(*observed, *profile, snapshots, observedFrame, accessibility.manageability(*observed));
    // An unmanageable window is an ordinary outcome, not an error: the caller gets a message and
    // no undo record, and no move is begun.
    if (!eligibility.isManageable) return {"Ignored " + accessibility.shownDisplayName(*observed) + ": " + eligibility.reason + ".", std::nullopt};
    layout.captureCurrentWindowIDIfNeeded(observed, profile.get(), snapshots);

    const auto resolved = resolvedWindow(observed, *profile, snapshots);
    // The comparison uses the resolved window, because its tracking ID is the one the model knows.
    // Without an expected ID the focused window is taken as it is.
    if (expectedTrackingID && *expectedTrackingID != resolved->trackingID()) throw WindowError::ambiguousFocusedWindow(kDraggedWindowLostFocus);

    // The capture must precede the adoption below; taken afterwards, the memento would already
    // contain what the adoption changed.
    Move move{.profile = profile,
              .destination = destination->second,
              .memento = stateStore.capture(*profile, {resolved}),
              .mementoRevision = profile->revision()};
    move.window = layout.exactFocusProof().adoptFocusedCanonicalRuntimeWrapperIfNeeded(observed, resolved, false, profile);
    // Captured before the frame write and the commit, so the record describes the arrangement the
    // user would return to.
    auto undo = layout.captureUndoSnapshot(kFocusedAssignmentUndoName, {profile}, {});
    layout.modelFocusTransitions().updateFocusTransitionTarget(transactionID, *move.window);

    move.selectedWorkAreaBefore = profile->activeLayer()->selectedWorkAreaID();
    auto windows = profile->allWindows();
    // A window the model does not track yet is not among the profile's windows. Adding it
    // explicitly gives the rollback a frame for it as well.
    windows.push_back(move.window);
    move.frames = layout.collaborators().transactionExecutor.captureFrames(windows);
    move.targetFrame = layout.layoutApplier().accessibilityFrameForWorkArea(*move.destination, profile->displayIdentifier());
    move.sourceRevision = profile->revision();
    // The lease covers this one native space and is needed for the frame write. No frame has been
    // written when it is refused.
    move.effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile->nativeSpaceID()});
    if (!move.effectLease) throw DesktopProfileError::focusTransitionSuperseded();

    try {
        writeAndCommit(move, transactionID, capability);
    } catch (...) {
        // rollBack does not return, so the lines after this block are reached only when the commit
        // succeeded.
        rollBack(move, std::current_exception(), transactionID);
    }
    // A newer transition publishes the focus it takes; the moved window's
    // would only flash over it.
    if (layout.collaborators().focusTransitions.currentTransitionID() == transactionID) publishDestination(move, transactionID);
    return {"Assigned " + accessibility.shownDisplayName(*move.window) + " to Desktop " + std::to_string(profile->id()) + ", WorkArea " +
                std::to_string(workAreaID) + ".",
            std::move(undo)};
}

void LayoutManagerFocusedWindowAssignment::writeAndCommit(Move& move, FocusTransitionID transactionID,
                                                          const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    DesktopTrackingLayoutOperations& desktopTracking = layout.collaborators().desktopTracking;
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    DesktopProfile& profile = *move.profile;
    const std::shared_ptr<ManagedWindow>& window = move.window;
    const auto identity = window->nativeWindowIdentity();

    // The last strict check: until the frame is written, a newer transition still refuses the
    // move.
    desktopTracking.validateActiveSpaceLease(profile, transactionID);
    // The compensation lease goes out through the Move and not through a return value, so it
    // survives an exception and rollBack can see whether there is anything on screen to undo.
    layout.desktopVisits().writeWhileVisitIsCurrent(transactionID, capability, *move.effectLease, move.compensation, [&] {
        layout.collaborators().frameEffects.execute(window, move.targetFrame, WindowFrameEffectContext::focusTransition(transactionID));
    });
    validateWrittenMoveLease(desktopTracking, profile, transactionID);

    std::vector<AutomaticMutation> mutations{AutomaticMutation::placeTracked(window->trackingID(), profile.nativeSpaceID(), move.destination->id())};
    // Focus is committed only for a window with a native identity. Without one the window is still
    // placed, but no focus is recorded and no baseline is made below.
    if (identity) mutations.push_back(AutomaticMutation::setFocused(window->trackingID(), move.destination->id()));
    const AutomaticUpdateProposal proposal{
        .eventID = 0, .spaceDescriptor = profile.nativeSpaceID(), .mutations = std::move(mutations), .withholdingReason = std::nullopt};
    // The frame is written, so the commit no longer asks whether the moved
    // window still has focus: a window the user focused since then takes
    // focus through its own transition, on the model this commit leaves.
    const auto preflight = [&] {
        // Each failure here becomes false rather than an exception, so the commit is declined and
        // the caller of this method sees the superseded error thrown at its end.
        if (!layout.explicitOperationIsCurrent(capability)) return false;
        try {
            validateWrittenMoveLease(desktopTracking, profile, transactionID);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    };
    // Ties the commit to the revision, generation and closure intent the move started from, so a
    // change to one of them can be told apart from the state that was checked.
    const auto request = ModelCommitRequest::explicitOperation(profile.nativeSpaceID(), {profile.nativeSpaceID()}, move.sourceRevision,
                                                              capability.workspaceOperation.generation, capability.closureIntent);
    const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
        request, WorkspaceAutomaticCommitOperation<std::monostate>(
                     preflight, [&] { return profile.revision() == move.sourceRevision && layout.explicitOperationIsCurrent(capability); },
                     [&] {
                         // The window is handed over under its tracking ID along with the
                         // proposal, so that the placement can be resolved even for a window the
                         // profile did not hold before.
                         stateStore.commit(proposal, move.profile, {}, {{window->trackingID(), window}}, {}, true, !identity);
                         profile.activeLayer()->setSelectedWorkAreaID(move.destination->id());
                         std::optional<WindowClosureFocusBaselineSnapshot> baseline;
                         if (identity) {
                             // Taken after the placement and the selection, so the baseline
                             // describes the destination and not the WorkArea the window left. If
                             // none can be made, the throw leaves a model that is already changed,
                             // which the restoring step and rollBack put right.
                             baseline = layout.focusBaselines().focusBaselineSnapshot(*window, profile, std::nullopt);
                             if (!baseline) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                         }
                         // Exactly one of the two applies: a window with an identity brings a new
                         // baseline and clear is false, a window without one brings none and clear
                         // is true.
                         const bool clear = !baseline;
                         return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, profile.revision(), std::move(baseline), clear};
                     },
                     [&] {
                         // The selected WorkArea is put back separately because it was set
                         // directly on the layer, outside the store's commit.
                         stateStore.restore(move.memento, profile);
                         profile.restoreUnpublishedRevision(move.mementoRevision);
                         profile.activeLayer()->setSelectedWorkAreaID(move.selectedWorkAreaBefore);
                     }));
    // An empty result means the commit was declined. The frame is on screen by now, so this must
    // throw for rollBack to deal with it.
    if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
}

void LayoutManagerFocusedWindowAssignment::rollBack(Move& move, std::exception_ptr cause, FocusTransitionID transactionID) {
    LayoutModelAccess& layout = manager();
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    // The model goes first, so that whichever frame repair follows works against the old
    // placement. If the commit has already restored it, these three steps set the same values
    // again.
    stateStore.restore(move.memento, *move.profile);
    move.profile->restoreUnpublishedRevision(move.mementoRevision);
    move.profile->activeLayer()->setSelectedWorkAreaID(move.selectedWorkAreaBefore);
    if (move.compensation) {
        if (isSupersededOperation(cause)) {
            // The move did not take, so the window goes back at once: a later
            // repair would show it in one place and keep it in another.
            putFramesBack(move);
        } else if (desktopProfileErrorHandsWindowsOver(cause)) {
            // Another Desktop is shown now: the automatic path brings model
            // and screen together there.
            layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        } else {
            // For other failures the transition may still be running, so the frames are returned
            // under its ID, unlike in putFramesBack.
            layout.desktopVisits().compensateVisitRefresh(*move.compensation, move.frames, transactionID, kFocusedAssignmentRollbackContext);
        }
    }
    // Recorded before the rethrow, since nothing after that line would run. The original cause is
    // passed on, so the caller sees why the move failed and not how it was undone.
    layout.recordAutomaticFrameRejection(move.window, cause, false);
    std::rethrow_exception(cause);
}

// Without the transition's lease: the transition that refused the move may
// already be over.
void LayoutManagerFocusedWindowAssignment::putFramesBack(const Move& move) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    // Stays empty both when arbitration refuses the compensation and when restoring throws; a
    // value means the restore ran through to its end.
    std::optional<bool> restored;
    try {
        restored = arbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitCompensationIfAuthorized<bool>(*move.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                                                                               layout.restoreFrames(move.frames, kFocusedAssignmentRollbackContext, {});
                                                                               return true;
                                                                           }));
        });
    } catch (...) {
        // A runtime interruption is not a failed restore: it leaves this method, and rollBack with
        // it, instead of being turned into a repair request.
        rethrowIfRuntimeInterruption(std::current_exception());
        restored.reset();
    }
    if (!restored) layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
}

void LayoutManagerFocusedWindowAssignment::publishDestination(const Move& move, FocusTransitionID transactionID) {
    LayoutModelAccess& layout = manager();
    // Undoes the opposite case of rollBack: a rejection noted earlier for this window and frame no
    // longer holds once the move is committed. This method runs outside the try block, so an
    // exception from it does not take the move back.
    layout.clearAutomaticFrameRejection(*move.window, move.targetFrame);
    // Read again because the snapshots used for resolving the window date from before the write
    // and show it in its old place.
    const std::vector<DebugWindowSnapshot> afterwards = layout.currentSnapshots();
    const auto location = layout.focusLocation().workAreaLocation(*move.window, *move.profile, afterwards);
    // Without a location there is nothing to point at, so neither the launch destination nor the
    // highlight is published; the move itself stands.
    if (!location) return;
    const auto focusServices = layout.focusModelServices();
    // The two publishers are optional and independent: if one is not set, the other still gets the
    // destination.
    if (focusServices.publishActiveWorkAreaLaunchDestination) {
        focusServices.publishActiveWorkAreaLaunchDestination(*move.profile, location->workAreaID, move.window);
    }
    if (focusServices.presentation) {
        focusServices.presentation->publishObservedFocusPresentation(move.window, *location, afterwards, *move.profile, transactionID,
                                                                     FocusPresentationKind::workAreaFocus, {});
    }
}

}  // namespace corvane
