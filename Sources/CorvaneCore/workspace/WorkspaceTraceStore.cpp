#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

namespace corvane {

void WorkspaceTraceStore::record(WorkspaceObservation observation, AutomaticUpdateProposal proposal,
                                 std::optional<AutomaticProposalAssemblyContext> assemblyContext) {
    state_.withLock([&](State& state) {
        state.observations.push_back(std::move(observation));
        state.proposals.push_back(std::move(proposal));
        state.assemblyContexts.push_back(std::move(assemblyContext));
        // The same count leaves every list, so the entries stay aligned.
        while (state.observations.size() > capacity_) {
            state.observations.pop_front();
            state.proposals.pop_front();
            state.assemblyContexts.pop_front();
        }
    });
}

WorkspaceTrace WorkspaceTraceStore::trace() const {
    return state_.withLock([](const State& state) {
        return WorkspaceTrace{{state.observations.begin(), state.observations.end()},
                              {state.proposals.begin(), state.proposals.end()},
                              {state.assemblyContexts.begin(), state.assemblyContexts.end()}};
    });
}

Bytes WorkspaceTraceStore::data() const { return bytesOf(trace().toJSON().dump(2)); }

}  // namespace corvane
