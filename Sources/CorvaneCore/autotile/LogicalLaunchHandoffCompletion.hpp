#pragma once

// A launch handoff that moved its window into the launch destination's
// WorkArea: the session, the destination revision it claimed and the
// revision that replaced it.

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct LogicalLaunchHandoffCompletion {
    Uuid sessionID{};
    Uuid claimedDestinationRevision{};
    Uuid replacementDestinationRevision{};

    friend bool operator==(const LogicalLaunchHandoffCompletion&, const LogicalLaunchHandoffCompletion&) = default;
};

}  // namespace corvane
