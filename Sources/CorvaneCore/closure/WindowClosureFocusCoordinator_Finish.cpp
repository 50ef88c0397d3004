/*
 * Classifies focus callbacks that arrive while a window closure is in flight, and ends closure
 * transactions. callbackDisposition picks one live transaction under the state lock and weighs the
 * callback against its successor, verification and drain. What it records there, such as
 * correctionInFlight and requiresBroadReconciliation, later steers the reason signalTerminal gives
 * and the outcome finish returns. signalTerminal marks a record as ended but keeps it, so finish
 * can still take it out and pass its focus displacement on to a terminal reconciliation or a
 * passive suppression.
 */
#include <algorithm>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"

namespace corvane {

namespace {

using LateDisposition = WindowClosureFocusCallbackDisposition;

// A pager, a taskbar or a script acting for the user asked for a window
// since the close: the activation that follows is the user's choice, not
// the window manager's fallback, and the closure leaves it the keyboard.
bool anotherProgramAskedForAnActivationSinceTheClose(const WindowClosureLease& lease, const std::optional<UserInputMark>& userInput) {
    // Without a count from the close or a current reading there is nothing to compare, and the
    // answer is no. With 4 at the close, a reading of 5 is a request since then and 4 is none.
    return lease.requestedActivationsAtClose && userInput && userInput->requestedActivations != *lease.requestedActivationsAtClose;
}

}  // namespace

WindowClosureFocusCallbackDisposition WindowClosureFocusCoordinator::callbackDisposition(
    const std::optional<NativeWindowIdentity>& eventNativeIdentity, const std::optional<NativeWindowIdentity>& freshGlobalNativeIdentity,
    std::optional<std::int32_t> freshFrontmostPID, std::optional<std::uint64_t> operationGeneration, double observedAtUptime,
    std::optional<double> now, double minimumCorrectionBudget) {
    const double at = now.value_or(clock_->uptime());
    const std::optional<UserInputMark> userInput = currentUserInput();
    std::optional<Uuid> superseded;
    const LateDisposition disposition = state_.withLock([&](State& state) {
        // The live transaction that started last decides; of equal starts
        // the first in the map's order.
        TransactionRecord* decider = nullptr;
        for (auto& [id, record] : state.transactionsByID) {
            const auto& lease = record.lease;
            // A record drops out once it is signalled, its lease is no longer held, its deadline
            // has passed or the known intent has moved on. A deadline equal to `at` still counts
            // as live, and the generation matters only when the caller names one.
            if (record.terminalSignaled || !leaseIsHeld(lease, state) || lease.deadlineUptime < at ||
                (operationGeneration && *operationGeneration != lease.operationGeneration) || record.knownIntentRevision != state.knownIntentRevision) {
                continue;
            }
            if (!decider || lease.startedAtUptime > decider->lease.startedAtUptime) decider = &record;
        }
        if (!decider) return LateDisposition::ordinary();
        TransactionRecord& transaction = *decider;
        // A callback observed more than kCallbackLead before the lease started predates this
        // closure, so the transaction has no say in it.
        if (observedAtUptime < transaction.lease.startedAtUptime - kCallbackLead) return LateDisposition::ordinary();
        // Without an identity the callback can be neither matched with the successor nor ruled
        // out. The flag makes finish ask for a broad reconciliation unless its caller reports the
        // effects reconciled.
        if (!eventNativeIdentity) {
            transaction.requiresBroadReconciliation = true;
            return LateDisposition::of(LateDisposition::Kind::withheld);
        }
        // Comes before the verification and drain checks, so a focus the user chose ends the
        // transaction in whichever phase it is. Only the id leaves the lambda, because
        // signalTerminal takes the state lock itself.
        if (focusesAWindowMappedSinceTheClose(transaction.lease, *eventNativeIdentity, freshGlobalNativeIdentity, freshFrontmostPID) ||
            anotherProgramAskedForAnActivationSinceTheClose(transaction.lease, userInput)) {
            superseded = transaction.lease.transactionID;
            return LateDisposition::ordinary();
        }
        const auto& successor = transaction.successorNativeIdentity;
        // Until the successor is verified, only a callback naming it counts as evidence. With no
        // known successor the comparison is against an empty optional, so the callback is
        // withheld.
        if (!transaction.verifiedAtUptime) {
            return LateDisposition::of(eventNativeIdentity == successor ? LateDisposition::Kind::successorEvidence : LateDisposition::Kind::withheld);
        }
        // Verified: the drain is over, or the successor's highlight is not
        // even awaited.
        if (transaction.drainDeadlineUptime && *transaction.drainDeadlineUptime < at) return LateDisposition::ordinary();
        if (!transaction.drainDeadlineUptime && !transaction.awaitingVerifiedPresentationAcknowledgement) return LateDisposition::ordinary();
        if (transaction.selectedEmpty) return LateDisposition::of(LateDisposition::Kind::stale);
        // The event may name another window, but the fresh reading already shows the successor in
        // front, so there is nothing to correct.
        if (freshGlobalNativeIdentity == successor && freshFrontmostPID == transaction.successorPID) return LateDisposition::of(LateDisposition::Kind::stale);
        // A correction needs the event, the global focus and the frontmost process to agree on one
        // window, the initial focus to have been established, and no earlier attempt. That limits
        // a transaction to one correction from here, so two programs cannot keep pulling the focus
        // back and forth.
        if (!freshGlobalNativeIdentity || eventNativeIdentity != freshGlobalNativeIdentity || !freshFrontmostPID ||
            freshGlobalNativeIdentity->process.pid != *freshFrontmostPID || !transaction.initialFocusEstablished ||
            transaction.correctiveFocusAttempts > 0) {
            transaction.requiresBroadReconciliation = true;
            return LateDisposition::of(LateDisposition::Kind::withheld);
        }
        // With a deadline of 10.0 and a budget of 0.2, a callback at 9.7 leaves 0.3 and gets the
        // correction, while one at 9.9 leaves 0.1 and is withheld. A negative budget counts as
        // zero.
        const double remaining = transaction.lease.deadlineUptime - at;
        if (remaining >= std::max(minimumCorrectionBudget, 0.0)) {
            transaction.correctiveFocusAttempts += 1;
            transaction.correctionInFlight = true;
            return LateDisposition::correctiveFocus(transaction.lease.transactionID);
        }
        // Too little time for a correction: it holds the drain, so the
        // watchdog ends the transaction as expired.
        transaction.correctionInFlight = true;
        transaction.requiresBroadReconciliation = true;
        return LateDisposition::of(LateDisposition::Kind::withheld);
    });
    // Ended as the watchdog ends one, off the caller's path: the callback
    // itself is reconciled ordinarily.
    if (superseded) {
        scheduleChecked(*watchdogScheduler_, 0, [id = *superseded](WindowClosureFocusCoordinator& coordinator) {
            coordinator.signalTerminal(id, WindowClosureTerminalReason::superseded);
        });
    }
    return disposition;
}

// Removes the transaction for good, so a second call with the same id returns nothing. The
// displacement is settled in the same hold of the lock, so no other caller sees it with an owner
// that is already gone.
std::optional<WindowClosureFinishOutcome> WindowClosureFocusCoordinator::finish(const Uuid& transactionID, bool positivelyReconciledProvisionalEffects) {
    return state_.withLock([&](State& state) -> std::optional<WindowClosureFinishOutcome> {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end()) return std::nullopt;
        const TransactionRecord transaction = std::move(found->second);
        state.transactionsByID.erase(found);
        pruneCollateralEffectKeys(state);
        const WindowClosureLease& lease = transaction.lease;
        // A newer lease of the same WorkArea stays.
        if (leaseIsHeld(lease, state)) state.leasesByScope.erase(WindowClosureScope::of(lease));

        WindowClosureFinishOutcome outcome{.requiresBroadReconciliation =
                                               transaction.requiresBroadReconciliation && !positivelyReconciledProvisionalEffects};
        const auto stored = state.displacementsByTrackingID.find(lease.destroyedTrackingID);
        // A displacement that has passed to another owner is not this transaction's to settle and
        // stays as it is.
        if (stored == state.displacementsByTrackingID.end() || stored->second.owner != FocusDisplacementOwner::closureTransaction(transactionID)) {
            return outcome;
        }
        if (positivelyReconciledProvisionalEffects) {
            state.displacementsByTrackingID.erase(stored);
            return outcome;
        }
        const FocusDisplacement displacement = stored->second;
        std::optional<PendingTerminalReconciliationStart> start;
        // A successor known by tracking id alone cannot be told apart from
        // the fallback: nothing is handed over.
        if (transaction.successorTrackingID.has_value() == transaction.successorNativeIdentity.has_value()) {
            // The two empty arguments are the release and start handlers that a callback handoff
            // passes here. This path returns the token in the outcome instead.
            start = createTerminalReconciliation(displacement, lease.destroyedNativeIdentity, transaction.currentProfileRevision, lease.operationGeneration,
                                                 transaction.successorTrackingID, transaction.successorNativeIdentity, {}, {}, state);
        }
        if (!start) {
            installPassiveSuppression(displacement, lease.destroyedNativeIdentity, state);
            state.displacementsByTrackingID.erase(lease.destroyedTrackingID);
            return outcome;
        }
        outcome.terminalReconciliation = start->token;
        return outcome;
    });
}

void WindowClosureFocusCoordinator::signalWatchdog(const Uuid& transactionID) { signalTerminal(transactionID, std::nullopt); }

// Takes effect once per transaction: a later signal, or one for an id already finished, finds
// nothing to do and leaves the handler empty.
void WindowClosureFocusCoordinator::signalTerminal(const Uuid& transactionID, std::optional<WindowClosureTerminalReason> given) {
    std::function<void(WindowClosureTerminalReason)> handler;
    WindowClosureTerminalReason reason = WindowClosureTerminalReason::expired;
    state_.withLock([&](State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled) return;
        TransactionRecord& record = found->second;
        // A verified transaction with a correction still in flight, or with its presentation not
        // yet acknowledged, is not settled and ends as expired unless the caller gave a reason.
        const bool settled = record.verifiedAtUptime && !record.correctionInFlight && !record.awaitingVerifiedPresentationAcknowledgement;
        reason = given.value_or(settled ? WindowClosureTerminalReason::drainCompleted : WindowClosureTerminalReason::expired);
        record.terminalSignaled = true;
        if (leaseIsHeld(record.lease, state)) state.leasesByScope.erase(WindowClosureScope::of(record.lease));
        handler = record.onTerminal;
    });
    // Runs on a copy and outside the lock, so the handler can call finish, which takes the lock
    // and erases the record the handler came from.
    if (handler) handler(reason);
}

}  // namespace corvane
