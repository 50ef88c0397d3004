#pragma once

// The front-order wait of a focus change: check once without deadlines;
// otherwise check, then for each deadline (seconds after the first check)
// stop once nothing is left, else wait until the deadline, re-validate the
// lease (its error propagates) and check again.

#include <functional>

#include "CorvaneCore/focus/FocusZOrderDelta.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutionModel.hpp"

namespace corvane {

FocusZOrderDelta awaitFocusZOrderConvergence(const FocusVerificationPacing& pacing, const std::function<FocusZOrderDelta()>& check,
                                             const std::function<void()>& validateLease);

}  // namespace corvane
