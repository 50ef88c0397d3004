/*
 * Picks the frame writes out of a proposal and converts proposals and mutation lists to and from
 * JSON. The two list functions are free functions because the assembly context and the replay
 * effects store mutation lists in the same form.
 */
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {

// Returns copies, so the result stays usable apart from the proposal; it is empty for a withheld
// one.
std::vector<AutomaticMutation> AutomaticUpdateProposal::frameWrites() const {
    std::vector<AutomaticMutation> writes;
    for (const auto& mutation : mutations) {
        if (mutation.isFrameWrite()) writes.push_back(mutation);
    }
    return writes;
}

nlohmann::json jsonMutations(const std::vector<AutomaticMutation>& mutations) {
    return jsonArray(mutations, [](const AutomaticMutation& mutation) { return mutation.toJSON(); });
}

// Keeps the array order, which for a proposal is the order of application.
std::vector<AutomaticMutation> readMutations(const JSONValueReader& reader) {
    return readArray<AutomaticMutation>(reader, [](const JSONValueReader& element) { return AutomaticMutation::fromJSON(element); });
}

nlohmann::json AutomaticUpdateProposal::toJSON() const {
    nlohmann::json json{{"eventID", eventID}, {"spaceDescriptor", spaceDescriptor}, {"mutations", jsonMutations(mutations)}};
    // The presence of this field is what marks a stored proposal as withheld, so it is written
    // only when a reason is set.
    if (withholdingReason) json["withholdingReason"] = *withholdingReason;
    return json;
}

AutomaticUpdateProposal AutomaticUpdateProposal::fromJSON(const JSONValueReader& reader) {
    AutomaticUpdateProposal proposal;
    proposal.eventID = reader.field("eventID").uint64();
    proposal.spaceDescriptor = reader.field("spaceDescriptor").string();
    proposal.mutations = readMutations(reader.field("mutations"));
    if (auto field = reader.optionalField("withholdingReason")) proposal.withholdingReason = field->string();
    return proposal;
}

}  // namespace corvane
