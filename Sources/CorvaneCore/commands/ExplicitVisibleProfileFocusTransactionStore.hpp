#pragma once

// The lease a focus command aimed at a named Desktop keeps for the length
// of its focus transition: the focus model drops it when the transition
// finishes or is replaced, and the presentation reads it to know which
// visible Desktop the command targets.

#include <map>
#include <optional>

#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ExplicitVisibleProfileFocusTransactionStore final : public FocusTransitionLeaseStore {
public:
    // Replaces any lease under that transition.
    void set(FocusTransitionID transactionID, ExplicitUndoTransactionLease lease) {
        state_.withLock([&](Leases& leases) { leases.insert_or_assign(transactionID.rawValue, std::move(lease)); });
    }
    std::optional<ExplicitUndoTransactionLease> remove(FocusTransitionID transactionID) {
        return state_.withLock([&](Leases& leases) -> std::optional<ExplicitUndoTransactionLease> {
            const auto found = leases.find(transactionID.rawValue);
            if (found == leases.end()) return std::nullopt;
            ExplicitUndoTransactionLease lease = std::move(found->second);
            leases.erase(found);
            return lease;
        });
    }
    std::optional<ExplicitUndoTransactionLease> lease(FocusTransitionID transactionID) const {
        return state_.withLock([&](const Leases& leases) -> std::optional<ExplicitUndoTransactionLease> {
            const auto found = leases.find(transactionID.rawValue);
            if (found == leases.end()) return std::nullopt;
            return found->second;
        });
    }
    void removeLease(FocusTransitionID transactionID) override { remove(transactionID); }

private:
    using Leases = std::map<std::uint64_t, ExplicitUndoTransactionLease>;
    StateLocked<Leases> state_{Leases{}, "explicit-visible-profile-focus-transactions"};
};

}  // namespace corvane
