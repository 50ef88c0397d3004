#pragma once

// Decides whether the system's view of window geometry is trustworthy
// enough for automatic frame writes: the Accessibility frames and the
// window server's bounds must agree (within the frame tolerance) and have
// converged for the minimum interval, with ambiguity and system layout
// changes latched. Decided under the gate's own lock.

#include <cstdint>
#include <vector>

#include "CorvaneCore/automatic/AutomaticGeometryAuthoritySample.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate {
public:
    static constexpr double kFrameTolerance = 18;
    static constexpr double kMinimumConvergenceInterval = 0.1;

    virtual ~AutomaticGeometryAuthorityGate() = default;

    virtual bool permitsAutomaticEffects(const std::vector<AutomaticGeometryAuthoritySample>& samples, double now) = 0;
    // The geometry generation that presentation currency and undo compare.
    virtual std::uint64_t systemLayoutGeneration() const = 0;
};

}  // namespace corvane
