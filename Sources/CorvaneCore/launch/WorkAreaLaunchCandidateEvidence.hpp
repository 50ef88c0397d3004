#pragma once

// A just-committed window staged with the launch arbiter as the candidate of
// a launch session: which session, the destination revision it was staged
// for and when its creation was observed.

#include <cstdint>
#include <optional>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchCandidateEvidence {
    Uuid sessionID{};
    Uuid destinationRevision{};
    double eventObservedAtUptime = 0;
    std::int32_t pid = 0;
    std::optional<std::int64_t> windowID{};

    friend bool operator==(const WorkAreaLaunchCandidateEvidence&, const WorkAreaLaunchCandidateEvidence&) = default;
};

}  // namespace corvane
