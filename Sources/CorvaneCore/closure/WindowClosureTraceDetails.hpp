#pragma once

// The details every trace about a closure transaction carries: the lease
// always (ten entries), and the successor, its readiness proof, the sample
// attempt and the failure code when they are known.

#include <cstdint>
#include <optional>

#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/shell/FocusHealthSample.hpp"

namespace corvane {

struct WindowClosureTraceSuccessor {
    Uuid trackingID{};
    std::int32_t pid = 0;
};

TraceDetails windowClosureTraceDetails(const WindowClosureLease& lease, const std::optional<WindowClosureTraceSuccessor>& successor = std::nullopt,
                                       const std::optional<ClosureSuccessorReadinessProof>& readiness = std::nullopt,
                                       const std::optional<int>& convergenceAttempt = std::nullopt,
                                       const std::optional<WindowClosureFailureCode>& terminalReason = std::nullopt);

}  // namespace corvane
