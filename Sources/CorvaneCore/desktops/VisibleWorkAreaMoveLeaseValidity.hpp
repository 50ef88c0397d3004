#pragma once

// What the Space ownership asks of the visible WorkArea move leases: whether
// a focus transition took one, and whether it still describes the screen
// for a Desktop. The WorkArea navigation's lease currency answers it.

#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class VisibleWorkAreaMoveLeaseValidity {
public:
    virtual ~VisibleWorkAreaMoveLeaseValidity() = default;

    // Any doubt answers false.
    virtual bool isCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const = 0;
    // Whether the transition took a move lease at all.
    virtual bool holdsLease(FocusTransitionID transactionID) const = 0;
};

}  // namespace corvane
