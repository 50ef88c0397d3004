#pragma once

// What the presentation asks the closure focus arbiter about the closure
// work a running focus transition belongs to: the lease of the closure
// transaction or the token of the preflight plan bound to it, whose
// recorded visible target the presentation re-proves. Each takes the state
// lock once, reading the clock before it. The closure focus arbiter
// implements it.

#include <optional>

#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct WindowClosureLease;
struct WindowClosurePreflightFocusPlanToken;

class FocusTransitionClosureWork {
public:
    virtual ~FocusTransitionClosureWork() = default;

    // The lease of the closure transaction that runs under that focus
    // transition and has not signalled its end; none without one.
    virtual std::optional<WindowClosureLease> transactionLease(FocusTransitionID focusTransitionID) const = 0;
    // The token of the live preflight plan bound to that focus transition.
    virtual std::optional<WindowClosurePreflightFocusPlanToken> preflightPlanToken(FocusTransitionID focusTransitionID) const = 0;
};

}  // namespace corvane
