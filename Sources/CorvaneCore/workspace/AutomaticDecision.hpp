#pragma once

// One entry of the decision journal: what one automatic decision saw,
// proposed, committed and carried out, and how it ended.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"

namespace corvane {

struct AutomaticDecision {
    Date date{};
    std::uint64_t eventID = 0;
    std::uint64_t spaceGeneration = 0;
    std::uint64_t activationGeneration = 0;
    // "authoritative" or "ambiguous".
    std::string geometryAuthority{};
    std::optional<std::string> candidate{};
    std::optional<std::string> proposedMutation{};
    std::optional<AutomaticUpdateProposal> proposal{};
    std::vector<AutomaticMutation> committedMutations{};
    std::vector<AutomaticEffectRecord> effects{};
    // "committed", "withheld", "failed", ...
    std::string outcome{};
    std::optional<std::string> reason{};
    // One per frame-write effect: outcome, ":" and the target rectangle.
    std::vector<std::string> frameWrites{};
    // The model signatures before and after, when the one before was given.
    std::vector<std::string> modelDiffs{};

    nlohmann::json toJSON() const;
    static AutomaticDecision fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
