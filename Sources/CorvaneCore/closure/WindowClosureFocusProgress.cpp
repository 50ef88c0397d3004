/*
 * Grants a verified closure focus one late correction, and moves it from verified to claimed only
 * when the timing leaves room for it.
 */
#include <algorithm>
#include <cmath>

#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"

namespace corvane {

bool WindowClosureFocusProgress::claimLateCorrection(double observedAtUptime, double now, double deadlineUptime, double drainLifetime,
                                                     double minimumCorrectionBudget) {
    if (phase != Phase::verified || !verifiedAtUptime || correctiveAttempts != 0) return false;
    if (!std::isfinite(observedAtUptime) || !std::isfinite(now)) return false;
    const double verifiedAt = *verifiedAtUptime;
    if (!(verifiedAt <= observedAtUptime && observedAtUptime <= now)) return false;
    // The limit is the earlier of two times and is itself too late: verified at 10 with a lifetime
    // of 2 and a deadline of 11.5, a claim at 11.4 passes here and one at 11.5 does not.
    if (!(now < std::min(verifiedAt + drainLifetime, deadlineUptime))) return false;
    const double remaining = deadlineUptime - now;
    if (!(remaining >= std::max(minimumCorrectionBudget, 0.0))) return false;
    correctiveAttempts = 1;
    phase = Phase::claimed;
    verifiedAtUptime.reset();
    return true;
}

}  // namespace corvane
