#pragma once

// Whether a refused candidate attempt is worth another attempt of the same
// chain. A window that was just created or focused may not yet show as a
// new candidate, or may still look tracked, so its first attempt gets one
// more try whatever the refusal; otherwise only refusals that a moment can
// mend are retried.

#include <cstdint>

#include "CorvaneCore/autotile/AutomaticCandidateOutcome.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateRejection.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"

namespace corvane {

struct RestrictedCandidateRetryPolicy {
    // transient or terminal.
    static AutomaticCandidateOutcome outcome(RestrictedCandidateRejection rejection, ManagedWindowEventKind trigger, std::int64_t attemptNumber);
    // Whether the first-attempt grace decided the outcome.
    static bool isMaterializationGrace(RestrictedCandidateRejection rejection, ManagedWindowEventKind trigger, std::int64_t attemptNumber);
    // The rejections retried outside the grace, one bit per case in
    // declaration order.
    static bool isTransient(RestrictedCandidateRejection rejection);
};

}  // namespace corvane
