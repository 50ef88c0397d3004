/*
 * Converts the outcome of a replay, and the frame writes it carries, to and from JSON. The result
 * delegates to the proposals, models and effects it contains, each of which reads and writes its
 * own part. Nothing is recomputed on reading: flags and violations come back as they were stored.
 */
#include "CorvaneCore/workspace/AutomaticTraceReplayResult.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {
namespace {

// Wraps the rectangle functions as objects that can be passed to the flat pair templates, for both
// the keyed and the tracked frames.
const auto writeRect = [](const Rect& rect) { return jsonRect(rect); };
const auto readRectValue = [](const JSONValueReader& element) { return readRect(element); };

}  // namespace

// The frame maps are written in key order, while the two mutation lists keep the order of the
// writes.
nlohmann::json AutomaticReplayEffectState::toJSON() const {
    return {{"keyedFrames", jsonFlatPairs(keyedFrames, [](const AutomaticWindowKey& key) { return key.toJSON(); }, writeRect)},
            {"trackedFrames", jsonFlatPairs(trackedFrames, [](const Uuid& uuid) { return jsonUuid(uuid); }, writeRect)},
            {"attempted", jsonMutations(attempted)},
            {"succeeded", jsonMutations(succeeded)}};
}

// All four fields are required. Empty maps and lists are still written by toJSON as empty arrays,
// so they are found here.
AutomaticReplayEffectState AutomaticReplayEffectState::fromJSON(const JSONValueReader& reader) {
    AutomaticReplayEffectState state;
    state.keyedFrames = readFlatPairs<AutomaticWindowKey, Rect>(
        reader.field("keyedFrames"), [](const JSONValueReader& element) { return AutomaticWindowKey::fromJSON(element); }, readRectValue);
    state.trackedFrames =
        readFlatPairs<Uuid, Rect>(reader.field("trackedFrames"), [](const JSONValueReader& element) { return element.uuid(); }, readRectValue);
    // Attempted and succeeded are read separately and not checked against each other.
    state.attempted = readMutations(reader.field("attempted"));
    state.succeeded = readMutations(reader.field("succeeded"));
    return state;
}

// Both models are written in full even when the replay was rolled back and they are equal, so a
// reader need not look at the flag to find the final model.
nlohmann::json AutomaticTraceReplayResult::toJSON() const {
    return {{"rebuiltProposal", rebuiltProposal.toJSON()},
            {"recordedProposal", recordedProposal.toJSON()},
            {"proposalMatches", proposalMatches},
            {"modelBefore", modelBefore.toJSON()},
            {"modelAfter", modelAfter.toJSON()},
            {"effects", effects.toJSON()},
            {"modelRolledBack", modelRolledBack},
            {"violations", violations}};
}

// Every field is required, since toJSON writes them all without condition.
AutomaticTraceReplayResult AutomaticTraceReplayResult::fromJSON(const JSONValueReader& reader) {
    AutomaticTraceReplayResult result;
    result.rebuiltProposal = AutomaticUpdateProposal::fromJSON(reader.field("rebuiltProposal"));
    result.recordedProposal = AutomaticUpdateProposal::fromJSON(reader.field("recordedProposal"));
    // The stored verdict is taken as it is; the two proposals just read are not compared again.
    result.proposalMatches = reader.field("proposalMatches").boolean();
    result.modelBefore = AutomaticReplayModel::fromJSON(reader.field("modelBefore"));
    result.modelAfter = AutomaticReplayModel::fromJSON(reader.field("modelAfter"));
    result.effects = AutomaticReplayEffectState::fromJSON(reader.field("effects"));
    result.modelRolledBack = reader.field("modelRolledBack").boolean();
    // An array and not a set, because order and repeated texts are part of the result and of its
    // equality.
    result.violations = readArray<std::string>(reader.field("violations"), [](const JSONValueReader& element) { return element.string(); });
    return result;
}

}  // namespace corvane
