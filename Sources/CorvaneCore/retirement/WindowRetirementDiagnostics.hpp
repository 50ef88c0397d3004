#pragma once

// The retirement coordinator's state in numbers, for the diagnostics
// document. The coded form keeps its six keys in declaration order.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/retirement/WindowRetirementQuarantineState.hpp"

namespace corvane {

class JSONValueReader;

struct WindowRetirementDiagnostics {
    WindowRetirementQuarantineState quarantineState = WindowRetirementQuarantineState::normal;
    std::uint64_t transitionGeneration = 0;
    std::int64_t staleWrapperCount = 0;
    std::int64_t suspectedMissingCount = 0;
    std::int64_t unresolvedPreSleepIdentityCount = 0;
    std::int64_t tombstoneCount = 0;

    friend bool operator==(const WindowRetirementDiagnostics&, const WindowRetirementDiagnostics&) = default;

    nlohmann::ordered_json toJSON() const;
    // Every key is required; an unknown quarantine text fails.
    static WindowRetirementDiagnostics fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
