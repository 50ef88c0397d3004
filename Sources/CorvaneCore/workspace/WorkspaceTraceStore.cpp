#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

#include <utility>

namespace corvane {
namespace {

// The newest entry's value when it equals the new one, so that both hold it once.
template <typename Value>
std::shared_ptr<const Value> traceStoreSharedValue(const std::shared_ptr<const Value>& newest, Value value) {
    if (newest && *newest == value) return newest;
    return std::make_shared<const Value>(std::move(value));
}

}  // namespace

void WorkspaceTraceStore::record(WorkspaceObservation observation, AutomaticUpdateProposal proposal,
                                 std::optional<AutomaticProposalAssemblyContext> assemblyContext) {
    auto [newestWindows, newestContext] = state_.withLock([](const State& state) {
        if (state.entries.empty()) return std::pair<SharedWindows, SharedAssemblyContext>{};
        return std::pair{state.entries.back().windows, state.entries.back().assemblyContext};
    });
    // Compared outside the lock: shared values never change once stored.
    Entry entry{std::move(observation), nullptr, std::move(proposal), nullptr};
    entry.windows = traceStoreSharedValue(newestWindows, std::exchange(entry.observation.windows, {}));
    entry.assemblyContext = traceStoreSharedValue(newestContext, std::move(assemblyContext));
    state_.withLock([&](State& state) {
        state.entries.push_back(std::move(entry));
        while (state.entries.size() > capacity_) state.entries.pop_front();
    });
}

WorkspaceTrace WorkspaceTraceStore::trace() const {
    const auto entries = state_.withLock([](const State& state) { return std::vector<Entry>(state.entries.begin(), state.entries.end()); });
    WorkspaceTrace trace;
    trace.observations.reserve(entries.size());
    trace.proposals.reserve(entries.size());
    trace.assemblyContexts.reserve(entries.size());
    for (const auto& entry : entries) {
        trace.observations.push_back(entry.observation);
        trace.observations.back().windows = *entry.windows;
        trace.proposals.push_back(entry.proposal);
        trace.assemblyContexts.push_back(*entry.assemblyContext);
    }
    return trace;
}

Bytes WorkspaceTraceStore::data() const { return bytesOf(trace().toJSON().dump(2)); }

}  // namespace corvane
