/*
 * Records which window a registered closure transaction is to focus next, which candidates it has
 * given up and whether its initial focus is marked as established. Each call looks the record up
 * by transaction ID under the state lock, and the calls that change it answer false once the
 * record is gone or its terminal has been signalled. Setting a different successor or skipping the
 * current one clears the progress made for the old one, which also reopens the one-time mark that
 * noteFocusAttempt takes.
 */
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// A new successor starts its progress afresh.
void resetSuccessorProgress(WindowClosureTransactionRecord& record) {
    record.initialFocusEstablished = false;
    record.correctiveFocusAttempts = 0;
    record.correctionInFlight = false;
    record.verifiedAtUptime.reset();
    record.drainDeadlineUptime.reset();
    record.awaitingVerifiedPresentationAcknowledgement = false;
    record.pendingVerifiedPresentationReceiptID.reset();
}

}  // namespace

bool WindowClosureFocusCoordinator::setSuccessor(const Uuid& transactionID, const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity,
                                                 std::int32_t pid, std::optional<ClosureSuccessorReadinessProof> readiness) {
    return state_.withLock([&](State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled) return false;
        TransactionRecord& record = found->second;
        // Repeating the same tracking ID keeps the attempts and verification already recorded and
        // refreshes only the identity, pid and any readiness given. The comparison has to come
        // before the assignment below, or a change would never be noticed.
        if (record.successorTrackingID != trackingID) {
            resetSuccessorProgress(record);
            record.selectedEmpty = false;
        }
        record.successorTrackingID = trackingID;
        record.successorNativeIdentity = nativeIdentity;
        record.successorPID = pid;
        if (readiness) record.readiness = readiness;
        return true;
    });
}

bool WindowClosureFocusCoordinator::skipSuccessor(const Uuid& transactionID, const Uuid& trackingID) {
    return state_.withLock([&](State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled) return false;
        TransactionRecord& record = found->second;
        record.skippedSuccessorTrackingIDs.insert(trackingID);
        // Skipping B while A is the successor only adds B to the set; A and its progress stay as
        // they are.
        if (record.successorTrackingID == trackingID) {
            record.successorTrackingID.reset();
            record.successorNativeIdentity.reset();
            record.successorPID.reset();
            record.readiness.reset();
            resetSuccessorProgress(record);
        }
        return true;
    });
}

std::set<Uuid> WindowClosureFocusCoordinator::skippedSuccessorTrackingIDs(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        return found == state.transactionsByID.end() ? std::set<Uuid>{} : found->second.skippedSuccessorTrackingIDs;
    });
}

// Tests and sets in one locked step: of two calls for the same successor the first gets true and
// the second false.
bool WindowClosureFocusCoordinator::noteFocusAttempt(const Uuid& transactionID) {
    return state_.withLock([&](State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled || found->second.initialFocusEstablished) return false;
        found->second.initialFocusEstablished = true;
        return true;
    });
}

// Still answers after the terminal signal while the record exists; an unknown ID reads as false.
bool WindowClosureFocusCoordinator::initialFocusWasEstablished(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        return found != state.transactionsByID.end() && found->second.initialFocusEstablished;
    });
}

bool WindowClosureFocusCoordinator::transactionRemovalWasCommitted(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        return found != state.transactionsByID.end() && found->second.removalCommitted;
    });
}

}  // namespace corvane
