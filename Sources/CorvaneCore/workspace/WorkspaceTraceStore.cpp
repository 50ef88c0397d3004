#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "CorvaneCore/workspace/WorkspaceTraceRows.hpp"

namespace corvane {
namespace {

// The value of a map's row in a trace rows' index: its key alone, since a
// map holds one row per key.
template <typename Map>
auto traceStoreKeyHash() {
    return [](const typename Map::value_type& row) { return std::hash<typename Map::key_type>{}(row.first); };
}

template <typename Map>
using TraceStoreMapRows = SharedWorkspaceTraceRows<typename Map::value_type>;

template <typename Map>
TraceStoreMapRows<Map> traceStoreMapRows(const TraceStoreMapRows<Map>& newest, Map map) {
    return sharedWorkspaceTraceRows<typename Map::value_type>(newest, std::move(map), traceStoreKeyHash<Map>());
}

template <typename Map>
std::optional<TraceStoreMapRows<Map>> traceStoreMapRows(const std::optional<TraceStoreMapRows<Map>>& newest, std::optional<Map> map) {
    if (!map) return std::nullopt;
    return traceStoreMapRows<Map>(newest.value_or(nullptr), std::move(*map));
}

template <typename Map>
std::optional<Map> traceStoreMap(const std::optional<TraceStoreMapRows<Map>>& rows) {
    if (!rows) return std::nullopt;
    return workspaceTraceMap<Map>(**rows);
}

}  // namespace

// The per-window maps of one entry's planner inputs, each held row by row
// so that its rows can be shared with the newest entry's; `rest` holds the
// other inputs with these maps left empty.
struct WorkspaceTraceStore::StoredAssemblyContext {
    using Placements = std::map<AutomaticWindowKey, WindowPlacement>;
    using EnrollmentDestinations = std::map<AutomaticWindowKey, std::int64_t>;
    using TrackingIDs = std::map<AutomaticWindowKey, Uuid>;
    using IdentitiesByWindowKey = std::map<AutomaticWindowKey, NativeWindowIdentity>;
    using IdentitiesByTrackingID = std::map<Uuid, NativeWindowIdentity>;

    AutomaticProposalAssemblyContext rest;
    TraceStoreMapRows<Placements> placements;
    TraceStoreMapRows<EnrollmentDestinations> enrollmentDestinations;
    TraceStoreMapRows<TrackingIDs> trackingIDByWindowKey;
    std::optional<TraceStoreMapRows<IdentitiesByWindowKey>> nativeIdentityByWindowKey;
    std::optional<TraceStoreMapRows<IdentitiesByTrackingID>> nativeIdentityByTrackingID;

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
        stored.placements = traceStoreMapRows(previous.placements, std::exchange(context->state.placements, {}));
        stored.enrollmentDestinations = traceStoreMapRows(previous.enrollmentDestinations, std::exchange(context->state.enrollmentDestinations, {}));
        stored.trackingIDByWindowKey = traceStoreMapRows(previous.trackingIDByWindowKey, std::exchange(context->trackingIDByWindowKey, {}));
        stored.nativeIdentityByWindowKey =
            traceStoreMapRows(previous.nativeIdentityByWindowKey, std::exchange(context->nativeIdentityByWindowKey, std::nullopt));
        stored.nativeIdentityByTrackingID =
            traceStoreMapRows(previous.nativeIdentityByTrackingID, std::exchange(context->nativeIdentityByTrackingID, std::nullopt));
        stored.rest = std::move(*context);
        if (newest && stored.sharesEveryPartWith(*newest)) return newest;
        return std::make_shared<const StoredAssemblyContext>(std::move(stored));
    }

    static std::optional<AutomaticProposalAssemblyContext> restored(const SharedAssemblyContext& stored) {
        if (!stored) return std::nullopt;
        AutomaticProposalAssemblyContext context = stored->rest;
        context.state.placements = workspaceTraceMap<Placements>(*stored->placements);
        context.state.enrollmentDestinations = workspaceTraceMap<EnrollmentDestinations>(*stored->enrollmentDestinations);
        context.trackingIDByWindowKey = workspaceTraceMap<TrackingIDs>(*stored->trackingIDByWindowKey);
        context.nativeIdentityByWindowKey = traceStoreMap<IdentitiesByWindowKey>(stored->nativeIdentityByWindowKey);
        context.nativeIdentityByTrackingID = traceStoreMap<IdentitiesByTrackingID>(stored->nativeIdentityByTrackingID);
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
    entry.windows = sharedWorkspaceTraceRows<WorkspaceObservation::Window>(newestWindows, std::exchange(entry.observation.windows, {}),
                                                                         std::hash<WorkspaceObservation::Window>{});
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
        trace.observations.back().windows = workspaceTraceList(*entry.windows);
        trace.proposals.push_back(entry.proposal);
        trace.assemblyContexts.push_back(StoredAssemblyContext::restored(entry.assemblyContext));
    }
    return trace;
}

Bytes WorkspaceTraceStore::data() const { return bytesOf(trace().toJSON().dump(2)); }

}  // namespace corvane
