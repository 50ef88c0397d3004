#pragma once

// The launch focus leases, one per focus transition that focuses a claimed
// launch window, with the state of that focus's presentation: which attempt
// is current and whether one retry after it is reserved. Each attempt is
// retried at most once, and a retry begins only from the attempt it was
// reserved for. The store's lock is ranked outside the launch arbiter's:
// the handoff completes its claim and the currency checks consult the
// arbiter while holding it (`withLockedLease`), and taking the store's lock
// under the arbiter's is a runtime fault.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/presentation/LogicalLaunchFocusTransactions.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class LogicalLaunchFocusLeaseCurrency;

class LogicalLaunchFocusTransactionStore final : public LogicalLaunchFocusTransactions {
public:
    static constexpr const char* kLockName = "corvane.logical-launch-focus-transactions";

    struct PendingRetry {
        FocusTransitionID transactionID;
        std::uint64_t afterAttempt = 0;
        NativeWindowIdentity nativeIdentity;
        friend bool operator==(const PendingRetry&, const PendingRetry&) = default;
    };
    struct ActiveContinuation {
        FocusTransitionID transactionID;
        std::uint64_t attempt = 0;
        bool retryScheduled = false;
        NativeWindowIdentity nativeIdentity;
        friend bool operator==(const ActiveContinuation&, const ActiveContinuation&) = default;
    };
    struct StartedRetry {
        LogicalLaunchFocusTransactionLease lease;
        std::uint64_t attempt = 0;
    };

    // Without a currency judge no launch focus or presentation is current.
    explicit LogicalLaunchFocusTransactionStore(Runtime& runtime, std::shared_ptr<const LogicalLaunchFocusLeaseCurrency> currency = nullptr);

    // Stores a fresh lease (attempt 0, no retry) as attempt 1; refused when
    // the transition already has one.
    bool armInitialPresentation(const LogicalLaunchFocusTransactionLease& lease, FocusTransitionID transactionID);
    // Reserves the one retry after that attempt, while it is the current
    // attempt and no retry is reserved; the updated lease.
    std::optional<LogicalLaunchFocusTransactionLease> reservePresentationRetry(FocusTransitionID transactionID, std::uint64_t afterAttempt);
    // Starts the retry reserved after that attempt: the next attempt.
    std::optional<StartedRetry> beginReservedPresentationRetry(FocusTransitionID transactionID, std::uint64_t afterAttempt);
    // No order: callers must not rely on one.
    std::vector<PendingRetry> pendingPresentationRetries() const;
    std::vector<ActiveContinuation> activePresentationContinuations() const;
    void remove(FocusTransitionID transactionID);

    // Runs `body` with the transition's stored lease (null without one) while
    // the store's lock is held, so that it may consult the launch arbiter and
    // write the lease (the completed destination's revision) in one step.
    template <class Body>
    decltype(auto) withLockedLease(FocusTransitionID transactionID, Body&& body) {
        return state_.withLock([&](Leases& leases) {
            const auto found = leases.find(transactionID);
            return body(found == leases.end() ? static_cast<LogicalLaunchFocusTransactionLease*>(nullptr) : &found->second);
        });
    }

    // The focus-transition interfaces.
    std::optional<LogicalLaunchFocusTransactionLease> lease(FocusTransitionID transactionID) const override;
    // Each judges the stored lease while the store's lock is held.
    bool logicalLaunchFocusLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const override;
    bool logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID transactionID) const override;
    void removeLease(FocusTransitionID transactionID) override { remove(transactionID); }

private:
    using Leases = std::map<FocusTransitionID, LogicalLaunchFocusTransactionLease>;
    static std::optional<LogicalLaunchFocusTransactionLease> storedLease(const Leases& leases, FocusTransitionID transactionID);
    Locked<Leases> state_;
    std::shared_ptr<const LogicalLaunchFocusLeaseCurrency> currency_;
};

}  // namespace corvane
