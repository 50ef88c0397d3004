/*
 * Hands out the lease under which one closure at a time holds a scope, and backs it with a
 * transaction and a watchdog. A lease comes from a direct claim, to be followed by
 * registerTransaction, or from promoting a preflight plan, which brings its transaction along when
 * the plan already has a complete successor. Both paths check revisions, deadlines and
 * displacement ownership before they change anything, then replace the scope's holder and move the
 * displacement to the new transaction. The replaced transaction's callback runs once the state
 * lock is released. releaseLease gives back a lease that has no transaction.
 */
#include <algorithm>
#include <unordered_set>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

using Phase = WindowClosureFocusProgress::Phase;

// How far a reconciled displacement may lie from the destruction and still
// be the closure's fallback: this much after it, or the first-callback
// window before it.
constexpr double kReconciledDisplacementLag = 0.05;
constexpr double kReconciledDisplacementLead = 0.1;

// The windows the reservation's baseline knew, on every Desktop.
std::optional<std::unordered_set<NativeWindowIdentity>> windowsAtClose(const WindowClosurePreflightReservation& reservation) {
    // An absent baseline gives no answer rather than an empty set, so that "not known" cannot be
    // read as "no windows were open".
    if (!reservation.baseline) return std::nullopt;
    return reservation.baseline->knownCanonicalNativeIdentities;
}

// The displacement a claim takes over for the accounting, or an answer that
// the authorisation no longer holds (the outer optional empty).
std::optional<std::optional<Uuid>> claimedDisplacement(const WindowClosureLeaseClaimRequest& request,
                                                       const WindowClosureFocusCoordinator::State& state) {
    // The caller must have checked that the request carries an authorisation, since it is
    // dereferenced here without a test. The state lock must be held too, because the pointer below
    // refers into the displacement map.
    const auto& authorization = *request.authorization;
    const auto* token = std::get_if<WindowClosureDisplacementToken>(&authorization.basis.value);
    const auto stored = state.displacementsByTrackingID.find(request.destroyedTrackingID);
    const WindowClosureFocusCoordinator::FocusDisplacement* d = stored == state.displacementsByTrackingID.end() ? nullptr : &stored->second;
    const auto& accounting = authorization.fallbackAccounting.value;
    // With no fallback to account for, a displacement token would contradict the accounting, so
    // the claim is refused. Without one the answer is a filled outer optional around an empty
    // inner one: the authorisation holds, but there is no displacement to take over.
    if (std::holds_alternative<WindowClosureFallbackAccounting::None>(accounting)) {
        if (token) return std::nullopt;
        return std::optional<Uuid>{};
    }
    if (const auto* ordinary = std::get_if<WindowClosureFallbackAccounting::ReconciledOrdinarily>(&accounting)) {
        // The token, the accounting and the stored displacement must all name the same ID. A
        // displacement stored later under the same closed window has another ID, and the older
        // authorisation must not take it.
        if (!token || token->previousTrackingID != request.destroyedTrackingID || token->id != ordinary->displacementID || !d || d->id != token->id) {
            return std::nullopt;
        }
        // Positive when the displacement was seen before the destruction, negative when after.
        // With the destruction at 10.00, a displacement at 9.95 gives 0.05 and passes, one at
        // 10.03 gives -0.03 and passes, and one at 10.08 gives -0.08 and is refused.
        const double delta = token->destructionObservedAtUptime - d->observedAtUptime;
        // The profile, previous identity and operation generation are compared only where the
        // displacement recorded them; a blank one does not block the claim. The WorkArea and the
        // intent revision must match in every case.
        const bool valid = d->provenance == FocusDisplacementProvenance::reconciledOrdinarily && d->fallbackWasPreexistingCanonical &&
                           authorization.fallbackWasPreexistingCanonical && d->previousWorkAreaID == request.workAreaID &&
                           (d->profileID.empty() || d->profileID == request.profileID) &&
                           (!d->previousNativeIdentity || *d->previousNativeIdentity == request.destroyedNativeIdentity) &&
                           (!d->operationGeneration || *d->operationGeneration == request.operationGeneration) &&
                           d->knownIntentRevision == state.knownIntentRevision && -kReconciledDisplacementLag <= delta &&
                           delta <= kReconciledDisplacementLead;
        if (!valid) return std::nullopt;
        return std::optional<Uuid>{ordinary->displacementID};
    }
    if (const auto* withheld = std::get_if<WindowClosureFallbackAccounting::WithheldByReservation>(&accounting)) {
        // A token is optional in this case, but one that is present must agree with the
        // accounting.
        if (token && (token->previousTrackingID != request.destroyedTrackingID || token->id != withheld->displacementID)) return std::nullopt;
        // Ownership is what stops a second claim: once a claim has moved the displacement to its
        // transaction, the owner is no longer the reservation and this test fails. releaseLease
        // can hand it back.
        const bool valid = request.reservation && request.reservation->id == withheld->reservationID && d && d->id == withheld->displacementID &&
                           d->owner == FocusDisplacementOwner::reservation(withheld->reservationID) &&
                           d->provenance == FocusDisplacementProvenance::withheldCallback;
        if (!valid) return std::nullopt;
        return std::optional<Uuid>{withheld->displacementID};
    }
    // A fallback a plan withheld belongs to that plan: it is promoted, not claimed.
    return std::nullopt;
}

// The plan's accounting is still what the displacement under its closed
// window says, and its own focus change is not half done.
bool planMayBePromoted(const WindowClosureFocusCoordinator::PreflightFocusPlan& plan, const WindowClosurePreflightReservation& reservation,
                       const WindowClosureFocusCoordinator::State& state) {
    // Works on the plan as stored, not on the caller's copy of the token. The checks come in two
    // stages: first whether the displacement still backs the accounting, then whether the plan's
    // focus phase allows a handover.
    const auto& token = plan.token;
    const auto stored = state.displacementsByTrackingID.find(token.destroyedTrackingID);
    const WindowClosureFocusCoordinator::FocusDisplacement* d = stored == state.displacementsByTrackingID.end() ? nullptr : &stored->second;
    // Every accounting that names a fallback needs the plan to be the displacement's current
    // owner. If a transaction or another holder has taken it since, the plan can no longer speak
    // for it.
    const bool ownedByPlan = d && d->owner == FocusDisplacementOwner::preflightPlan(token.id);
    const auto& accounting = plan.fallbackAccounting.value;
    bool backed = false;
    if (const auto* ordinary = std::get_if<WindowClosureFallbackAccounting::ReconciledOrdinarily>(&accounting)) {
        const auto* basis = std::get_if<WindowClosureDisplacementToken>(&plan.authorizationBasis.value);
        backed = basis && basis->id == ordinary->displacementID && ownedByPlan && d->id == ordinary->displacementID &&
                 d->provenance == FocusDisplacementProvenance::reconciledOrdinarily && d->fallbackWasPreexistingCanonical && d->fallbackNativeIdentity;
    } else if (const auto* reserved = std::get_if<WindowClosureFallbackAccounting::WithheldByReservation>(&accounting)) {
        backed = reserved->reservationID == reservation.id && ownedByPlan && d->id == reserved->displacementID &&
                 d->provenance == FocusDisplacementProvenance::withheldCallback && d->fallbackWasPreexistingCanonical && d->fallbackNativeIdentity;
    } else if (const auto* withheld = std::get_if<WindowClosureFallbackAccounting::WithheldByPreflightPlan>(&accounting)) {
        // Here the accounting carries no displacement ID, so the match is made on the plan's ID
        // and on the fallback window itself.
        backed = withheld->planID == token.id && ownedByPlan && d->provenance == FocusDisplacementProvenance::withheldCallback &&
                 d->fallbackNativeIdentity == withheld->fallbackNativeIdentity;
    } else {
        // No fallback told: the closed window's own focus backs the plan,
        // still armed or with the successor it asked for at the close verified.
        backed = std::holds_alternative<WindowClosureFocusAuthorizationBasis::CurrentlyFocused>(plan.authorizationBasis.value) &&
                 (plan.focusProgress.phase == Phase::armed || plan.focusProgress.phase == Phase::verified);
    }
    if (!backed) return false;
    switch (plan.focusProgress.phase) {
        case Phase::armed:
            return true;
        case Phase::claimed:
        // A focus change is under way in these phases and its outcome is not yet known. Promoting
        // now would hand the new transaction a successor that may or may not have received focus.
        case Phase::executing:
            return false;
        case Phase::verified:
            // A verified plan must also have its initial focus marked and a transition ID, since
            // the promoted transaction takes that ID over and starts with its initial focus
            // already established.
            return plan.initialFocusEstablished && plan.transitionID.has_value();
    }
    return false;
}

}  // namespace

// Must run under the state lock. It marks the replaced transaction as ended and returns its
// callback instead of calling it, so that the caller can run it after unlocking. An empty result
// means that there was no live transaction to end, or that it had no callback.
std::function<void(WindowClosureTerminalReason)> WindowClosureFocusCoordinator::holdLease(const WindowClosureLease& lease, State& state) {
    const WindowClosureScope scope = WindowClosureScope::of(lease);
    std::function<void(WindowClosureTerminalReason)> superseded;
    if (const auto held = state.leasesByScope.find(scope); held != state.leasesByScope.end()) {
        const auto record = state.transactionsByID.find(held->second.transactionID);
        if (record != state.transactionsByID.end() && !record->second.terminalSignaled) {
            // Set before the callback is handed out, so that other paths that test this flag, such
            // as setSuccessor, already treat the old transaction as over by the time its callback
            // runs.
            record->second.terminalSignaled = true;
            superseded = record->second.onTerminal;
        }
    }
    state.leasesByScope.insert_or_assign(scope, lease);
    // Kept apart from the lease map because releaseLease erases only the lease; isLatest can
    // therefore still recognise the last closure of a scope after its lease was given back.
    state.latestTransactionIDByScope.insert_or_assign(scope, lease.transactionID);
    return superseded;
}

// Makes the lease but neither a transaction record nor a watchdog; registerTransaction adds both.
// Each refusal comes before the first change to the state, so a failed claim leaves the current
// holder undisturbed.
std::optional<WindowClosureLease> WindowClosureFocusCoordinator::claimLeaseInternal(const WindowClosureLeaseClaimRequest& request) {
    const double now = clock_->uptime();
    // A start in the future is cut to now, so it cannot lengthen the lease. With now at 10, a
    // requested start of 12 becomes 10, while a start of 8 stays 8 and leaves two seconds less of
    // the lifetime.
    const double start = std::min(request.startedAtUptime.value_or(now), now);
    const Uuid transactionID = makeUuid();
    std::function<void(WindowClosureTerminalReason)> superseded;
    const auto lease = state_.withLock([&](State& state) -> std::optional<WindowClosureLease> {
        if (state.isShuttingDown) return std::nullopt;
        if (request.expectedKnownIntentRevision && *request.expectedKnownIntentRevision != state.knownIntentRevision) return std::nullopt;
        const ReservationEntry* entry = nullptr;
        if (const auto& reservation = request.reservation) {
            const auto stored = state.reservationsByIdentity.find(reservation->nativeIdentity);
            // The caller's reservation is only a copy, so it counts only while the stored entry
            // for that window has the same ID. A deadline equal to now is already too late, and a
            // newer known intent voids the reservation.
            if (!(now < reservation->deadlineUptime) || reservation->nativeIdentity != request.destroyedNativeIdentity ||
                stored == state.reservationsByIdentity.end() || stored->second.token.id != reservation->id ||
                reservation->knownIntentRevision != state.knownIntentRevision) {
                return std::nullopt;
            }
            // Points into the reservation map and is used only within this lock; holdLease does
            // not touch that map, so the pointer stays valid.
            entry = &stored->second;
        }
        std::optional<Uuid> taken;
        if (request.authorization) {
            if (request.authorization->knownIntentRevision != state.knownIntentRevision) return std::nullopt;
            const auto displacement = claimedDisplacement(request, state);
            if (!displacement) return std::nullopt;
            taken = *displacement;
        }
        // The most specific source wins: the revision named in the request, then the one in the
        // reservation's baseline, then the current focus baseline if it is of the same profile,
        // and last the legacy revision.
        WorkspaceProfileRevision source = legacyProfileRevision_;
        if (request.sourceProfileRevision) {
            source = *request.sourceProfileRevision;
        } else if (request.reservation && request.reservation->baseline) {
            source = request.reservation->baseline->profileRevision;
        } else if (state.focusBaseline && state.focusBaseline->profileID == request.profileID) {
            source = state.focusBaseline->profileRevision;
        }
        WindowClosureLease claimed{.transactionID = transactionID,
                                   .profileID = request.profileID,
                                   .sourceProfileRevision = source,
                                   .workAreaID = request.workAreaID,
                                   .operationGeneration = request.operationGeneration,
                                   .knownIntentRevision = state.knownIntentRevision,
                                   .destroyedTrackingID = request.destroyedTrackingID,
                                   .destroyedNativeIdentity = request.destroyedNativeIdentity,
                                   .returnCandidateTrackingIDs = request.returnCandidateTrackingIDs,
                                   .fallbackRestorationStates = request.fallbackRestorationStates,
                                   .startedAtUptime = start,
                                   .deadlineUptime = start + kClosureLeaseLifetime,
                                   .visibleTarget = request.visibleTarget,
                                   .preservesLogicalEmptyFocus = request.preservesLogicalEmptyFocus,
                                   .provisionalEmptySourceEvidence = entry ? entry->emptyFocusSourceEvidence : std::nullopt,
                                   .userInputRevisionAtClose = entry ? entry->token.userInputRevision : std::nullopt,
                                   .requestedActivationsAtClose = entry ? entry->token.requestedActivations : std::nullopt,
                                   .windowsAtClose = entry ? windowsAtClose(entry->token) : std::nullopt};
        // Comes after every check, because this step ends the previous holder's transaction and
        // cannot be taken back.
        superseded = holdLease(claimed, state);
        if (taken) {
            const auto displacement = state.displacementsByTrackingID.find(request.destroyedTrackingID);
            if (displacement != state.displacementsByTrackingID.end() && displacement->second.id == *taken) {
                displacement->second.owner = FocusDisplacementOwner::closureTransaction(transactionID);
            }
        }
        return claimed;
    });
    // The callback runs outside the lock so that it may call back into the coordinator without
    // waiting on a lock its own thread holds.
    if (superseded) superseded(WindowClosureTerminalReason::superseded);
    return lease;
}

// Turns a live preflight plan into a lease, and into a full transaction if the plan's successor is
// complete. The token, the reservation, the stored entries and the operation generation must all
// still agree; otherwise nothing changes and the plan stays.
std::optional<WindowClosurePreflightPromotionResult> WindowClosureFocusCoordinator::promotePreflightFocusPlan(
    const WindowClosurePreflightFocusPlanToken& token, const WindowClosurePreflightReservation& reservation, std::uint64_t operationGeneration,
    std::function<void(const Uuid&, WindowClosureTerminalReason)> onTerminal) {
    const double now = clock_->uptime();
    const Uuid transactionID = makeUuid();
    std::function<void(WindowClosureTerminalReason)> superseded;
    const auto result = state_.withLock([&](State& state) -> std::optional<WindowClosurePreflightPromotionResult> {
        if (state.isShuttingDown) return std::nullopt;
        const auto found = state.preflightPlansByID.find(token.id);
        if (found == state.preflightPlansByID.end() || found->second.terminalSignaled || found->second.token.id != token.id) return std::nullopt;
        // A reference into the map: everything taken from the plan has to be copied before the
        // erase further down.
        const PreflightFocusPlan& plan = found->second;
        if (token.reservationID != reservation.id || token.destroyedNativeIdentity != reservation.nativeIdentity ||
            token.operationGeneration != operationGeneration || token.knownIntentRevision != state.knownIntentRevision ||
            reservation.knownIntentRevision != token.knownIntentRevision || !(now < token.deadlineUptime) || !(now < reservation.deadlineUptime)) {
            return std::nullopt;
        }
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        // A window's reservation may have been replaced under the same identity, so finding an
        // entry is not enough; its ID must match too.
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return std::nullopt;
        if (!planMayBePromoted(plan, reservation, state)) return std::nullopt;
        // The lease runs from the destruction: one that would start past
        // its deadline is refused rather than handed out expired.
        const double start = token.destructionObservedAtUptime;
        if (!(now <= start + kClosureLeaseLifetime)) return std::nullopt;

        WindowClosureLease lease{.transactionID = transactionID,
                                 .profileID = token.profileID,
                                 .sourceProfileRevision = plan.currentProfileRevision,
                                 .workAreaID = token.workAreaID,
                                 .operationGeneration = operationGeneration,
                                 .knownIntentRevision = token.knownIntentRevision,
                                 .destroyedTrackingID = token.destroyedTrackingID,
                                 .destroyedNativeIdentity = token.destroyedNativeIdentity,
                                 .returnCandidateTrackingIDs = token.returnCandidateTrackingIDs,
                                 .fallbackRestorationStates = token.fallbackRestorationStates,
                                 .startedAtUptime = start,
                                 .deadlineUptime = start + kClosureLeaseLifetime,
                                 .visibleTarget = token.visibleTarget,
                                 .preservesLogicalEmptyFocus = token.preservesLogicalEmptyFocus,
                                 .userInputRevisionAtClose = entry->second.token.userInputRevision,
                                 .requestedActivationsAtClose = entry->second.token.requestedActivations,
                                 .windowsAtClose = windowsAtClose(entry->second.token)};
        superseded = holdLease(lease, state);
        const auto displacement = state.displacementsByTrackingID.find(token.destroyedTrackingID);
        // Moved only if the plan still owns it. A plan backed by the closed window's own focus may
        // have no displacement at all, and is promoted without one.
        if (displacement != state.displacementsByTrackingID.end() && displacement->second.owner == FocusDisplacementOwner::preflightPlan(token.id)) {
            displacement->second.owner = FocusDisplacementOwner::closureTransaction(transactionID);
        }
        WindowClosurePreflightPromotionResult promoted{.lease = lease};
        // All five parts are needed, since the adopted state holds plain values. If one is
        // missing, as with a plan still armed without a successor, the result carries only the
        // lease and no transaction record is made here.
        if (plan.transitionID && plan.successorTrackingID && plan.successorNativeIdentity && plan.successorPID && plan.readiness) {
            promoted.adoptedFocusState = WindowClosurePromotedFocusState{.planID = token.id,
                                                                         .transitionID = *plan.transitionID,
                                                                         .successorTrackingID = *plan.successorTrackingID,
                                                                         .successorNativeIdentity = *plan.successorNativeIdentity,
                                                                         .successorPID = *plan.successorPID,
                                                                         .readiness = *plan.readiness};
            state.transactionsByID.insert_or_assign(
                transactionID,
                TransactionRecord{.lease = lease,
                                  .focusTransitionID = *plan.transitionID,
                                  .knownIntentRevision = token.knownIntentRevision,
                                  .currentProfileRevision = plan.currentProfileRevision,
                                  .successorTrackingID = plan.successorTrackingID,
                                  .successorNativeIdentity = plan.successorNativeIdentity,
                                  .successorPID = plan.successorPID,
                                  .readiness = plan.readiness,
                                  .initialFocusEstablished = true,
                                  .correctiveFocusAttempts = plan.focusProgress.correctiveAttempts,
                                  .promotedPreflightPlanID = token.id,
                                  .promotedReservationID = reservation.id,
                                  .requiresBroadReconciliation = plan.requiresBroadReconciliation,
                                  .onTerminal = [onTerminal, transactionID](WindowClosureTerminalReason reason) {
                                      // The record holds this wrapper even if the caller gave no
                                      // callback, so the test has to be made here. The wrapper
                                      // adds the transaction ID, which the caller cannot know
                                      // before the promotion returns.
                                      if (onTerminal) onTerminal(transactionID, reason);
                                  }});
        }
        // The transaction takes over: the plan ends without a terminal of
        // its own, and the reservation stays for its claimant.
        state.preflightPlanIDByReservationID.erase(reservation.id);
        state.preflightPlansByID.erase(found);
        // Runs after both erasures, so the pruning sees the state without the plan.
        pruneCollateralEffectKeys(state);
        return promoted;
    });
    if (superseded) superseded(WindowClosureTerminalReason::superseded);
    // Armed even when only a lease was handed out, and after the superseded callback has run.
    if (result) armWatchdog(result->lease, now);
    return result;
}

// Accepts only a lease that is still held, under an unchanged known intent and not past its
// deadline; a deadline equal to now still passes. A claim superseded between its two steps
// therefore fails here and gets no watchdog.
bool WindowClosureFocusCoordinator::registerTransaction(const WindowClosureLease& lease, FocusTransitionID focusTransitionID,
                                                        std::function<void(WindowClosureTerminalReason)> onTerminal) {
    const double now = clock_->uptime();
    const bool registered = state_.withLock([&](State& state) {
        if (state.isShuttingDown || !leaseIsHeld(lease, state) || lease.knownIntentRevision != state.knownIntentRevision ||
            !(now <= lease.deadlineUptime)) {
            return false;
        }
        state.transactionsByID.insert_or_assign(lease.transactionID, TransactionRecord{.lease = lease,
                                                                                       .focusTransitionID = focusTransitionID,
                                                                                       .knownIntentRevision = lease.knownIntentRevision,
                                                                                       .currentProfileRevision = lease.sourceProfileRevision,
                                                                                       .onTerminal = std::move(onTerminal)});
        return true;
    });
    if (registered) armWatchdog(lease, now);
    return registered;
}

// Both callers have checked this same now against the deadline, so the delay is not negative: a
// deadline of 12.0 at 11.5 gives 0.5. The task keeps only the transaction ID and looks nothing up
// until it fires.
void WindowClosureFocusCoordinator::armWatchdog(const WindowClosureLease& lease, double now) {
    const Uuid transactionID = lease.transactionID;
    scheduleChecked(*watchdogScheduler_, lease.deadlineUptime - now,
                    [transactionID](WindowClosureFocusCoordinator& coordinator) { coordinator.signalWatchdog(transactionID); });
}

bool WindowClosureFocusCoordinator::releaseLease(const WindowClosureLease& lease) {
    return state_.withLock([&](State& state) {
        // A registered transaction ends through its terminal paths instead.
        if (!leaseIsHeld(lease, state) || state.transactionsByID.contains(lease.transactionID)) return false;
        state.leasesByScope.erase(WindowClosureScope::of(lease));
        const auto displacement = state.displacementsByTrackingID.find(lease.destroyedTrackingID);
        if (displacement != state.displacementsByTrackingID.end() &&
            displacement->second.owner == FocusDisplacementOwner::closureTransaction(lease.transactionID)) {
            // The displacement goes back to the reservation stored for the closed window, so that
            // a later claim accounting for a withheld fallback can take it again. If that
            // reservation is gone or predates the current intent, the displacement is left without
            // an owner.
            const auto entry = state.reservationsByIdentity.find(lease.destroyedNativeIdentity);
            if (entry != state.reservationsByIdentity.end() && entry->second.token.knownIntentRevision == state.knownIntentRevision) {
                displacement->second.owner = FocusDisplacementOwner::reservation(entry->second.token.id);
            } else {
                displacement->second.owner.reset();
            }
        }
        return true;
    });
}

// Says whether a later closure has taken the scope, not whether the lease is still held.
bool WindowClosureFocusCoordinator::isLatest(const WindowClosureLease& lease) const {
    return state_.withLock([&](const State& state) {
        const auto latest = state.latestTransactionIDByScope.find(WindowClosureScope::of(lease));
        return latest != state.latestTransactionIDByScope.end() && latest->second == lease.transactionID;
    });
}

std::optional<WindowClosureTransactionSuccessor> WindowClosureFocusCoordinator::transactionSuccessor(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureTransactionSuccessor> {
        const auto record = state.transactionsByID.find(transactionID);
        if (record == state.transactionsByID.end()) return std::nullopt;
        const TransactionRecord& transaction = record->second;
        // Identity, pid and tracking ID are given together or not at all, so after skipSuccessor
        // has cleared the current one the answer is empty. Readiness may be absent in a valid
        // answer.
        if (!transaction.successorTrackingID || !transaction.successorNativeIdentity || !transaction.successorPID) return std::nullopt;
        return WindowClosureTransactionSuccessor{*transaction.successorTrackingID, *transaction.successorNativeIdentity, *transaction.successorPID,
                                                 transaction.readiness};
    });
}

}  // namespace corvane
