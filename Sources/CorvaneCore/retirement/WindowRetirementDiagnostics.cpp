/*
 * Converts the diagnostics record to JSON and back under the same six keys, with the quarantine
 * state written as its case name instead of a number.
 */
#include "CorvaneCore/retirement/WindowRetirementDiagnostics.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

// The ordered type keeps insertion order; plain nlohmann::json would sort the keys and put
// transitionGeneration after tombstoneCount.
nlohmann::ordered_json WindowRetirementDiagnostics::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["quarantineState"] = caseName(quarantineState);
    json["transitionGeneration"] = transitionGeneration;
    json["staleWrapperCount"] = staleWrapperCount;
    json["suspectedMissingCount"] = suspectedMissingCount;
    json["unresolvedPreSleepIdentityCount"] = unresolvedPreSleepIdentityCount;
    json["tombstoneCount"] = tombstoneCount;
    return json;
}

// A braced initialiser evaluates left to right, so the fields are read in the order written, and
// of two bad keys the earlier is met first.
WindowRetirementDiagnostics WindowRetirementDiagnostics::fromJSON(const JSONValueReader& reader) {
    return {
        .quarantineState = reader.field("quarantineState").enumCase<WindowRetirementQuarantineState>(),
        .transitionGeneration = reader.field("transitionGeneration").uint64(),
        .staleWrapperCount = reader.field("staleWrapperCount").int64(),
        .suspectedMissingCount = reader.field("suspectedMissingCount").int64(),
        .unresolvedPreSleepIdentityCount = reader.field("unresolvedPreSleepIdentityCount").int64(),
        .tombstoneCount = reader.field("tombstoneCount").int64(),
    };
}

}  // namespace corvane
