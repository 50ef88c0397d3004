/*
 * Takes an issued focus presentation receipt through its consumption, the claim right before its
 * application, the end of the attempt and the acknowledgement of the outcome. Consuming marks the
 * stored entry and returns an authorization whose callbacks lead back to the claim and the attempt
 * end. Each of these steps looks the entry up again by id under the state lock, because the focus,
 * a closure or a shutdown can change the state between them. The acknowledgement settles the
 * entry, raises the epoch marks, starts the drain of a closure transaction bound to the receipt
 * and ends a terminal reconciliation that owns it.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/presentation/FocusProvisionalPresentationRevocationAuthorization.hpp"

namespace corvane {

namespace {

using ClosureReceiptState = WindowClosureFocusCoordinator::State;

// Every field but the action; the action never decides a match.
bool receiptMatchesPending(const FocusPresentationReceipt& receipt, const PendingPresentationReceipt& pending) {
    const auto& stored = pending.receipt;
    // An equal id is not enough: a copy with the right id but epoch 6 does not match an entry
    // stored with epoch 7.
    return stored.id == receipt.id && stored.focusEpoch == receipt.focusEpoch && stored.profileID == receipt.profileID &&
           stored.profileRevision == receipt.profileRevision && stored.knownIntentRevision == receipt.knownIntentRevision &&
           stored.operationGeneration == receipt.operationGeneration;
}

// Outcomes that end the wait of a bound closure transaction: the presentation had its turn, or
// something newer replaced it. After an abandoned outcome the acknowledgement leaves the
// transaction waiting.
bool isReleasingOutcome(FocusPresentationOutcome outcome) {
    return outcome == FocusPresentationOutcome::applied || outcome == FocusPresentationOutcome::alreadyAbsentOrDifferentOwner ||
           outcome == FocusPresentationOutcome::supersededByNewerEpoch || outcome == FocusPresentationOutcome::supersededByDesktopChange;
}

// The narrower set: these outcomes are believed only after a claim, and only they raise the epoch
// marks. A supersession raises no mark, since this receipt showed nothing.
bool isPresentedOutcome(FocusPresentationOutcome outcome) {
    return outcome == FocusPresentationOutcome::applied || outcome == FocusPresentationOutcome::alreadyAbsentOrDifferentOwner;
}

// A provisional owner is judged by its live capability, because presentationReceiptOwnerIsCurrent
// answers false for it. Without a capability the answer is no.
bool capabilityAuthorizesOwner(const std::shared_ptr<FocusTransitionPresentationCapability>& capability,
                               const PresentationReceiptOwner::ProvisionalTransition& owner) {
    return capability && capability->authorizes(owner.authority, owner.targetTrackingID);
}

// Marks a consumed terminal receipt whose attempt is over as one that may
// be issued again: its presentation did not happen.
void authorizeTerminalReissue(PendingPresentationReceipt& pending) {
    // An unconsumed receipt can be replaced without this flag, and one whose attempt still runs
    // may yet be shown, so both are left unmarked. reissueTerminalFocusPresentationReceipt reads
    // the flag.
    if (pending.owner.terminal() && pending.consumedForApplication && pending.applicationAttemptFinished) pending.terminalReissueAuthorized = true;
}

}  // namespace

// Success marks the entry consumed and returns an authorization, but the receipt may be applied
// only after its claim has checked the state once more. Rejected means that the receipt or its
// context does not fit the present state; AlreadyConsumedOrInFlight means that this receipt was
// consumed before. No refusal sets a field of the pending entry.
TerminalFocusPresentationConsumeResult WindowClosureFocusCoordinator::consumeFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
    const std::optional<DesktopPresentationAuthorization>& desktopPresentationAuthorization,
    const std::optional<WindowClosureTerminalReconciliationToken>& expectedTerminalReconciliation) {
    using Result = TerminalFocusPresentationConsumeResult;
    const double now = clock_->uptime();
    // Absent: consumed; otherwise why not.
    const std::optional<Result> refusal = state_.withLock([&](State& state) -> std::optional<Result> {
        if (state.isShuttingDown) return Result{Result::Rejected{}};
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end() || !receiptMatchesPending(receipt, found->second)) return Result{Result::Rejected{}};
        PendingPresentationReceipt& pending = found->second;
        // The match above ties the receipt to its stored copy; this ties both to the present. A
        // receipt issued at intent revision 4 is refused once the state is at 5, although its
        // entry is still pending.
        if (receipt.knownIntentRevision != state.knownIntentRevision || receipt.operationGeneration != operationGeneration) {
            return Result{Result::Rejected{}};
        }
        // With a token, only the receipt of that one reconciliation passes, and its record must
        // still exist. Without one, the owner check further down decides alone.
        if (expectedTerminalReconciliation) {
            const auto* owner = pending.owner.terminal();
            const auto record = state.terminalReconciliationsByID.find(expectedTerminalReconciliation->id);
            if (!owner || owner->id != expectedTerminalReconciliation->id || record == state.terminalReconciliationsByID.end() ||
                record->second.token.id != expectedTerminalReconciliation->id) {
                return Result{Result::Rejected{}};
            }
        }
        // Placed after the match and revision checks, so a stale copy hears Rejected instead.
        // Placed before the desktop and owner checks, so a repeated call gets this answer even if
        // the owner has lost its standing since.
        if (pending.consumedForApplication) return Result{Result::AlreadyConsumedOrInFlight{}};
        // Recorded only together with the consumption.
        std::optional<Uuid> supersessionID;
        std::optional<VisibleTargetPresentationAuthority> visible;
        if (desktopPresentationAuthorization) {
            const auto& desktop = *desktopPresentationAuthorization;
            // The authorization must be for the receipt's own Desktop. Without a supersession
            // authority there would be no id to compare when supersededByDesktopChange is reported
            // later.
            if (desktop.nativeSpaceID != receipt.profileID || !desktop.supersessionAuthority) return Result{Result::Rejected{}};
            // Only this scope carries an authority to verify; another scope needs just the checks
            // above. The authority has to name this receipt, its profile and its revision, and
            // still be current at the uptime read before the lock.
            if (const auto* scope = desktop.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>()) {
                const auto& authority = scope->authority;
                if (authority.focusReceiptID != receipt.id || authority.profileRevision != receipt.profileRevision ||
                    authority.target.space.key() != receipt.profileID || !visibleClaimMatchesReceipt(authority, receipt) ||
                    !closureVisiblePresentationAuthorityIsCurrent(authority, now, state)) {
                    return Result{Result::Rejected{}};
                }
                visible = authority;
            }
            supersessionID = desktop.supersessionAuthority->id();
        }
        if (const auto* provisional = pending.owner.provisional()) {
            if (!capabilityAuthorizesOwner(transitionCapability, *provisional)) return Result{Result::Rejected{}};
        } else if (!presentationReceiptOwnerIsCurrent(pending, state)) {
            return Result{Result::Rejected{}};
        }
        // Nothing can fail from here on, so the flag and the two optional values are recorded as
        // one step. The flag makes consumption happen once, stops
        // abandonUnconsumedFocusPresentationReceipt and is the precondition of the claim.
        pending.consumedForApplication = true;
        if (visible) pending.visiblePresentationAuthority = std::move(visible);
        if (supersessionID) pending.desktopSupersessionAuthorityID = supersessionID;
        return std::nullopt;
    });
    if (refusal) return *refusal;
    // The callbacks may outlive the coordinator and so hold it weakly: once it is gone, the claim
    // answers false and the attempt end does nothing. The capability is held strongly, because the
    // claim has to ask it again.
    std::weak_ptr<WindowClosureFocusCoordinator*> weak = lifetime_;
    return Result{FocusPresentationApplicationAuthorization{
        .receipt = receipt,
        .gate = presentationApplicationGate_,
        .applicationClaim =
            [weak, receipt, transitionCapability] {
                const auto coordinator = weak.lock();
                return coordinator && (*coordinator)->claimFocusPresentationReceiptForApplication(receipt, transitionCapability);
            },
        .applicationAttemptDidFinish =
            [weak, receipt] {
                if (const auto coordinator = weak.lock()) (*coordinator)->finishFocusPresentationApplicationAttempt(receipt);
            },
    }};
}

// Time passes between consumption and application, so the owner, the intent revision and a bound
// transaction are tested again here. The claim succeeds at most once for an entry. If the final
// test fails, a receipt that is not terminal loses its entry, and a later acknowledgement of it is
// refused.
bool WindowClosureFocusCoordinator::claimFocusPresentationReceiptForApplication(
    const FocusPresentationReceipt& receipt, const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end() || !receiptMatchesPending(receipt, found->second)) return false;
        PendingPresentationReceipt& pending = found->second;
        // A second claim fails here without touching the entry, so the acknowledgement of the
        // first one still finds it.
        if (!pending.consumedForApplication || pending.claimedForApplication) return false;
        const auto* provisional = pending.owner.provisional();
        const bool ownerIsCurrent =
            provisional ? capabilityAuthorizesOwner(transitionCapability, *provisional) : presentationReceiptOwnerIsCurrent(pending, state);
        const auto claimSucceeds = [&] {
            if (!ownerIsCurrent) return false;
            const TransactionRecord* waiting = nullptr;
            for (const auto& [id, record] : state.transactionsByID) {
                if (record.pendingVerifiedPresentationReceiptID != receipt.id) continue;
                // Bound to two transactions: neither can tell it is its own.
                if (waiting) return false;
                waiting = &record;
            }
            // Without a bound transaction only the intent revision has to hold. A bound one must
            // also still be waiting and inside its lease: with a deadline of 20.0 a claim at 20.0
            // succeeds and one at 20.1 fails.
            if (!waiting) return receipt.knownIntentRevision == state.knownIntentRevision;
            return !waiting->terminalSignaled && waiting->awaitingVerifiedPresentationAcknowledgement &&
                   waiting->knownIntentRevision == state.knownIntentRevision && waiting->knownIntentRevision == receipt.knownIntentRevision &&
                   now <= waiting->lease.deadlineUptime;
        };
        if (claimSucceeds()) {
            pending.claimedForApplication = true;
            return true;
        }
        // A terminal receipt stays to be acknowledged and issued again.
        if (!pending.owner.terminal()) state.pendingPresentationReceiptsByID.erase(found);
        return false;
    });
}

// Records that the attempt is over, whatever came of it. The acknowledgement of a consumed
// terminal receipt is refused until then. No claim is required, so a terminal receipt whose claim
// failed can still finish its attempt and become replaceable.
void WindowClosureFocusCoordinator::finishFocusPresentationApplicationAttempt(const FocusPresentationReceipt& receipt) {
    state_.withLock([&](State& state) {
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end()) return;
        const auto& stored = found->second.receipt;
        if (stored.id != receipt.id || stored.focusEpoch != receipt.focusEpoch || stored.knownIntentRevision != receipt.knownIntentRevision ||
            stored.operationGeneration != receipt.operationGeneration || !found->second.consumedForApplication) {
            return;
        }
        found->second.applicationAttemptFinished = true;
    });
}

// Gives back a receipt that was issued but not consumed. After consumption an authorization is
// out, and the entry must stay for the claim and the acknowledgement. True means that this call
// removed the entry, so a second call gets false. The focus epoch the receipt used is not given
// back.
bool WindowClosureFocusCoordinator::abandonUnconsumedFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability) {
    return state_.withLock([&](State& state) {
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end() || !receiptMatchesPending(receipt, found->second)) return false;
        const PendingPresentationReceipt& pending = found->second;
        if (pending.receipt.operationGeneration != operationGeneration || pending.consumedForApplication) return false;
        // A terminal receipt is the only way its closure settles: it is
        // issued again, never given up.
        if (pending.owner.terminal()) return false;
        // Only a caller whose capability still covers the transition can give up its receipt. A
        // receipt owned by the accepted baseline needs no such proof.
        if (const auto* provisional = pending.owner.provisional(); provisional && !capabilityAuthorizesOwner(transitionCapability, *provisional)) {
            return false;
        }
        state.pendingPresentationReceiptsByID.erase(found);
        return true;
    });
}

// Settles a receipt by its reported outcome. False never removes the entry, though it may mark a
// terminal receipt as replaceable. True removes it, with one exception: an applied provisional
// receipt stays while its transition lives, so that the highlight can be withdrawn later.
bool WindowClosureFocusCoordinator::acknowledgeFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome,
    const std::shared_ptr<DesktopPresentationSupersessionAuthority>& desktopSupersessionAuthority) {
    const double now = clock_->uptime();
    // Read before the state lock: the authority has a lock of its own.
    std::optional<Uuid> observedSupersessionID;
    if (outcome == FocusPresentationOutcome::supersededByDesktopChange && desktopSupersessionAuthority &&
        desktopSupersessionAuthority->supersessionWasObserved()) {
        observedSupersessionID = desktopSupersessionAuthority->id();
    }
    std::function<void()> release;
    std::optional<FocusPresentationReceipt> revoke;
    const bool acknowledged = state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end() || !receiptMatchesPending(receipt, found->second)) return false;
        PendingPresentationReceipt& pending = found->second;
        const auto* terminal = pending.owner.terminal();
        const auto* provisional = pending.owner.provisional();
        // Refused before any bookkeeping, so the entry, the epoch marks and a waiting transaction
        // stay as they are.
        if (outcome == FocusPresentationOutcome::abandonedDuringShutdown) return false;
        // The claim is what permits an application, so a presented outcome without one is not
        // believed.
        if (isPresentedOutcome(outcome) && !pending.claimedForApplication) return false;
        // Until the attempt has ended the receipt may still be shown, and a replacement authorized
        // now could be shown as well. An unconsumed receipt has no attempt to wait for.
        if (terminal && pending.consumedForApplication && !pending.applicationAttemptFinished) return false;
        // Hidden overlays show no focus, stale or not (a full-screen window
        // covers the WorkArea): retried, the reconciliation would go on
        // owning the Desktop's focus and hold back the enrollment of the
        // window that covers it. The next presentation shows the model's
        // accepted focus.
        const bool hiddenAfterItsAttempt = outcome == FocusPresentationOutcome::abandonedByPresentationHide && pending.applicationAttemptFinished;
        if (terminal && outcome != FocusPresentationOutcome::supersededByNewerEpoch && !isPresentedOutcome(outcome) && !hiddenAfterItsAttempt) {
            authorizeTerminalReissue(pending);
            return false;
        }
        // A desktop change needs proof: the authority must have observed the supersession and be
        // the one recorded at consumption. A receipt consumed without a desktop authorization has
        // no recorded id and cannot settle this way. A terminal receipt with this outcome has
        // already returned above.
        if (!terminal && outcome == FocusPresentationOutcome::supersededByDesktopChange &&
            (!observedSupersessionID || pending.desktopSupersessionAuthorityID != observedSupersessionID)) {
            return false;
        }
        // The reported newer epoch must be visible in the state. For a receipt of epoch 5, another
        // pending receipt of epoch 6 or a mark of 6 is enough, while a mark of 5 is not. For a
        // terminal receipt the newer one must also have a current owner, so a provisional
        // highlight cannot settle a closure.
        if (outcome == FocusPresentationOutcome::supersededByNewerEpoch) {
            const bool newerIsPending = std::any_of(state.pendingPresentationReceiptsByID.begin(), state.pendingPresentationReceiptsByID.end(),
                                                    [&](const auto& each) {
                                                        return each.first != receipt.id && each.second.receipt.focusEpoch > pending.receipt.focusEpoch &&
                                                               (!terminal || presentationReceiptOwnerIsCurrent(each.second, state));
                                                    });
            const std::uint64_t mark = terminal ? state.highestTerminalSupersedingPresentationEpoch : state.highestAcknowledgedPresentationEpoch;
            if (!newerIsPending && !(pending.receipt.focusEpoch < mark)) {
                authorizeTerminalReissue(pending);
                return false;
            }
        }
        // The id is copied because the owner pointer leads into the entry that is moved from and
        // erased below. The record is checked here, before the first change to the waiting
        // transaction or the marks, so a refusal leaves those untouched.
        std::optional<Uuid> settledReconciliation;
        if (terminal) {
            const auto record = state.terminalReconciliationsByID.find(terminal->id);
            if (record == state.terminalReconciliationsByID.end() || !record->second.modelReconciliationCompleted ||
                record->second.pendingPresentationReceiptID != receipt.id) {
                authorizeTerminalReissue(pending);
                return false;
            }
            settledReconciliation = terminal->id;
        }
        if (isReleasingOutcome(outcome)) {
            // The binding stays in place here, because
            // scheduleAcknowledgedVerifiedClosurePresentationDrain finds the transaction through
            // it. If the lease has run out or the intent revision has moved on, the receipt still
            // settles but the transaction gets no drain deadline.
            const auto waiting = std::find_if(state.transactionsByID.begin(), state.transactionsByID.end(),
                                              [&](const auto& each) { return each.second.pendingVerifiedPresentationReceiptID == receipt.id; });
            if (waiting != state.transactionsByID.end()) {
                TransactionRecord& record = waiting->second;
                if (record.awaitingVerifiedPresentationAcknowledgement && !record.terminalSignaled &&
                    record.knownIntentRevision == state.knownIntentRevision && !(record.lease.deadlineUptime < now)) {
                    record.awaitingVerifiedPresentationAcknowledgement = false;
                    // The drain never outlasts the lease: at uptime 10.0 with a lease ending at
                    // 10.2, a drain longer than 0.2 seconds is cut to 10.2.
                    record.drainDeadlineUptime = std::min(now + kVerifiedPresentationDrain, record.lease.deadlineUptime);
                }
            }
        }
        // The highlight is now up for a transition that can still end, so the entry is kept with
        // its outcome. Cancellation and eviction both read that outcome to decide whether a
        // withdrawal is due.
        if (provisional && outcome == FocusPresentationOutcome::applied) {
            pending.acknowledgedOutcome = FocusPresentationOutcome::applied;
            if (pending.transitionWasRevoked) {
                // Its transition ended while it was being applied: withdraw it now.
                revoke = pending.receipt;
                state.pendingPresentationReceiptsByID.erase(found);
                return true;
            }
            state.highestAcknowledgedPresentationEpoch = std::max(state.highestAcknowledgedPresentationEpoch, pending.receipt.focusEpoch);
            return true;
        }
        // The epoch and the owner are needed after the erase, so the entry is moved out first; the
        // reference must not be used past this line.
        const PendingPresentationReceipt settled = std::move(pending);
        state.pendingPresentationReceiptsByID.erase(found);
        auto& retained = state.acknowledgedPresentationReceipts;
        retained.push_back({receipt.id, outcome, observedSupersessionID});
        // The oldest acknowledgement goes first, so a lookup can miss a receipt that settled long
        // ago.
        if (retained.size() > kRetainedAcknowledgements) retained.erase(retained.begin());
        if (isPresentedOutcome(outcome)) {
            const std::uint64_t epoch = settled.receipt.focusEpoch;
            state.highestAcknowledgedPresentationEpoch = std::max(state.highestAcknowledgedPresentationEpoch, epoch);
            // This has to run before the reconciliation record is erased below, since a terminal
            // owner is current only while its record names the receipt. A receipt with an outdated
            // owner raises the general mark alone and so cannot supersede a terminal one.
            if (presentationReceiptOwnerIsCurrent(settled, state)) {
                state.highestTerminalSupersedingPresentationEpoch = std::max(state.highestTerminalSupersedingPresentationEpoch, epoch);
            }
            // A newer presentation replaced what older provisional ones
            // showed: they need no withdrawal.
            if (!provisional) {
                std::erase_if(state.pendingPresentationReceiptsByID, [&](const auto& each) {
                    return each.second.receipt.focusEpoch < epoch && each.second.acknowledgedOutcome == FocusPresentationOutcome::applied &&
                           each.second.owner.provisional();
                });
            }
        }
        if (settledReconciliation) {
            // The record was found above under this same lock, so the lookup cannot miss. The
            // displacement goes only if this reconciliation still owns it. Once no record is left,
            // accepted, provisional and clear receipts can be issued again.
            const auto record = state.terminalReconciliationsByID.find(*settledReconciliation);
            const auto displacement = state.displacementsByTrackingID.find(record->second.displacementTrackingID);
            if (displacement != state.displacementsByTrackingID.end() &&
                displacement->second.owner == FocusDisplacementOwner::terminalReconciliation(*settledReconciliation)) {
                state.displacementsByTrackingID.erase(displacement);
            }
            release = std::move(record->second.releaseGenericWork);
            state.terminalReconciliationsByID.erase(record);
            state.focusOwnershipGeneration += 1;
        }
        return true;
    });
    // Both calls wait until the state lock is released, because they run callbacks that must not
    // find the state locked.
    if (release) release();
    if (revoke) requestProvisionalPresentationRevocation(*revoke);
    return acknowledged;
}

// Looks only at the retained acknowledgements. An applied provisional receipt is not among them,
// since its acknowledgement returns before the list is written.
std::optional<WindowClosureFocusCoordinator::AcknowledgedFocusPresentationReceipt> WindowClosureFocusCoordinator::acknowledgedFocusPresentationReceipt(
    const Uuid& receiptID) const {
    return state_.withLock([&](const State& state) -> std::optional<AcknowledgedFocusPresentationReceipt> {
        const auto& acknowledged = state.acknowledgedPresentationReceipts;
        const auto found = std::find_if(acknowledged.begin(), acknowledged.end(),
                                        [&](const AcknowledgedFocusPresentationReceipt& entry) { return entry.receiptID == receiptID; });
        if (found == acknowledged.end()) return std::nullopt;
        return *found;
    });
}

// Follows the acknowledgement, which clears the waiting flag and sets the drain deadline; before
// that, this call does nothing. It then schedules the signal that completes the drain.
void WindowClosureFocusCoordinator::scheduleAcknowledgedVerifiedClosurePresentationDrain(const FocusPresentationReceipt& receipt) {
    const double now = clock_->uptime();
    const auto drain = state_.withLock([&](State& state) -> std::optional<std::pair<Uuid, double>> {
        const auto waiting = std::find_if(state.transactionsByID.begin(), state.transactionsByID.end(),
                                          [&](const auto& each) { return each.second.pendingVerifiedPresentationReceiptID == receipt.id; });
        if (waiting == state.transactionsByID.end()) return std::nullopt;
        TransactionRecord& record = waiting->second;
        if (record.terminalSignaled || record.awaitingVerifiedPresentationAcknowledgement || !record.drainDeadlineUptime) return std::nullopt;
        // Dropping the binding under the same lock keeps a repeated call from scheduling this
        // transaction's drain twice.
        record.pendingVerifiedPresentationReceiptID.reset();
        return std::pair{waiting->first, *record.drainDeadlineUptime};
    });
    if (!drain) return;
    const Uuid transactionID = drain->first;
    // A deadline of 12.0 gives a delay of about 0.3 at uptime 11.7 and of zero at 12.5. The work
    // carries only the transaction id, because the record may be gone when it runs.
    scheduleChecked(*watchdogScheduler_, std::max(0.0, drain->second - now),
                    [transactionID](WindowClosureFocusCoordinator& coordinator) { coordinator.signalDrainComplete(transactionID); });
}

// Ties a receipt to the closure that waits for its presentation. This has to happen before
// consumption, so that the claim and the acknowledgement take the transaction into account. For a
// preflight plan the method only checks that plan and receipt agree, and stores nothing.
bool WindowClosureFocusCoordinator::bindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt,
                                                                          const VisibleTargetPresentationOwner& owner) {
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        const auto found = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (found == state.pendingPresentationReceiptsByID.end() || !receiptMatchesPending(receipt, found->second) ||
            found->second.consumedForApplication) {
            return false;
        }
        // A clear names no successor window, so only a publishing receipt can be bound. The
        // baseline must already hold that same window as focused, in the same profile revision.
        const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&receipt.action);
        const auto& baseline = state.focusBaseline;
        if (!accepted || !baseline || baseline->profileID != receipt.profileID || baseline->profileRevision != receipt.profileRevision ||
            baseline->focusedNativeIdentity != accepted->identity) {
            return false;
        }
        if (const auto* transaction = owner.as<VisibleTargetPresentationOwner::ClosureTransaction>()) {
            const auto record = state.transactionsByID.find(transaction->id);
            if (record == state.transactionsByID.end()) return false;
            TransactionRecord& bound = record->second;
            // Receipt and transaction must agree on profile, revision and successor. A mismatch
            // leaves an earlier binding untouched, while success replaces it.
            if (bound.terminalSignaled || !bound.awaitingVerifiedPresentationAcknowledgement || bound.lease.profileID != receipt.profileID ||
                bound.currentProfileRevision != receipt.profileRevision || bound.successorNativeIdentity != accepted->identity ||
                bound.knownIntentRevision != state.knownIntentRevision) {
                return false;
            }
            bound.pendingVerifiedPresentationReceiptID = receipt.id;
            return true;
        }
        if (const auto* preflight = owner.as<VisibleTargetPresentationOwner::ClosurePreflight>()) {
            const auto plan = state.preflightPlansByID.find(preflight->id);
            if (plan == state.preflightPlansByID.end()) return false;
            const PreflightFocusPlan& verified = plan->second;
            return !verified.terminalSignaled && verified.focusProgress.phase == WindowClosureFocusProgress::Phase::verified &&
                   verified.token.profileID == receipt.profileID && verified.currentProfileRevision == receipt.profileRevision &&
                   verified.successorNativeIdentity == accepted->identity && verified.token.knownIntentRevision == state.knownIntentRevision;
        }
        return false;
    });
}

void WindowClosureFocusCoordinator::unbindVerifiedClosurePresentationReceipt(const FocusPresentationReceipt& receipt,
                                                                            const VisibleTargetPresentationOwner& owner) {
    // Binding stores nothing for a preflight plan, so there is nothing to undo. For a transaction,
    // the id comparison below keeps a late call from removing the binding of a newer receipt.
    const auto* transaction = owner.as<VisibleTargetPresentationOwner::ClosureTransaction>();
    if (!transaction) return;
    state_.withLock([&](State& state) {
        const auto record = state.transactionsByID.find(transaction->id);
        // It keeps waiting for a verified presentation.
        if (record != state.transactionsByID.end() && record->second.pendingVerifiedPresentationReceiptID == receipt.id) {
            record->second.pendingVerifiedPresentationReceiptID.reset();
        }
    });
}

}  // namespace corvane
