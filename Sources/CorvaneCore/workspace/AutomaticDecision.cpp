/*
 * Converts a journal decision to a JSON object and back, handing mutations, effects and the
 * proposal to their own converters. Both directions spell out the same keys, so a renamed or added
 * field must change in both. Fields that may be absent are written only when set and read through
 * optionalField; the others are always written and read through field.
 */
#include "CorvaneCore/workspace/AutomaticDecision.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {
namespace {

// Parentheses matter here: with braces the library may treat the vector as the single element of
// an outer array. An empty vector becomes an empty array.
nlohmann::json jsonTexts(const std::vector<std::string>& texts) { return nlohmann::json(texts); }

std::vector<std::string> readTexts(const JSONValueReader& reader) {
    return readArray<std::string>(reader, [](const JSONValueReader& element) { return element.string(); });
}

}  // namespace

nlohmann::json AutomaticDecision::toJSON() const {
    // Every inner pair starts with a string, which is what makes the library build an object from
    // this list rather than an array of arrays.
    nlohmann::json json{{"date", jsonDate(date)},
                        {"eventID", eventID},
                        {"spaceGeneration", spaceGeneration},
                        {"activationGeneration", activationGeneration},
                        {"geometryAuthority", geometryAuthority},
                        {"committedMutations", jsonMutations(committedMutations)},
                        {"effects", jsonArray(effects, [](const AutomaticEffectRecord& effect) { return effect.toJSON(); })},
                        {"outcome", outcome},
                        {"frameWrites", jsonTexts(frameWrites)},
                        {"modelDiffs", jsonTexts(modelDiffs)}};
    // An unset optional leaves its key out instead of writing null. A decision with a reason but
    // no candidate thus has "reason" and no "candidate" key.
    if (candidate) json["candidate"] = *candidate;
    if (proposedMutation) json["proposedMutation"] = *proposedMutation;
    if (proposal) json["proposal"] = proposal->toJSON();
    if (reason) json["reason"] = *reason;
    return json;
}

AutomaticDecision AutomaticDecision::fromJSON(const JSONValueReader& reader) {
    AutomaticDecision decision;
    decision.date = reader.field("date").date();
    decision.eventID = reader.field("eventID").uint64();
    decision.spaceGeneration = reader.field("spaceGeneration").uint64();
    decision.activationGeneration = reader.field("activationGeneration").uint64();
    decision.geometryAuthority = reader.field("geometryAuthority").string();
    // A key that yields no field leaves the optional empty, mirroring how toJSON omits it.
    if (auto field = reader.optionalField("candidate")) decision.candidate = field->string();
    if (auto field = reader.optionalField("proposedMutation")) decision.proposedMutation = field->string();
    if (auto field = reader.optionalField("proposal")) decision.proposal = AutomaticUpdateProposal::fromJSON(*field);
    decision.committedMutations = readMutations(reader.field("committedMutations"));
    decision.effects = readArray<AutomaticEffectRecord>(reader.field("effects"),
                                                        [](const JSONValueReader& element) { return AutomaticEffectRecord::fromJSON(element); });
    decision.outcome = reader.field("outcome").string();
    if (auto field = reader.optionalField("reason")) decision.reason = field->string();
    decision.frameWrites = readTexts(reader.field("frameWrites"));
    decision.modelDiffs = readTexts(reader.field("modelDiffs"));
    return decision;
}

}  // namespace corvane
