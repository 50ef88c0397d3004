/*
 * Converts a trace to and from JSON while keeping its lists aligned by index, since an
 * observation, its proposal and its context are matched by position alone. The element types do
 * their own conversion.
 */
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {

nlohmann::json WorkspaceTrace::toJSON() const {
    auto contexts = nlohmann::json::array();
    // Skipping an absent context would shift later ones onto the wrong update, so it takes up a
    // null slot.
    for (const auto& context : assemblyContexts) contexts.push_back(context ? context->toJSON() : nlohmann::json(nullptr));
    return {{"observations", jsonArray(observations, [](const WorkspaceObservation& observation) { return observation.toJSON(); })},
            {"proposals", jsonArray(proposals, [](const AutomaticUpdateProposal& proposal) { return proposal.toJSON(); })},
            {"assemblyContexts", std::move(contexts)}};
}

WorkspaceTrace WorkspaceTrace::fromJSON(const JSONValueReader& reader) {
    WorkspaceTrace trace;
    trace.observations = readArray<WorkspaceObservation>(reader.field("observations"),
                                                         [](const JSONValueReader& element) { return WorkspaceObservation::fromJSON(element); });
    trace.proposals = readArray<AutomaticUpdateProposal>(reader.field("proposals"),
                                                         [](const JSONValueReader& element) { return AutomaticUpdateProposal::fromJSON(element); });
    if (auto field = reader.optionalField("assemblyContexts")) {
        for (const auto& element : field->elements()) {
            // Null is tested before fromJSON so that the entry keeps its index: [null, c] gives an
            // absent context at 0 and c at 1.
            if (element.json().is_null()) {
                trace.assemblyContexts.emplace_back(std::nullopt);
            } else {
                trace.assemblyContexts.emplace_back(AutomaticProposalAssemblyContext::fromJSON(element));
            }
        }
    } else {
        trace.assemblyContexts.assign(trace.observations.size(), std::nullopt);
    }
    return trace;
}

}  // namespace corvane
