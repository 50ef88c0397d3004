#pragma once

// The launch state's ids as traces show them: each absent when the arbiter
// holds no such thing.

#include <optional>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchCoordinatorTraceSnapshot {
    std::optional<Uuid> destinationRevision{};
    std::optional<Uuid> reservationID{};
    std::optional<Uuid> sessionID{};
    std::optional<Uuid> claimID{};
    friend bool operator==(const WorkAreaLaunchCoordinatorTraceSnapshot&, const WorkAreaLaunchCoordinatorTraceSnapshot&) = default;
};

}  // namespace corvane
