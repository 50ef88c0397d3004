#pragma once

// One scheduled candidate attempt: the window event it came from, the
// planner's key of the window when it has one, and the generations and
// enrollment intent it was scheduled under. Declared here as the value
// record the automatic capture request is derived from.

#include <cstdint>
#include <optional>

#include "CorvaneCore/automatic/AutomaticWindowKey.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowCandidateHint {
    ManagedWindowEvent event{};
    std::optional<AutomaticWindowKey> key{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<Uuid> enrollmentIntentID{};

    friend bool operator==(const WindowCandidateHint&, const WindowCandidateHint&) = default;
};

}  // namespace corvane
