/*
 * Drives a preflight focus plan from a closing window to its successor, with the plan's phase as
 * the shared guard. Within this code a plan goes from armed to claimed when the window closes, to
 * executing when one caller takes it, and to verified when a commit confirms the focus; execution
 * can be handed back to claimed until a transition is bound. A transition must be bound before the
 * commit, which matches against it. The remaining queries let observers ask whether an activation
 * belongs to such a plan, a reservation or a closure transaction.
 */
#include <algorithm>
#include <cmath>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

using Phase = WindowClosureFocusProgress::Phase;

// Verified counts as under way so that a plan can commit again, and still own its successor's
// activation, after its first verification.
bool isUnderWay(Phase phase) { return phase == Phase::executing || phase == Phase::verified; }

}  // namespace

// The phase test and the change happen under one lock hold, so of two callers racing for the same
// claimed plan only one gets true and goes on to move focus.
bool WindowClosureFocusCoordinator::claimPreflightFocusExecution(const Uuid& planID) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        PreflightFocusPlan* const plan = livePlan(planID, now, state);
        if (!plan || plan->focusProgress.phase != Phase::claimed) return false;
        plan->focusProgress.phase = Phase::executing;
        return true;
    });
}

bool WindowClosureFocusCoordinator::claimPreflightFocusAtClose(const Uuid& planID) {
    const double now = clock_->uptime();
    // Sampled before the lock is taken, so the lock is not held while the input state is read.
    const std::optional<UserInputMark> userInput = currentUserInput();
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        PreflightFocusPlan* const found = livePlan(planID, now, state);
        if (!found) return false;
        PreflightFocusPlan& plan = *found;
        // Only the plain case is claimed here: the plan is still armed, rests on the window being
        // currently focused, and no fallback has been accounted for. A plan with any fallback
        // accounting is left as it is.
        if (plan.focusProgress.phase != Phase::armed || !std::holds_alternative<WindowClosureFocusAuthorizationBasis::CurrentlyFocused>(plan.authorizationBasis.value) ||
            !std::holds_alternative<WindowClosureFallbackAccounting::None>(plan.fallbackAccounting.value)) {
            return false;
        }
        if (!userHasNotActedSinceClose(plan, userInput, state)) return false;
        plan.focusProgress.phase = Phase::claimed;
        return true;
    });
}

// Hands an execution back so that it can be claimed again. This is possible only while no
// transition is bound; after that the plan stays with the transition. User input is checked again
// because time has passed since the claim.
bool WindowClosureFocusCoordinator::releasePreflightFocusExecution(const Uuid& planID) {
    const double now = clock_->uptime();
    const std::optional<UserInputMark> userInput = currentUserInput();
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        PreflightFocusPlan* const plan = livePlan(planID, now, state);
        if (!plan || plan->focusProgress.phase != Phase::executing || plan->transitionID) return false;
        if (!userHasNotActedSinceClose(*plan, userInput, state)) return false;
        plan->focusProgress.phase = Phase::claimed;
        return true;
    });
}

// Looks for user input after the close, using the input revision from the reservation and the
// destruction time from the plan.
bool WindowClosureFocusCoordinator::userHasNotActedSinceClose(const PreflightFocusPlan& plan, const std::optional<UserInputMark>& userInput,
                                                             const State& state) const {
    const auto reservation = state.reservationsByIdentity.find(plan.token.destroyedNativeIdentity);
    // The reservation supplies the revision to compare with, so without the plan's own reservation
    // the answer is no. A different reservation for the same window does not count, hence the id
    // check.
    if (reservation == state.reservationsByIdentity.end() || reservation->second.token.id != plan.token.reservationID) return false;
    // When no input mark is available the user is taken not to have acted, so the absence of a
    // mark does not block the plan.
    return !userInput || userHasNotActedSince(reservation->second.token.userInputRevision, plan.token.destructionObservedAtUptime, *userInput);
}

// Binds once: a second call fails even with the same transition, so a bound plan cannot be
// redirected. The phase must already be executing or verified, so claimPreflightFocusExecution
// comes first.
bool WindowClosureFocusCoordinator::bindPreflightFocusTransition(const Uuid& planID, FocusTransitionID transitionID) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        PreflightFocusPlan* const plan = livePlan(planID, now, state);
        if (!plan || !isUnderWay(plan->focusProgress.phase) || plan->transitionID) return false;
        plan->transitionID = transitionID;
        return true;
    });
}

// Copies out a snapshot, so the caller can work without the lock and without pointers into the
// plan table. The plan may move on as soon as the call returns.
std::optional<WindowClosurePreflightExecutionState> WindowClosureFocusCoordinator::preflightExecutionState(const Uuid& planID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<WindowClosurePreflightExecutionState> {
        const PreflightFocusPlan* const found = livePlan(planID, now, state);
        if (!found) return std::nullopt;
        const PreflightFocusPlan& plan = *found;
        // All four successor fields must be present, since they are dereferenced just below. A
        // live plan that has no complete successor yet gives the same empty answer as a missing
        // plan.
        if (!plan.successorTrackingID || !plan.successorNativeIdentity || !plan.successorPID || !plan.readiness) return std::nullopt;
        WindowClosurePreflightExecutionState execution{.token = plan.token,
                                                       .currentProfileRevision = plan.currentProfileRevision,
                                                       .authorizationBasis = plan.authorizationBasis,
                                                       .fallbackAccounting = plan.fallbackAccounting,
                                                       .successorTrackingID = *plan.successorTrackingID,
                                                       .successorNativeIdentity = *plan.successorNativeIdentity,
                                                       .successorPID = *plan.successorPID,
                                                       .readiness = *plan.readiness,
                                                       .transitionID = plan.transitionID,
                                                       .correctionClaimed = plan.focusProgress.phase != Phase::armed,
                                                       .correctiveFocusAttempts = plan.focusProgress.correctiveAttempts,
                                                       .provisionalFocusVerified = plan.focusProgress.phase == Phase::verified};
        // The accounted fallback as the displacement stands now, not as the
        // accounting remembered it.
        std::optional<Uuid> displacementID;
        const auto& accounting = plan.fallbackAccounting.value;
        // The first two kinds of accounting only name a displacement, which is looked up below;
        // the third carries the fallback window and its time itself. Any other kind leaves the
        // fallback fields unset.
        if (const auto* ordinary = std::get_if<WindowClosureFallbackAccounting::ReconciledOrdinarily>(&accounting)) {
            displacementID = ordinary->displacementID;
        } else if (const auto* reserved = std::get_if<WindowClosureFallbackAccounting::WithheldByReservation>(&accounting)) {
            displacementID = reserved->displacementID;
        } else if (const auto* withheld = std::get_if<WindowClosureFallbackAccounting::WithheldByPreflightPlan>(&accounting)) {
            execution.fallbackNativeIdentity = withheld->fallbackNativeIdentity;
            execution.fallbackObservedAtUptime = withheld->observedAtUptime;
        }
        if (displacementID) {
            const auto d = state.displacementsByTrackingID.find(plan.token.destroyedTrackingID);
            // The table is keyed by tracking id, so the displacement id is compared as well. If
            // the entry was replaced, or no longer names a fallback, the snapshot reports none
            // rather than an unrelated one.
            if (d != state.displacementsByTrackingID.end() && d->second.id == *displacementID && d->second.fallbackNativeIdentity) {
                execution.fallbackNativeIdentity = d->second.fallbackNativeIdentity;
                execution.fallbackObservedAtUptime = d->second.observedAtUptime;
            }
        }
        return execution;
    });
}

// Takes the focus reported after a verified commit into the accepted state. Every check comes
// before the first write, so a refusal leaves the baseline, clear entries and epoch untouched and
// the caller has only the model to roll back.
std::optional<WorkspaceProfileRevision> WindowClosureFocusCoordinator::acceptVerifiedBaseline(const WindowClosureVerifiedCommitOperation& commit,
                                                                                             const std::string& profileID, State& state) {
    if (!commit.postCommitBaselineProvider || !commit.sourceProfileRevision) return std::nullopt;
    std::optional<WindowClosureFocusBaselineSnapshot> baseline = commit.postCommitBaselineProvider();
    if (!baseline || baseline->profileID != profileID || baseline->focusedNativeIdentity != commit.expectedFocusedNativeIdentity) return std::nullopt;
    const WorkspaceProfileRevision& source = *commit.sourceProfileRevision;
    const WorkspaceProfileRevision reported = baseline->profileRevision;
    // The commit may leave the revision alone or advance it by one step within the same
    // incarnation. From sequence 4, both 4 and 5 are accepted, while 3, 6 or a 5 from another
    // incarnation is refused.
    const bool follows = reported == source || (reported.incarnation == source.incarnation && reported.sequence == source.sequence + 1);
    if (!follows) return std::nullopt;
    state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
    state.focusBaseline = std::move(baseline);
    // Advances on every accepted baseline, even when the same window was already recorded as
    // focused.
    state.focusEpoch += 1;
    return reported;
}

// Confirms that focus arrived and records it in the plan. A stale result means the plan or its
// authority no longer matched and the operation was not run; a failed result means the operation
// or its reported baseline was not accepted.
WindowClosureVerifiedCommitResult WindowClosureFocusCoordinator::commitPreflightFocusIfCurrent(const Uuid& planID, FocusTransitionID transitionID,
                                                                                               std::uint64_t operationGeneration,
                                                                                               ClosureSuccessorReadinessProof readiness,
                                                                                               std::optional<double> now,
                                                                                               const WindowClosureVerifiedCommitOperation& commit) {
    const double at = now.value_or(clock_->uptime());
    // Filled in under the lock but scheduled after it is released. It stays empty on every path
    // that does not commit.
    std::function<void()> claimWake;
    const WindowClosureVerifiedCommitResult result = state_.withLock([&](State& state) {
        if (state.isShuttingDown) return WindowClosureVerifiedCommitResult::stale();
        const auto found = state.preflightPlansByID.find(planID);
        if (found == state.preflightPlansByID.end() || found->second.terminalSignaled) return WindowClosureVerifiedCommitResult::stale();
        PreflightFocusPlan& plan = found->second;
        // Compares the supplied time, not a fresh clock reading, with an exclusive deadline. A
        // plan with no bound transition cannot match, because an empty optional never equals a
        // transition id.
        if (!isUnderWay(plan.focusProgress.phase) || plan.transitionID != transitionID || plan.token.operationGeneration != operationGeneration ||
            plan.token.knownIntentRevision != state.knownIntentRevision || !(at < plan.token.deadlineUptime)) {
            return WindowClosureVerifiedCommitResult::stale();
        }
        if (commit.validation && !commit.validation()) return WindowClosureVerifiedCommitResult::stale();
        // The revision matters only when the commit names an expected focused window, as only then
        // is a baseline accepted. It must start from the plan's current revision, or the result
        // would build on a model the plan has not seen.
        if (commit.expectedFocusedNativeIdentity && commit.sourceProfileRevision != plan.currentProfileRevision) {
            return WindowClosureVerifiedCommitResult::stale();
        }
        if (commit.operation) {
            // Returned before any field of the plan or the accepted focus has changed.
            if (const auto failure = commit.operation()) return WindowClosureVerifiedCommitResult::failed(*failure);
        }
        if (commit.expectedFocusedNativeIdentity) {
            const auto accepted = acceptVerifiedBaseline(commit, plan.token.profileID, state);
            if (!accepted) {
                if (commit.rollbackOperation) commit.rollbackOperation();
                return WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::canonicalOwnershipChanged);
            }
            // Later commits are measured against this value: after a commit from sequence 4 is
            // accepted at 5, the next one that names a focused window must give 5 as its source.
            plan.currentProfileRevision = *accepted;
        }
        plan.readiness = readiness;
        plan.initialFocusEstablished = true;
        // A repeated commit keeps the first verification time. The finiteness test matters for
        // negative infinity, which passes the deadline comparison above; the plan then stays
        // executing instead of storing an unusable time.
        if (plan.focusProgress.phase == Phase::executing && std::isfinite(at)) {
            plan.focusProgress.phase = Phase::verified;
            plan.focusProgress.verifiedAtUptime = at;
        }
        const auto entry = state.reservationsByIdentity.find(plan.token.destroyedNativeIdentity);
        // The wake is copied out only while the reservation is still the one this plan was made
        // for, so a later reservation of the same window is not woken by an older plan.
        if (entry != state.reservationsByIdentity.end() && entry->second.token.id == plan.token.reservationID) claimWake = entry->second.claimReevaluation;
        return WindowClosureVerifiedCommitResult::committed();
    });
    // Scheduled with no delay instead of being called in place, after the lock is released, so the
    // callback does not run inside this commit's critical section.
    if (claimWake) scheduleChecked(*scheduler_, 0, [claimWake = std::move(claimWake)](WindowClosureFocusCoordinator&) { claimWake(); });
    return result;
}

// Tells whether activating this fallback window is part of a closure transaction's own transition.
// Window, transition, operation generation and intent revision must all agree, and the transaction
// must still hold its lease.
bool WindowClosureFocusCoordinator::ownsFallbackActivation(const NativeWindowIdentity& nativeIdentity, FocusTransitionID transitionID,
                                                          std::uint64_t operationGeneration) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown) return false;
        // Only a transaction withholds a fallback's activation; a plan's
        // displacement is not consulted.
        return std::any_of(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
            const FocusDisplacement& d = each.second;
            if (d.fallbackNativeIdentity != nativeIdentity || d.provenance != FocusDisplacementProvenance::withheldCallback ||
                d.knownIntentRevision != state.knownIntentRevision || !d.owner || d.owner->kind != FocusDisplacementOwner::Kind::closureTransaction) {
                return false;
            }
            // The displacement keeps only its owner's id, so the transaction is looked up anew; if
            // it is gone, the displacement gives no ownership.
            const auto record = state.transactionsByID.find(d.owner->id);
            if (record == state.transactionsByID.end()) return false;
            const TransactionRecord& transaction = record->second;
            return !transaction.terminalSignaled && transaction.focusTransitionID == transitionID &&
                   transaction.lease.operationGeneration == operationGeneration && transaction.lease.knownIntentRevision == state.knownIntentRevision &&
                   now <= transaction.lease.deadlineUptime && leaseIsHeld(transaction.lease, state);
        });
    });
}

// Works per process, not per window: an activation belongs to the closure work if its process and
// transition match a live plan, an unexpired reservation or an open transaction. The sources are
// tried in that order and the first match is enough.
bool WindowClosureFocusCoordinator::ownsFocusActivation(const ProcessInstanceIdentity& processIdentity, FocusTransitionID transitionID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        for (const auto& [id, plan] : state.preflightPlansByID) {
            if (planIsLive(plan, now, state) && isUnderWay(plan.focusProgress.phase) && plan.transitionID == transitionID &&
                plan.successorNativeIdentity && plan.successorNativeIdentity->process == processIdentity) {
                return true;
            }
        }
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            // The reservation deadline is exclusive, while the transaction deadline below is
            // inclusive. At exactly 12.0 with both deadlines at 12.0, the reservation no longer
            // matches but the transaction still can.
            if (now < entry.token.deadlineUptime && entry.token.knownIntentRevision == state.knownIntentRevision &&
                entry.collateralFocusProcessIdentity == processIdentity && entry.collateralFocusTransitionID == transitionID) {
                return true;
            }
        }
        return std::any_of(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
            const TransactionRecord& record = each.second;
            // A transaction can own an activation through its successor's process or through a
            // recorded collateral process; either one is enough, but the transition, deadline,
            // intent and lease conditions apply to both.
            const bool successorProcess = record.successorNativeIdentity && record.successorNativeIdentity->process == processIdentity;
            return (successorProcess || record.collateralFocusProcessIdentity == processIdentity) && !record.terminalSignaled &&
                   record.focusTransitionID == transitionID && now <= record.lease.deadlineUptime &&
                   record.lease.knownIntentRevision == state.knownIntentRevision && leaseIsHeld(record.lease, state);
        });
    });
}

}  // namespace corvane
