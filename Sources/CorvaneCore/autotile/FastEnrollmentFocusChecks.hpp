#pragma once

// The checks around the fast enrollment of a just-activated application's
// focused window, as the auto-tile controller makes them between its
// observations: the window focused when the attempt starts and whether
// focus is still on it or on the candidate, and whether (and why) the fast
// path must stop now. The fast enrollment facet answers it.

#include <cstdint>
#include <memory>

#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"

namespace corvane {

class ManagedWindow;

class FastEnrollmentFocusChecks {
public:
    virtual ~FastEnrollmentFocusChecks() = default;

    // The focused window of the process when the attempt starts, and whether
    // focus is still on it, or on the candidate.
    virtual std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t targetPID) = 0;
    virtual bool automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) = 0;
    virtual bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) = 0;
    // Off the model queue: whether the fast path must stop now, and why.
    virtual bool automaticFastPathShouldAbort() const = 0;
    virtual FastEnrollmentRejection automaticFastPathAbortReason() const = 0;
};

}  // namespace corvane
