// Focusing a WorkArea: one model transaction around one focus execution.
// The memento is taken first; the WorkArea's front window is chosen, put
// into its WorkArea frame and focused; only the verified focus is
// committed, through the closure coordinator's arbitration. Any failure puts
// the memento back and, unless a newer transition or Space change took
// over, rolls the frame back and lets the model follow the focus the
// system shows. A WorkArea showing no window is only selected.

#include <algorithm>
#include <variant>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// May name a window that is not visible now, so focusActive checks it against the visible
// positions before using it.
int focusActiveStoredIndex(const WorkArea& workArea, std::int64_t workAreaID) {
    const auto registry = workArea.registry();
    return registry ? registry->focusedIndex(workAreaID) : workArea.focusedIndex();
}

void focusActiveSetIndex(const WorkArea& workArea, std::int64_t workAreaID, int index) {
    // A detached WorkArea has no stored index to move; its own is read again.
    if (const auto registry = workArea.registry()) registry->setFocusedIndex(index, workAreaID);
}

// True only for a closure authority that does not yet hold a WindowClosureLease. Owners of any
// other kind give false and may commit.
bool focusActiveIsClosurePreflight(const FocusTransitionOwnerMode& owner) {
    const auto* closure = std::get_if<WindowClosureFocusEffectAuthority>(&owner.value);
    return closure && !std::holds_alternative<WindowClosureLease>(closure->value);
}

// Asked after a failed focus only: a window the window server no longer
// knows failed because it closed, not because the focus was refused.
bool focusTargetIsGone(const ManagedWindow& target, WorkspaceFocusExecutionModel& model) {
    // A failed liveness query must not hide the focus error being handled. It counts as "not
    // gone", so the normal rollback runs, while a runtime interruption is passed on.
    try {
        return model.liveness(target) == WindowLiveness::invalid;
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
}

}  // namespace

// Shared entry step of focusActive and cycleFocus. The lease is checked before the active layer is
// read, and an unknown ID throws instead of returning null, so callers can use the result
// directly.
std::shared_ptr<WorkArea> WorkspaceFocusExecutor::leasedActiveWorkArea(std::int64_t workAreaID, const DesktopProfile& profile,
                                                                       FocusTransitionID transactionID, WorkspaceFocusExecutionModel& model) {
    model.validateActiveSpaceLease(profile, transactionID);
    const auto& workAreas = profile.activeLayer()->workAreas();
    const auto found = workAreas.find(workAreaID);
    if (found == workAreas.end()) throw WindowError::unknownWorkArea(workAreaID);
    return found->second;
}

// Focuses the stored front window if it is visible, else a visible substitute. A WorkArea with no
// visible window takes the separate path of selectEmptyWorkArea. After the memento is taken, the
// called helpers restore it on their own failures, so the try block covers just the preparation.
WorkAreaFocusResult WorkspaceFocusExecutor::focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                        FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                        const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const {
    const std::shared_ptr<WorkArea> workArea = leasedActiveWorkArea(workAreaID, *profile, transactionID, model);

    // Taken before the wrappers are refreshed and the tracked windows reconciled, since both work
    // on the live model.
    const WorkspaceFocusExecutionSnapshot memento = model.captureFocusExecutionSnapshot(*profile);
    const auto restoreMemento = [&] { model.restoreFocusExecutionSnapshot(memento, *profile); };
    // This one set is passed on through placing and commit, so those steps judge the WorkArea by
    // the same picture; executeFocus reads newer ones for its own verification.
    const Snapshots snapshots = model.currentSnapshots();
    std::vector<int> visible;
    try {
        // Both calls come before the visible positions are read, so that these refer to the stack
        // as reconciled.
        model.refreshCanonicalRuntimeWrappers(profile, snapshots, transactionID);
        model.reconcileTrackedWindows(profile, snapshots);
        visible = model.currentDesktopWindowIndices(*workArea, *profile, snapshots);
    } catch (...) {
        restoreMemento();
        throw;
    }
    // Has to return before the selection of an index below, because visible.front() on an empty
    // list is undefined.
    if (visible.empty()) return selectEmptyWorkArea(workAreaID, *workArea, profile, memento, snapshots, transactionID, owner, model);

    int index = focusActiveStoredIndex(*workArea, workAreaID);
    // Keeps the stored index when its window is visible. With stored index 3 and visible {0, 2},
    // the WorkArea's preferred position is taken, or 0 if it names none.
    if (std::find(visible.begin(), visible.end(), index) == visible.end()) {
        index = workArea->preferredFocusIndex(visible).value_or(visible.front());
        // Staged only: the memento holds the earlier state, and a failure in the steps below puts
        // it back.
        focusActiveSetIndex(*workArea, workAreaID, index);
    }
    const auto stack = workArea->windows();
    // Uses at(), so an index beyond the stack throws instead of reading past its end.
    const std::shared_ptr<ManagedWindow> target = stack.at(static_cast<std::size_t>(index));
    model.updateFocusTransitionTarget(transactionID, *target);
    // Must come before placeAndFocusWindow, which may write a new frame. Captured later, the
    // rollback would restore the very frame it is meant to undo.
    const CapturedWindowFrames frames = model.captureFrames({target});

    placeAndFocusWindow(target, *workArea, profile, memento, frames, snapshots,
                        {.context = "focus active WorkArea " + std::to_string(workAreaID),
                         .restoration = restoration,
                         .presentationKind = FocusPresentationKind::workAreaFocus,
                         .rollback = {.frames = "WorkArea focus rollback", .reconciliation = "focus-active"}},
                        transactionID, owner, model);
    // Reached only after a verified focus. The WorkArea reported in the trace is the one found at
    // commit, not the requested ID.
    const FocusedWindowLocation location =
        commitWindowFocus(target, profile, memento, snapshots, FocusPresentationKind::workAreaFocus, transactionID, owner, model).location;
    const AppLog& log = model.log();
    log.trace("model.focus.committed", transactionID.rawValue,
              {{"cause", restoration == WindowFocusRestoration::desktopVisit ? "saved-desktop-front" : "work-area-focus"},
               {"trackingID", target->trackingID().uuidString()},
               {"workArea", std::to_string(location.workAreaID)}},
              log.desktop());
    return {WorkAreaFocusOutcome::windowFocused,
            "Focused Desktop " + std::to_string(profile->id()) + ", WorkArea " + std::to_string(workAreaID) + ": " + shownName(*target) + ".", target};
}

// Changes the selection without focusing a window. It goes through the same staging and commit as
// a focus, so an overtaken transition cannot leave its selection behind.
WorkAreaFocusResult WorkspaceFocusExecutor::selectEmptyWorkArea(std::int64_t workAreaID, const WorkArea& workArea,
                                                                const std::shared_ptr<DesktopProfile>& profile,
                                                                const WorkspaceFocusExecutionSnapshot& memento, const Snapshots& snapshots,
                                                                FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                                WorkspaceFocusExecutionModel& model) const {
    const AppLog& log = model.log();
    // Tracked windows that are not visible are worth a trace: the summary records why each was
    // left out, which a plainly empty WorkArea does not need.
    if (!workArea.windows().empty()) {
        log.trace("focus.active.empty-with-tracked-windows", transactionID.rawValue,
                  {{"windows", model.currentDesktopExclusionSummary(workArea, *profile, snapshots)}, {"workArea", std::to_string(workAreaID)}},
                  log.desktop());
    }
    try {
        // The Space may have changed since focusActive checked it, and the selection must not be
        // staged on a Desktop that is no longer shown.
        model.validateActiveSpaceLease(*profile, transactionID);
    } catch (...) {
        model.restoreFocusExecutionSnapshot(memento, *profile);
        throw;
    }
    // Sets the selection in the live layer ahead of the commit, so a refused commit has to restore
    // the memento to take it back.
    profile->activeLayer()->setSelectedWorkAreaID(workAreaID);
    if (!model.commitStagedFocusSelection(profile, memento, owner, transactionID)) {
        model.restoreFocusExecutionSnapshot(memento, *profile);
        throw DesktopProfileError::focusTransitionSuperseded();
    }
    // Follows the accepted commit, so a refused selection is not shown.
    model.publishStructuralPresentation(*profile, snapshots, transactionID);
    return {WorkAreaFocusOutcome::emptyWorkAreaSelected,
            "Selected Desktop " + std::to_string(profile->id()) + ", empty WorkArea " + std::to_string(workAreaID) + ".", nullptr};
}

// Common middle part of focusing a WorkArea and cycling its stack. It returns only after a
// verified focus; both branches of the handler end in an exception, so callers need no undo of
// their own for this step.
void WorkspaceFocusExecutor::placeAndFocusWindow(const std::shared_ptr<ManagedWindow>& target, const WorkArea& workArea,
                                                 const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& memento,
                                                 const CapturedWindowFrames& frames, const Snapshots& snapshots, const WindowInWorkAreaFocus& focus,
                                                 FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                 WorkspaceFocusExecutionModel& model) const {
    try {
        model.validateActiveSpaceLease(*profile, transactionID);
        // The frame is set before the focus, so that the window comes forward in its place. A
        // failure here is rolled back like a failed focus.
        placeTargetFrame(target, workArea, profile, transactionID, owner, model);
        FocusRequest request{.snapshots = snapshots,
                             .context = focus.context,
                             .restoration = focus.restoration,
                             .presentationKind = focus.presentationKind,
                             // The highlight follows the accepted commit, never an uncommitted focus.
                             .publishesPresentation = false,
                             .requiresActionableTarget = true,
                             .forcesFocusEffect = false,
                             .allowsCorrectionEffect = true,
                             .executeEffect = {}};
        executeFocus(target, profile, request, transactionID, owner, model);
        // Executing the focus can wait a long time. Without this last check a focus gained just
        // before a Space change would be committed to the old Desktop.
        model.validateActiveSpaceLease(*profile, transactionID);
    } catch (...) {
        // Held before the liveness query so that the rollback passes on the original failure.
        const std::exception_ptr error = std::current_exception();
        // Does not return when the target is gone, which keeps the rollback from writing a frame
        // to a closed window.
        if (focusTargetIsGone(*target, model)) abandonFocusOfClosedTarget(*target, profile, memento, transactionID, model);
        rollBackWorkAreaFocus(error, profile, memento, frames, transactionID, owner, model, focus.rollback);
    }
}

// Turns the verified focus into the stored one, or puts the memento back and throws. Callers pass
// the memento taken at their start, so a rejection undoes the whole transaction and not just this
// step.
WorkspaceFocusExecutor::CommittedWindowFocus WorkspaceFocusExecutor::commitWindowFocus(const std::shared_ptr<ManagedWindow>& target,
                                                                                       const std::shared_ptr<DesktopProfile>& profile,
                                                                                       const WorkspaceFocusExecutionSnapshot& memento,
                                                                                       const Snapshots& snapshots, FocusPresentationKind presentationKind,
                                                                                       FocusTransitionID transactionID,
                                                                                       const FocusTransitionOwnerMode& owner,
                                                                                       WorkspaceFocusExecutionModel& model) const {
    // Empty when the window belongs to no WorkArea under these snapshots. Such a focus is rejected
    // below, as is one of a window without a native identity.
    const auto location = model.workAreaLocation(*target, *profile, snapshots);
    // A closure preflight plans focus but never commits it.
    const VerifiedFocusCommitOutcome outcome = location && target->nativeWindowIdentity() && !focusActiveIsClosurePreflight(owner)
                                                   ? model.commitStagedVerifiedFocus(target, *location, profile, memento, owner, transactionID)
                                                   : VerifiedFocusCommitOutcome::exactObservationRejected;
    // Covers a rejection by the model and the cases that never asked it. All of them look like an
    // overtaken transition to the caller.
    if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) {
        model.restoreFocusExecutionSnapshot(memento, *profile);
        throw DesktopProfileError::focusTransitionSuperseded();
    }
    // The location can be read here without a test: a missing one gives the rejected outcome and
    // has already thrown.
    model.publishObservedFocusPresentation(target, *location, snapshots, *profile, transactionID, presentationKind);
    return {*location, outcome};
}

// Gives the target the WorkArea's frame, but lets the focus go on if the window is known to refuse
// it. Only errors the model does not record as a frame rejection stop the focus.
void WorkspaceFocusExecutor::placeTargetFrame(const std::shared_ptr<ManagedWindow>& target, const WorkArea& workArea,
                                              const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                              const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const {
    const Rect frame = model.workAreaFrame(workArea, *profile);
    // A window that keeps its own confirmed frame for this WorkArea is left there.
    if (model.hasConfirmedAutomaticFrameConstraint(*target, frame)) return;
    try {
        // The model receives a wrapper for its frame write, so the lease is held around the write
        // itself and not around the preparation.
        model.applyActiveWindowOnly(workArea, target, *profile, transactionID, [&](const std::function<void()>& write) {
            model.withFocusTransitionLease(transactionID, owner, {profile->nativeSpaceID()}, write);
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Tells two kinds of failure apart: a recorded rejection means the window will not take
        // this frame, while anything else, such as a lost lease, goes on to the caller's rollback.
        if (!model.recordAutomaticFrameRejection(target, error)) throw;
        // Its answer does not matter: the window stays focusable either way.
        static_cast<void>(model.preserveConfirmedFocusConstraint(target, error, *profile, transactionID, owner));
        // Returns before the line that clears rejections, which would otherwise erase the one just
        // recorded.
        return;
    }
    // Reached only when the frame was applied without an error, so an earlier rejection of it no
    // longer holds.
    model.clearAutomaticFrameRejection(*target, frame);
}

// Ends a focus whose window closed on the way. It restores the model but touches no frames and
// follows no observed focus, then reports the transition as superseded instead of as a refused
// focus. It does not return.
void WorkspaceFocusExecutor::abandonFocusOfClosedTarget(const ManagedWindow& target, const std::shared_ptr<DesktopProfile>& profile,
                                                        const WorkspaceFocusExecutionSnapshot& memento, FocusTransitionID transactionID,
                                                        WorkspaceFocusExecutionModel& model) const {
    model.restoreFocusExecutionSnapshot(memento, *profile);
    const AppLog& log = model.log();
    log.trace("focus.target-closed", transactionID.rawValue, {{"trackingID", target.trackingID().uuidString()}}, log.desktop());
    throw DesktopProfileError::focusTransitionSuperseded();
}

// Undoes in three steps: model state, window frames, then agreement with the observed focus. It
// does not return; unless an interruption or a failing step cuts in, the caller gets the error
// that started the rollback.
void WorkspaceFocusExecutor::rollBackWorkAreaFocus(std::exception_ptr error, const std::shared_ptr<DesktopProfile>& profile,
                                                   const WorkspaceFocusExecutionSnapshot& memento, const CapturedWindowFrames& frames,
                                                   FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                   WorkspaceFocusExecutionModel& model, const FocusRollbackContexts& contexts) const {
    // Comes first and without a condition, because the staged model state must go even when the
    // windows now belong to someone else.
    model.restoreFocusExecutionSnapshot(memento, *profile);
    // A newer transition or Space change owns the windows now.
    if (desktopProfileErrorHandsWindowsOver(error)) std::rethrow_exception(error);
    try {
        // Uses compensation instead of the ordinary lease, since the transition being undone has
        // already failed.
        model.withFocusTransitionCompensation(transactionID, owner, {profile->nativeSpaceID()}, [&] {
            // Checked inside the compensation, right before the write. The throw only skips
            // restoreFrames: the handler below absorbs it unless it is an interruption, and the
            // original error still reaches the caller.
            if (!model.focusDestinationMatches(*profile, transactionID)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
            model.restoreFrames(frames, contexts.frames);
        });
    } catch (...) {
        // A refused rollback leaves the frame where the failed focus put it.
        rethrowIfRuntimeInterruption(std::current_exception());
    }
    // Comes after the frame rollback, whether that worked or not, because the failed attempt may
    // already have moved the system's focus away from what the memento says.
    model.reconcileModelWithObservedFocusAfterFailure(profile, transactionID, contexts.reconciliation, owner);
    // Rethrows the stored exception itself, so callers can still tell a superseded transition from
    // an unconfirmed focus.
    std::rethrow_exception(error);
}

}  // namespace corvane
