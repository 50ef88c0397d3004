#pragma once

// The active Space as a test sets it: the Desktop key that is active, and
// the transactions whose focus transition was superseded. Counts the lease
// checks so tests can make one fail after a number of calls.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane::testing {

class FakeDesktopTrackingLayoutOperations final : public DesktopTrackingLayoutOperations {
public:
    void validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) override {
        ++leaseChecks;
        if (beforeLeaseCheck) beforeLeaseCheck(leaseChecks);
        if (transactionID && supersededTransactions.contains(transactionID->rawValue)) throw DesktopProfileError::focusTransitionSuperseded();
        if (const auto held = transactionID && transactionLease ? transactionLease(profile, *transactionID) : std::nullopt) {
            if (!*held) throw DesktopProfileError::activeSpaceChangedDuringObservation();
            return;
        }
        if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
    }

    bool activeSpaceMatches(const DesktopProfile& profile) override {
        ++spaceMatches;
        if (beforeSpaceMatch) beforeSpaceMatch(spaceMatches);
        return activeNativeSpaceID && *activeNativeSpaceID == profile.nativeSpaceID();
    }

    void noteAutomaticSystemDidWake() override { ++wakesNoted; }
    bool automaticOwnershipRequiresRetry() override { return ownershipRequiresRetry; }
    std::optional<double> automaticSpaceOwnershipRetryDelay() const override { return ownershipRetryDelay; }

    std::optional<std::string> activeNativeSpaceID;
    int wakesNoted = 0;
    // What the Space ownership would answer after refusing a lease.
    bool ownershipRequiresRetry = false;
    std::optional<double> ownershipRetryDelay;
    std::set<std::uint64_t> supersededTransactions;
    // Called with the running count before each check, so a test can
    // switch the Space at a chosen point.
    std::function<void(int)> beforeLeaseCheck;
    std::function<void(int)> beforeSpaceMatch;
    // A lease the transaction holds of its own (a window move's): none when
    // it holds none, else whether it still holds for the Desktop.
    std::function<std::optional<bool>(const DesktopProfile&, FocusTransitionID)> transactionLease;
    int leaseChecks = 0;
    int spaceMatches = 0;
};

}  // namespace corvane::testing
