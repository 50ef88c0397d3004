#pragma once

// The native Desktop tracking's operations that the layout engine calls:
// whether a Desktop is still the active Space, and whether the lease an
// operation holds on it is still current.

#include <optional>

#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class DesktopTrackingLayoutOperations {
public:
    virtual ~DesktopTrackingLayoutOperations() = default;

    // Throws DesktopProfileError activeSpaceChangedDuringObservation when the
    // Desktop is no longer the active Space, or, with a transaction id,
    // focusTransitionSuperseded when that transition is no longer current
    // (or activeSpaceChangedDuringObservation when the lease it holds is not).
    virtual void validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) = 0;
    // The selected Space has the Desktop's key, Space UUID and display.
    virtual bool activeSpaceMatches(const DesktopProfile& profile) = 0;
    // Notes a system wake for automatic Space ownership.
    virtual void noteAutomaticSystemDidWake() = 0;
    // Focus reconciliation: whether the transition's destination lease for
    // the Desktop is current; without a lease of its own, whether the
    // Desktop is the active Space.
    virtual bool focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) {
        static_cast<void>(transactionID);
        return activeSpaceMatches(profile);
    }
    // The running focus transition is a WorkArea step onto another visible
    // Desktop (another monitor's) and `space` is where its route carries
    // the keyboard: the change of the active Space to it is the step's own
    // arrival.
    virtual bool isArrivalOfRunningStep(const NativeSpaceInfo& space) const {
        static_cast<void>(space);
        return false;
    }
    // An activation is settling, a stable observation is still owed, the
    // geometry authority is latched or retirement asks for another pass:
    // an automatic pass that proposed nothing was held back, not idle.
    virtual bool automaticOwnershipRequiresRetry() { return false; }
    // After how long Space ownership may have settled, for a retry of the
    // held-back pass; none when ownership owes no retry at a known time.
    virtual std::optional<double> automaticSpaceOwnershipRetryDelay() const { return std::nullopt; }
};

}  // namespace corvane
