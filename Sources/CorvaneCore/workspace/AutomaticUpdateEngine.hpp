#pragma once

// The common gate of automatic proposals: holds a proposal against the
// observation it was planned from and either passes it unchanged or returns
// it withheld, with no mutations and the reason of the first rule it breaks.

#include <cstdint>

#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

struct AutomaticUpdateEngine {
    // The reason given when more windows changed their frames at once than a
    // plan can be trusted with.
    static constexpr const char* kSimultaneousGeometryReason = "simultaneous geometry circuit breaker";

    // The most frame writes a proposal may carry.
    std::int64_t maximumWrites = 8;

    AutomaticUpdateProposal validate(const AutomaticUpdateProposal& proposal, const WorkspaceObservation& observation) const;

    // Whether a frame write's target lies within the visible display frame;
    // touching edges count as inside.
    static bool liesInside(const Rect& target, const Rect& frame);
};

}  // namespace corvane
