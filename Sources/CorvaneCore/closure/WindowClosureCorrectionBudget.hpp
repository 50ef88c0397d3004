#pragma once

// The time one corrective focus of a closure needs: the focus executor's
// last verification deadline, its wait for the focus request's verdict and
// a little slack. A closure transaction is corrected only while its lease
// has this much left.

#include <algorithm>
#include <vector>

namespace corvane {

inline double windowClosureMinimumCorrectionBudget(const std::vector<double>& focusVerificationDeadlines) {
    constexpr double kFocusRequestVerdictWait = 0.5;
    constexpr double kSlack = 0.05;
    const double lastDeadline = focusVerificationDeadlines.empty() ? 0.0 : *std::ranges::max_element(focusVerificationDeadlines);
    return lastDeadline + kFocusRequestVerdictWait + kSlack;
}

}  // namespace corvane
