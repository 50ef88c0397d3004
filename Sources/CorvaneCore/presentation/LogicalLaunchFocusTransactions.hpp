#pragma once

// The launch focus leases the launch handoff keeps per focus transition,
// and the two questions other subsystems ask of them: the Space lease and
// the presentation target of a transition ask whether the launch focus
// still holds for a Desktop, the presentation owner check whether the
// launch may still present. Each takes the store's lock, judges the lease
// stored for the transition and releases the lock once it has answered; a
// transition without a lease is never current. A transition that finishes
// or is replaced drops its entry. Launch handoff implements it.

#include <optional>

#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactionLease.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class LogicalLaunchFocusTransactions : public FocusTransitionLeaseStore {
public:
    // The lease stored for that transition, copied under the store's lock.
    virtual std::optional<LogicalLaunchFocusTransactionLease> lease(FocusTransitionID transactionID) const = 0;
    // The launch focus of that transition still holds for that Desktop.
    virtual bool logicalLaunchFocusLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const = 0;
    // The presentation of that transition is still the current attempt.
    virtual bool logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID transactionID) const = 0;
};

}  // namespace corvane
