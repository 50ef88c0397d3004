#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

#include <cstdint>
#include <map>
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

// The per-window maps of one entry's planner inputs, each held apart so that
// it can be shared with the newest entry's alone; `rest` holds the others
// with these maps left empty.
struct WorkspaceTraceStore::StoredAssemblyContext {
    AutomaticProposalAssemblyContext rest;
    std::shared_ptr<const std::map<AutomaticWindowKey, WindowPlacement>> placements;
    std::shared_ptr<const std::map<AutomaticWindowKey, std::int64_t>> enrollmentDestinations;
    std::shared_ptr<const std::map<AutomaticWindowKey, Uuid>> trackingIDByWindowKey;
    std::shared_ptr<const std::optional<std::map<AutomaticWindowKey, NativeWindowIdentity>>> nativeIdentityByWindowKey;
    std::shared_ptr<const std::optional<std::map<Uuid, NativeWindowIdentity>>> nativeIdentityByTrackingID;

    bool sharesEveryPartWith(const StoredAssemblyContext& other) const {
        return rest == other.rest && placements == other.placements && enrollmentDestinations == other.enrollmentDestinations &&
               trackingIDByWindowKey == other.trackingIDByWindowKey && nativeIdentityByWindowKey == other.nativeIdentityByWindowKey &&
               nativeIdentityByTrackingID == other.nativeIdentityByTrackingID;
    }

    static SharedAssemblyContext sharing(const SharedAssemblyContext& newest, std::optional<AutomaticProposalAssemblyContext> context) {
        if (!context) return nullptr;
        static const StoredAssemblyContext nothingShared{};
        const StoredAssemblyContext& previous = newest ? *newest : nothingShared;
        StoredAssemblyContext stored;
        stored.placements = traceStoreSharedValue(previous.placements, std::exchange(context->state.placements, {}));
        stored.enrollmentDestinations = traceStoreSharedValue(previous.enrollmentDestinations, std::exchange(context->state.enrollmentDestinations, {}));
        stored.trackingIDByWindowKey = traceStoreSharedValue(previous.trackingIDByWindowKey, std::exchange(context->trackingIDByWindowKey, {}));
        stored.nativeIdentityByWindowKey =
            traceStoreSharedValue(previous.nativeIdentityByWindowKey, std::exchange(context->nativeIdentityByWindowKey, std::nullopt));
        stored.nativeIdentityByTrackingID =
            traceStoreSharedValue(previous.nativeIdentityByTrackingID, std::exchange(context->nativeIdentityByTrackingID, std::nullopt));
        stored.rest = std::move(*context);
        if (newest && stored.sharesEveryPartWith(*newest)) return newest;
        return std::make_shared<const StoredAssemblyContext>(std::move(stored));
    }

    static std::optional<AutomaticProposalAssemblyContext> restored(const SharedAssemblyContext& stored) {
        if (!stored) return std::nullopt;
        AutomaticProposalAssemblyContext context = stored->rest;
        context.state.placements = *stored->placements;
        context.state.enrollmentDestinations = *stored->enrollmentDestinations;
        context.trackingIDByWindowKey = *stored->trackingIDByWindowKey;
        context.nativeIdentityByWindowKey = *stored->nativeIdentityByWindowKey;
        context.nativeIdentityByTrackingID = *stored->nativeIdentityByTrackingID;
        return context;
    }
};

void WorkspaceTraceStore::record(WorkspaceObservation observation, AutomaticUpdateProposal proposal,
                                 std::optional<AutomaticProposalAssemblyContext> assemblyContext) {
    auto [newestWindows, newestContext] = state_.withLock([](const State& state) {
        if (state.entries.empty()) return std::pair<SharedWindows, SharedAssemblyContext>{};
        return std::pair{state.entries.back().windows, state.entries.back().assemblyContext};
    });
    // Compared outside the lock: shared values never change once stored.
    Entry entry{std::move(observation), nullptr, std::move(proposal), nullptr};
    entry.windows = traceStoreSharedValue(newestWindows, std::exchange(entry.observation.windows, {}));
    entry.assemblyContext = StoredAssemblyContext::sharing(newestContext, std::move(assemblyContext));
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
        trace.assemblyContexts.push_back(StoredAssemblyContext::restored(entry.assemblyContext));
    }
    return trace;
}

Bytes WorkspaceTraceStore::data() const { return bytesOf(trace().toJSON().dump(2)); }

}  // namespace corvane
