#include <algorithm>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

WindowClosureVerifiedCommitResult WindowClosureFocusCoordinator::commitVerifiedIfCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration,
                                                                                         ClosureSuccessorReadinessProof readiness,
                                                                                         std::optional<double> now,
                                                                                         const WindowClosureVerifiedCommitOperation& commit) {
    const double at = now.value_or(clock_->uptime());
    std::optional<double> drainDeadline;
    const WindowClosureVerifiedCommitResult result = state_.withLock([&](State& state) {
        if (state.isShuttingDown || !leaseIsHeld(lease, state)) return WindowClosureVerifiedCommitResult::stale();
        const auto found = state.transactionsByID.find(lease.transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled) return WindowClosureVerifiedCommitResult::stale();
        if (operationGeneration != lease.operationGeneration || lease.knownIntentRevision != state.knownIntentRevision || !(at <= lease.deadlineUptime)) {
            return WindowClosureVerifiedCommitResult::stale();
        }
        if (commit.validation && !commit.validation()) return WindowClosureVerifiedCommitResult::stale();
        if (commit.expectedFocusedNativeIdentity && !commit.sourceProfileRevision) return WindowClosureVerifiedCommitResult::stale();
        if (commit.operation) {
            if (const auto failure = commit.operation()) return WindowClosureVerifiedCommitResult::failed(*failure);
        }
        TransactionRecord& record = found->second;
        if (commit.expectedFocusedNativeIdentity) {
            const auto accepted = acceptVerifiedBaseline(commit, lease.profileID, state);
            if (!accepted) {
                if (commit.rollbackOperation) commit.rollbackOperation();
                return WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::canonicalOwnershipChanged);
            }
            record.currentProfileRevision = *accepted;
        }
        record.readiness = readiness;
        record.correctionInFlight = false;
        record.selectedEmpty = false;
        record.verifiedAtUptime = at;
        record.pendingVerifiedPresentationReceiptID.reset();
        if (commit.expectedFocusedNativeIdentity) {
            // The model's focus changed: the drain waits for the successor's
            // highlight to be acknowledged.
            record.drainDeadlineUptime.reset();
            record.awaitingVerifiedPresentationAcknowledgement = true;
        } else {
            record.drainDeadlineUptime = std::min(at + kPostVerificationDrain, lease.deadlineUptime);
            record.awaitingVerifiedPresentationAcknowledgement = false;
            drainDeadline = record.drainDeadlineUptime;
        }
        return WindowClosureVerifiedCommitResult::committed();
    });
    if (drainDeadline) scheduleDrainCompletion(lease.transactionID, *drainDeadline, at);
    return result;
}

bool WindowClosureFocusCoordinator::markSelectedEmpty(const Uuid& transactionID, std::optional<double> now) {
    const double at = now.value_or(clock_->uptime());
    std::optional<double> drainDeadline;
    state_.withLock([&](State& state) {
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end() || found->second.terminalSignaled || at > found->second.lease.deadlineUptime) return;
        TransactionRecord& record = found->second;
        record.selectedEmpty = true;
        record.awaitingVerifiedPresentationAcknowledgement = false;
        record.pendingVerifiedPresentationReceiptID.reset();
        record.initialFocusEstablished = true;
        record.correctiveFocusAttempts = 1;
        record.correctionInFlight = false;
        record.verifiedAtUptime = at;
        record.drainDeadlineUptime = std::min(at + kPostVerificationDrain, record.lease.deadlineUptime);
        drainDeadline = record.drainDeadlineUptime;
    });
    if (!drainDeadline) return false;
    scheduleDrainCompletion(transactionID, *drainDeadline, at);
    return true;
}

void WindowClosureFocusCoordinator::scheduleDrainCompletion(const Uuid& transactionID, double drainDeadlineUptime, double now) {
    scheduleChecked(*watchdogScheduler_, drainDeadlineUptime - now,
                    [transactionID](WindowClosureFocusCoordinator& coordinator) { coordinator.signalDrainComplete(transactionID); });
}

void WindowClosureFocusCoordinator::signalDrainComplete(const Uuid& transactionID) {
    std::function<void(WindowClosureTerminalReason)> handler;
    state_.withLock([&](State& state) {
        const double now = clock_->uptime();
        const auto found = state.transactionsByID.find(transactionID);
        if (found == state.transactionsByID.end()) return;
        TransactionRecord& record = found->second;
        // A drain task of an older deadline, or one a correction holds back,
        // leaves the record to the current deadline.
        if (record.terminalSignaled || record.correctionInFlight || !record.drainDeadlineUptime || *record.drainDeadlineUptime > now) return;
        record.terminalSignaled = true;
        handler = record.onTerminal;
    });
    if (handler) handler(WindowClosureTerminalReason::drainCompleted);
}

void WindowClosureFocusCoordinator::expireCompletedDrains(std::optional<double> now) {
    const double at = now.value_or(clock_->uptime());
    std::vector<std::function<void(WindowClosureTerminalReason)>> handlers = state_.withLock([&](State& state) {
        std::vector<std::function<void(WindowClosureTerminalReason)>> collected;
        for (auto& [id, record] : state.transactionsByID) {
            if (record.terminalSignaled || !record.verifiedAtUptime || record.correctionInFlight || !record.drainDeadlineUptime ||
                *record.drainDeadlineUptime > at) {
                continue;
            }
            record.terminalSignaled = true;
            collected.push_back(record.onTerminal);
        }
        return collected;
    });
    for (const auto& handler : handlers) {
        if (handler) handler(WindowClosureTerminalReason::drainCompleted);
    }
}

}  // namespace corvane
