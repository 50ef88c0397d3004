/*
 * Repeats a front-order check along a schedule of deadlines and returns the last delta, converged
 * or not.
 */
#include "CorvaneCore/focus/FocusZOrderConvergence.hpp"

namespace corvane {

FocusZOrderDelta awaitFocusZOrderConvergence(const FocusVerificationPacing& pacing, const std::function<FocusZOrderDelta()>& check,
                                             const std::function<void()>& validateLease) {
    if (pacing.deadlines.empty()) return check();
    const auto now = [&] { return pacing.uptimeProvider ? pacing.uptimeProvider() : 0.0; };
    const double start = now();
    FocusZOrderDelta delta = check();
    for (const double deadline : pacing.deadlines) {
        if (delta.converged()) break;
        // Deadlines count from the start, not from the previous check: at 0.15 s a deadline of 0.3
        // leaves 0.15 to wait, and one already past is not waited for.
        const double remaining = deadline - (now() - start);
        if (remaining > 0 && pacing.waiter) pacing.waiter(remaining);
        validateLease();
        delta = check();
    }
    return delta;
}

}  // namespace corvane
