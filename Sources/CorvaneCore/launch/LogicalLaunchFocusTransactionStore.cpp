/*
 * Holds one lease per focus transition and counts its presentation attempts. Arming stores attempt
 * 1; each further attempt is first reserved and then begun, and both calls name the attempt they
 * follow, so a late or repeated call finds a different number and gets nothing. A lease stays
 * until it is removed. Questions of currency go to the checker while the lock is held.
 */
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"

#include "CorvaneCore/launch/LogicalLaunchFocusLeaseCurrency.hpp"

namespace corvane {

LogicalLaunchFocusTransactionStore::LogicalLaunchFocusTransactionStore(Runtime& runtime, std::shared_ptr<const LogicalLaunchFocusLeaseCurrency> currency)
    : state_(runtime.makeMutex(kLockName)), currency_(std::move(currency)) {}

// False means nothing was stored, and a lease already kept for this transition is left as it is,
// so arming twice cannot set its count back to 1.
bool LogicalLaunchFocusTransactionStore::armInitialPresentation(const LogicalLaunchFocusTransactionLease& lease, FocusTransitionID transactionID) {
    return state_.withLock([&](Leases& leases) {
        if (leases.contains(transactionID)) return false;
        // Only a lease that has not been started is accepted, since the count begins here.
        if (lease.presentationAttempt != 0 || lease.retryScheduledAfterAttempt) return false;
        LogicalLaunchFocusTransactionLease stored = lease;
        stored.presentationAttempt = 1;
        leases.emplace(transactionID, std::move(stored));
        return true;
    });
}

// Claims the single retry that may follow an attempt. With the count at 1, the first call with
// afterAttempt 1 succeeds and a second gets nothing; once the retry has begun the count is 2, and
// 1 no longer matches.
std::optional<LogicalLaunchFocusTransactionLease> LogicalLaunchFocusTransactionStore::reservePresentationRetry(FocusTransitionID transactionID,
                                                                                                              std::uint64_t afterAttempt) {
    return state_.withLock([&](Leases& leases) -> std::optional<LogicalLaunchFocusTransactionLease> {
        const auto found = leases.find(transactionID);
        if (found == leases.end() || found->second.presentationAttempt != afterAttempt || found->second.retryScheduledAfterAttempt) return std::nullopt;
        // The count itself does not move yet: until the retry begins, the earlier attempt remains
        // the current one.
        found->second.retryScheduledAfterAttempt = afterAttempt;
        return found->second;
    });
}

// The second half of a retry, to be called with the same afterAttempt as the reservation. It turns
// attempt 1 into 2 and returns the lease as it stands after the change.
std::optional<LogicalLaunchFocusTransactionStore::StartedRetry> LogicalLaunchFocusTransactionStore::beginReservedPresentationRetry(
    FocusTransitionID transactionID, std::uint64_t afterAttempt) {
    return state_.withLock([&](Leases& leases) -> std::optional<StartedRetry> {
        const auto found = leases.find(transactionID);
        if (found == leases.end()) return std::nullopt;
        LogicalLaunchFocusTransactionLease& lease = found->second;
        // An unset reservation compares unequal to any number, so a retry that was never reserved,
        // or was already begun, is refused here.
        if (lease.presentationAttempt != afterAttempt || lease.retryScheduledAfterAttempt != afterAttempt) return std::nullopt;
        // Clearing the mark lets the new attempt be followed by a reservation of its own; left in
        // place, it would block every later retry.
        lease.retryScheduledAfterAttempt.reset();
        lease.presentationAttempt = afterAttempt + 1;
        return StartedRetry{lease, lease.presentationAttempt};
    });
}

// Each entry carries the attempt number that beginReservedPresentationRetry expects for it. The
// list is a copy, and a retry may be begun or its lease removed before the caller acts on it.
std::vector<LogicalLaunchFocusTransactionStore::PendingRetry> LogicalLaunchFocusTransactionStore::pendingPresentationRetries() const {
    return state_.withLock([](const Leases& leases) {
        std::vector<PendingRetry> pending;
        for (const auto& [id, lease] : leases) {
            if (lease.retryScheduledAfterAttempt) pending.push_back({id, *lease.retryScheduledAfterAttempt, lease.launchClaim.candidate.nativeIdentity});
        }
        return pending;
    });
}

// Lists the leases whether or not a retry is waiting and tells the two apart by a flag.
std::vector<LogicalLaunchFocusTransactionStore::ActiveContinuation> LogicalLaunchFocusTransactionStore::activePresentationContinuations() const {
    return state_.withLock([](const Leases& leases) {
        std::vector<ActiveContinuation> active;
        for (const auto& [id, lease] : leases) {
            if (lease.presentationAttempt == 0) continue;
            active.push_back({id, lease.presentationAttempt, lease.retryScheduledAfterAttempt.has_value(), lease.launchClaim.candidate.nativeIdentity});
        }
        return active;
    });
}

// Removing an unknown transition does nothing. Afterwards, reserving or beginning a retry for it
// yields nothing, so a retry still waiting simply ends.
void LogicalLaunchFocusTransactionStore::remove(FocusTransitionID transactionID) {
    state_.withLock([&](Leases& leases) { leases.erase(transactionID); });
}

// Takes no lock itself: it must be called from inside withLock, with the map received there.
std::optional<LogicalLaunchFocusTransactionLease> LogicalLaunchFocusTransactionStore::storedLease(const Leases& leases, FocusTransitionID transactionID) {
    const auto found = leases.find(transactionID);
    if (found == leases.end()) return std::nullopt;
    return found->second;
}

// The copy can be out of date as soon as it is returned. To learn whether a lease still holds, use
// the two functions below.
std::optional<LogicalLaunchFocusTransactionLease> LogicalLaunchFocusTransactionStore::lease(FocusTransitionID transactionID) const {
    return state_.withLock([&](const Leases& leases) { return storedLease(leases, transactionID); });
}

// The answer is known before the lock is released, so a lease that ends
// meanwhile cannot be judged on a stale copy.
bool LogicalLaunchFocusTransactionStore::logicalLaunchFocusLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const {
    if (!currency_) return false;
    // An unknown transition reaches the checker as an empty lease, which it answers with false.
    return state_.withLock([&](const Leases& leases) { return currency_->focusLeaseIsCurrent(storedLease(leases, transactionID), profile); });
}

// Needs no profile, as it asks only whether the presentation may go on. Without a checker the
// answer is false here too, never an assumed yes.
bool LogicalLaunchFocusTransactionStore::logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID transactionID) const {
    if (!currency_) return false;
    return state_.withLock([&](const Leases& leases) { return currency_->continuationIsCurrent(storedLease(leases, transactionID)); });
}

}  // namespace corvane
