#pragma once

// A store that keeps, per focus transition, the lease of one running
// operation (a Desktop shortcut route, an explicit visible-Desktop focus
// undo, a cross-display WorkArea move, a launch focus presentation). When
// the transition is replaced or finished its entry goes, and the operation
// that filed it no longer finds a current lease under the transition.

#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class FocusTransitionLeaseStore {
public:
    virtual ~FocusTransitionLeaseStore() = default;

    // Removes and drops that transition's entry, under the store's own lock;
    // nothing for a transition without one.
    virtual void removeLease(FocusTransitionID transactionID) = 0;
};

}  // namespace corvane
