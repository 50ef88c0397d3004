/*
 * Moves accepted focus in a DesktopProfile's model along two routes. Observed and terminal focus
 * go through recordVerifiedFocus, which answers with an outcome; the closure's empty WorkArea and
 * the focus clear instead pair a mutation token with a validation, an operation and a rollback and
 * hand them to commitClosureSensitive. That second route reads the revision and generation before
 * it changes anything, so a profile whose revision has moved since then fails validation.
 * Presentation follows a successful commit, and the two window-closure paths present nothing
 * themselves.
 */
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"

#include "CorvaneCore/focus/FocusCommitRollback.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/OwnedFocusMutationToken.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/layout/WorkspaceClosureSensitiveCommitOperation.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/VerifiedFocusCommitOutcome.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// The focus commits of particular writers: an observed outside focus
// change (traced, presented and told to the user), the window-closure
// work's selected empty WorkArea and terminal focus, and the clearing of
// accepted focus.

namespace corvane {

// Returns the sentence for the user on success, and nullopt when the commit threw or the
// observation was rejected. In both nullopt cases nothing is traced or presented and
// onPresentationCompletion is not called from here, so a caller must check the result before
// waiting for that callback.
std::optional<std::string> LayoutManagerFocusCommits::recordObservedExternalFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                                                  const std::shared_ptr<DesktopProfile>& profile, bool updateSelection,
                                                                                  bool recordsActivation, const FocusMutationOwnerKind& ownerKind,
                                                                                  const std::optional<Snapshots>& presentationSnapshots,
                                                                                  std::function<void(const FocusPresentationOutcome&, bool)> onPresentationCompletion,
                                                                                  FocusTransitionID transactionID) {
    const auto layer = profile->activeLayer();
    // Read before the commit, because recording the focus can move these very values and the
    // comparison could then match merely because of it. All four parts must agree: with WorkArea 3
    // selected and focused and the same tracking ID, a focused index of 0 against an observed
    // index of 1 still gives "Observed".
    const bool alreadyShown = layer->selectedWorkAreaID() == location.workAreaID && layer->focusedWorkAreaID() == location.workAreaID &&
                              profile->focusedWindowTrackingID() == window->trackingID() &&
                              layer->runtimeWindowRegistry()->focusedIndex(location.workAreaID) == location.index;
    const std::string firstWord = alreadyShown ? "Verified" : "Observed";

    model_.modelFocusTransitions().updateFocusTransitionTarget(transactionID, *window);
    // Starting at rejected makes a lease that does not run the lambda count as a failure. The
    // lambda writes outcome by reference, so it has to finish before withFocusTransitionLease
    // returns.
    auto outcome = VerifiedFocusCommitOutcome::exactObservationRejected;
    try {
        model_.modelFocusTransitions().withFocusTransitionLease(transactionID, FocusTransitionOwnerMode::ordinaryObservation(), {profile->nativeSpaceID()},
                                 [&] { outcome = recordVerifiedFocus(window, location, profile, updateSelection, recordsActivation, ownerKind, std::nullopt); });
    } catch (...) {
        // An interruption has to travel on to the caller. Other exceptions end as nullopt, the
        // same answer as a rejected observation.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
    if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) return std::nullopt;

    collaborators_.log.trace("model.focus.committed", TraceTransactionID(transactionID.traceText()),
                             {{"activationRecency", recordsActivation ? "recorded" : "preserved-involuntary-fallback"},
                              {"cause", "observed-external-focus"},
                              {"trackingID", window->trackingID().uuidString()},
                              {"workArea", std::to_string(location.workAreaID)}},
                             collaborators_.log.desktop());
    // Published after the lease: nothing is presented inside the coordinator.
    if (const auto presentation = model_.focusPresentationPublisher()) {
        // The callback is moved into the publisher. With no publisher it is dropped uncalled,
        // while the method still returns its sentence.
        presentation->publishObservedFocusPresentation(window, location, presentationSnapshots, *profile, transactionID, FocusPresentationKind::workAreaFocus,
                                                       std::move(onPresentationCompletion));
    }
    return firstWord + " external focus in Desktop " + std::to_string(profile->id()) + ", WorkArea " + std::to_string(location.workAreaID) + ": " +
           collaborators_.accessibility.shownDisplayName(*window) + ".";
}

// Records a selection resting on an empty WorkArea while focus is either held by observedWindow or
// cleared. The wanted state is built on the live profile, copied with snapshot and undone, and
// that copy is what gets committed under the token. For example, a window observed in WorkArea 2
// with selectedWorkAreaID 5 gives focus stored for WorkArea 2, the selection on 5 and 5 marked
// empty.
bool LayoutManagerFocusCommits::recordClosureOwnedSelectedEmptyState(const std::shared_ptr<ManagedWindow>& observedWindow,
                                                                     const std::optional<FocusedWindowLocation>& observedLocation, std::int64_t selectedWorkAreaID,
                                                                     const std::shared_ptr<DesktopProfile>& profile, const Uuid& transactionID) {
    // Window and location come as a pair: both present keeps focus on that window, both absent
    // clears it, and one without the other is refused.
    if (static_cast<bool>(observedWindow) != observedLocation.has_value()) return false;
    const auto identity = observedWindow ? observedWindow->nativeWindowIdentity() : std::nullopt;
    // A present window needs a native identity because the token is issued for it; an absent
    // identity is reserved for the cleared case.
    if (observedWindow && !identity) return false;

    const WorkspaceProfileRevision revision = profile->revision();
    const std::uint64_t generation = collaborators_.operations.currentGeneration();
    // Taken before staging, so it describes the profile as it stood and not the trial state built
    // below.
    const auto evidence = focusCommitVisibleTarget(*profile);
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto rollback = store.capture(*profile, {});
    // Serves twice, to undo the staging and as the commit's rollback. It borrows rollback,
    // revision and profile by reference, so it must not outlive this call.
    const auto putBack = [&] { restoreFocusRollback(*collaborators_.runtime->components().workspaceStateStore, rollback, revision, *profile); };

    // Neither branch publishes a revision, since validation later demands the one read at the
    // start. The selection is left alone here and set separately, as selectedWorkAreaID may differ
    // from the observed window's WorkArea.
    const bool staged = observedWindow ? store.commitFocus(*observedWindow, observedLocation->workAreaID, profile, false, true, false)
                                       : store.commitAcceptedFocusClear(profile, false);
    if (!staged) return false;
    profile->activeLayer()->setSelectedWorkAreaID(selectedWorkAreaID);
    profile->activeLayer()->setRestorationState(WorkAreaRestorationState::empty, selectedWorkAreaID);
    const auto prepared = store.snapshot(*profile);
    // The order matters on both sides: undoing before the snapshot would leave prepared with the
    // old state, and undoing after the token request would leave the trial state behind when the
    // token is refused.
    putBack();

    const auto ownerKind = FocusMutationOwnerKind::closureTransaction(transactionID);
    const auto token = issueFocusMutationToken(ownerKind, *profile, revision, generation, identity,
                                               observedWindow ? std::optional(observedWindow->trackingID()) : std::nullopt, std::nullopt);
    if (!token) return false;
    const WorkspaceClosureSensitiveCommitOperation commit{
        .validation = [&] { return profile->revision() == revision; },
        .operation = [&] { return commitPreparedFocus(model_.focusBaselines(), *collaborators_.runtime->components().workspaceStateStore, prepared, profile, observedWindow, evidence); },
        .rollbackOperation = putBack,
    };
    return commitClosureSensitive(*token, std::nullopt, commit);
}

// Counts each outcome other than exactObservationRejected as success. The focus check is passed as
// a callable, so it can be read at the moment of the decision instead of being a value that has
// already aged.
bool LayoutManagerFocusCommits::recordTerminalReconciledFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                              const std::shared_ptr<DesktopProfile>& profile, const WindowClosureTerminalReconciliationToken& token) {
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return false;
    // The window must hold the exact current focus while the arbiter decides.
    const auto holdsExactFocus = [this, &window, &identity] {
        try {
            const auto focused = collaborators_.accessibility.focusedWindow();
            // The identity held here is present, so a focused window without one compares unequal
            // and counts as a mismatch.
            if (!focused || focused->nativeWindowIdentity() != identity) return false;
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            return false;
        }
        const auto& frontmost = collaborators_.accessibility.frontmostApplicationProvider();
        const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
        // Keyboard focus alone is not enough; the window's process must also be frontmost. A
        // missing provider or an unknown PID fails the check.
        return frontmostPID && *frontmostPID == window->pid();
    };
    // Both flags are false, so reconciling after a closure moves neither the selection nor the
    // activation recency.
    const auto outcome = recordVerifiedFocus(window, location, profile, false, false, FocusMutationOwnerKind::terminalReconciliation(token), std::nullopt,
                                             holdsExactFocus);
    return outcome != VerifiedFocusCommitOutcome::exactObservationRejected;
}

// Returns the generation the clear was committed under, so that its publication can carry the same
// number. A refused token and a failed commit both give nullopt.
std::optional<std::uint64_t> LayoutManagerFocusCommits::commitAcceptedFocusClearIfAuthorized(const std::shared_ptr<DesktopProfile>& profile,
                                                                                             const FocusMutationOwnerKind& ownerKind,
                                                                                             const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability) {
    const WorkspaceProfileRevision revision = profile->revision();
    const std::uint64_t generation = focusMutationGeneration(ownerKind);
    const auto token = issueFocusMutationToken(ownerKind, *profile, revision, generation, std::nullopt, std::nullopt, explicitCapability);
    if (!token) return std::nullopt;
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto rollback = store.capture(*profile, {});
    // Nothing is staged beforehand: the store changes the profile inside operation and publishes a
    // revision, so validation has to run first, while the starting revision still holds. Braced
    // initialisation evaluates left to right, which means profile->revision() is read after the
    // clear and reports the resulting revision.
    const WorkspaceClosureSensitiveCommitOperation commit{
        .validation = [&] { return profile->revision() == revision && focusMutationGenerationIsCurrent(ownerKind, generation); },
        .operation = [&]() -> WorkspaceClosureSensitiveCommitResult { return {store.commitAcceptedFocusClear(profile, true), std::nullopt, profile->revision()}; },
        .rollbackOperation = [&] { restoreFocusRollback(*collaborators_.runtime->components().workspaceStateStore, rollback, revision, *profile); },
    };
    if (!commitClosureSensitive(*token, explicitCapability, commit)) return std::nullopt;
    return generation;
}

void LayoutManagerFocusCommits::publishAcceptedFocusClear(const DesktopProfile& profile, std::uint64_t operationGeneration) {
    if (const auto presentation = model_.focusPresentationPublisher()) presentation->publishAcceptedFocusClearPresentation(profile, operationGeneration);
}

// True means the clear was committed, even when no publisher exists to show it.
bool LayoutManagerFocusCommits::clearAcceptedFocusIfAuthorized(const std::shared_ptr<DesktopProfile>& profile, const FocusMutationOwnerKind& ownerKind,
                                                               const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability) {
    const auto generation = commitAcceptedFocusClearIfAuthorized(profile, ownerKind, explicitCapability);
    // Presented only once the clear is committed.
    if (!generation) return false;
    publishAcceptedFocusClear(*profile, *generation);
    return true;
}

}  // namespace corvane
