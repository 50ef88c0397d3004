#include "CorvaneCore/workspace/WorkspaceTraceStore.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "CorvaneCore/workspace/WorkspaceTraceRows.hpp"

namespace corvane {
namespace {

// What a map's or a set's row is indexed by in the trace rows: a map's key,
// or a set's row itself, since either holds one row per key.
template <typename Map>
const typename Map::key_type& traceStoreRowKey(const typename Map::value_type& row) {
    if constexpr (std::is_same_v<typename Map::key_type, typename Map::value_type>) {
        return row;
    } else {
        return row.first;
    }
}

template <typename Map>
auto traceStoreKeyHash() {
    return [](const typename Map::value_type& row) { return std::hash<typename Map::key_type>{}(traceStoreRowKey<Map>(row)); };
}

template <typename Map>
using TraceStoreMapRows = SharedWorkspaceTraceRows<typename Map::value_type>;

// A map handed over gives up its rows; one only read has the rows no entry
// holds yet copied.
template <typename Map, typename Rows>
TraceStoreMapRows<Map> traceStoreMapRows(const TraceStoreMapRows<Map>& newest, Rows&& map) {
    return sharedWorkspaceTraceRows<typename Map::value_type>(newest, std::forward<Rows>(map), traceStoreKeyHash<Map>());
}

template <typename Map, typename OptionalRows>
std::optional<TraceStoreMapRows<Map>> traceStoreMapRows(const std::optional<TraceStoreMapRows<Map>>& newest, OptionalRows&& map) {
    if (!map) return std::nullopt;
    return traceStoreMapRows<Map>(newest.value_or(nullptr), *std::forward<OptionalRows>(map));
}

// A part of an update: taken out of it, left empty, when the update was
// handed over; read where it is otherwise.
template <typename Update, typename Part>
decltype(auto) takenOrRead(Part& part) {
    if constexpr (std::is_lvalue_reference_v<Update>) {
        return static_cast<const Part&>(part);
    } else {
        return std::exchange(part, Part{});
    }
}

// The observation without its windows, which an entry holds row by row.
// Field by field: a whole copy with its windows cleared afterwards leaves
// the allocator holding their memory, pass after pass.
WorkspaceObservation withoutWindows(const WorkspaceObservation& observation) {
    WorkspaceObservation rest;
    rest.event = observation.event;
    rest.spaceDescriptor = observation.spaceDescriptor;
    rest.activationGeneration = observation.activationGeneration;
    rest.geometryIsAuthoritative = observation.geometryIsAuthoritative;
    rest.visibleDisplayFrame = observation.visibleDisplayFrame;
    rest.simultaneousGeometryChanges = observation.simultaneousGeometryChanges;
    rest.workspaceOperationIsCurrent = observation.workspaceOperationIsCurrent;
    return rest;
}

WorkspaceObservation withoutWindows(WorkspaceObservation&& observation) {
    observation.windows = {};
    return std::move(observation);
}

// The planner inputs without the per-window maps and set that an entry holds
// row by row.
AutomaticProposalAssemblyContext withoutPerWindowMaps(const AutomaticProposalAssemblyContext& context) {
    AutomaticProposalAssemblyContext rest;
    rest.state.profileID = context.state.profileID;
    rest.state.activeWorkAreaID = context.state.activeWorkAreaID;
    rest.state.focusedWindow = context.state.focusedWindow;
    rest.state.workAreaFrames = context.state.workAreaFrames;
    rest.identityMutations = context.identityMutations;
    rest.lifecycleMutations = context.lifecycleMutations;
    rest.initializationProfileID = context.initializationProfileID;
    rest.isBootstrap = context.isBootstrap;
    rest.maximumWrites = context.maximumWrites;
    return rest;
}

// Called once its per-window maps and set have been taken out.
AutomaticProposalAssemblyContext withoutPerWindowMaps(AutomaticProposalAssemblyContext&& context) { return std::move(context); }

template <typename Map>
std::optional<Map> traceStoreMap(const std::optional<TraceStoreMapRows<Map>>& rows) {
    if (!rows) return std::nullopt;
    return workspaceTraceMap<Map>(**rows);
}

}  // namespace

// The per-window maps and the set of suppressed drift windows of one
// entry's planner inputs, each held row by row so that its rows can be
// shared with the newest entry's; `rest` holds the other inputs with these
// left empty.
struct WorkspaceTraceStore::StoredAssemblyContext {
    using Placements = std::map<AutomaticWindowKey, WindowPlacement>;
    using EnrollmentDestinations = std::map<AutomaticWindowKey, std::int64_t>;
    using TrackingIDs = std::map<AutomaticWindowKey, Uuid>;
    using IdentitiesByWindowKey = std::map<AutomaticWindowKey, NativeWindowIdentity>;
    using IdentitiesByTrackingID = std::map<Uuid, NativeWindowIdentity>;
    using SuppressedDriftWindows = std::set<AutomaticWindowKey>;

    AutomaticProposalAssemblyContext rest;
    TraceStoreMapRows<Placements> placements;
    TraceStoreMapRows<EnrollmentDestinations> enrollmentDestinations;
    TraceStoreMapRows<TrackingIDs> trackingIDByWindowKey;
    std::optional<TraceStoreMapRows<IdentitiesByWindowKey>> nativeIdentityByWindowKey;
    std::optional<TraceStoreMapRows<IdentitiesByTrackingID>> nativeIdentityByTrackingID;
    std::optional<TraceStoreMapRows<SuppressedDriftWindows>> suppressedDriftWindows;

    bool sharesEveryPartWith(const StoredAssemblyContext& other) const {
        return rest == other.rest && placements == other.placements && enrollmentDestinations == other.enrollmentDestinations &&
               trackingIDByWindowKey == other.trackingIDByWindowKey && nativeIdentityByWindowKey == other.nativeIdentityByWindowKey &&
               nativeIdentityByTrackingID == other.nativeIdentityByTrackingID && suppressedDriftWindows == other.suppressedDriftWindows;
    }

    // `context` is an optional planner inputs, handed over or only read.
    template <typename Context>
    static SharedAssemblyContext sharing(const SharedAssemblyContext& newest, Context&& context) {
        if (!context) return nullptr;
        static const StoredAssemblyContext nothingShared{};
        const StoredAssemblyContext& previous = newest ? *newest : nothingShared;
        auto& inputs = *context;
        StoredAssemblyContext stored;
        stored.placements = traceStoreMapRows<Placements>(previous.placements, takenOrRead<Context>(inputs.state.placements));
        stored.enrollmentDestinations =
            traceStoreMapRows<EnrollmentDestinations>(previous.enrollmentDestinations, takenOrRead<Context>(inputs.state.enrollmentDestinations));
        stored.trackingIDByWindowKey = traceStoreMapRows<TrackingIDs>(previous.trackingIDByWindowKey, takenOrRead<Context>(inputs.trackingIDByWindowKey));
        stored.nativeIdentityByWindowKey =
            traceStoreMapRows<IdentitiesByWindowKey>(previous.nativeIdentityByWindowKey, takenOrRead<Context>(inputs.nativeIdentityByWindowKey));
        stored.nativeIdentityByTrackingID =
            traceStoreMapRows<IdentitiesByTrackingID>(previous.nativeIdentityByTrackingID, takenOrRead<Context>(inputs.nativeIdentityByTrackingID));
        stored.suppressedDriftWindows = traceStoreMapRows<SuppressedDriftWindows>(previous.suppressedDriftWindows,
                                                                                  takenOrRead<Context>(inputs.state.suppressedDriftWindows));
        stored.rest = withoutPerWindowMaps(std::forward<Context>(context).value());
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
        context.state.suppressedDriftWindows = traceStoreMap<SuppressedDriftWindows>(stored->suppressedDriftWindows);
        return context;
    }
};

void WorkspaceTraceStore::record(WorkspaceObservation&& observation, AutomaticUpdateProposal proposal,
                                 std::optional<AutomaticProposalAssemblyContext>&& assemblyContext) {
    recordSharing(std::move(observation), std::make_shared<const AutomaticUpdateProposal>(std::move(proposal)), std::move(assemblyContext));
}

void WorkspaceTraceStore::record(const WorkspaceObservation& observation, AutomaticUpdateProposal proposal,
                                 const std::optional<AutomaticProposalAssemblyContext>& assemblyContext) {
    recordSharing(observation, std::make_shared<const AutomaticUpdateProposal>(std::move(proposal)), assemblyContext);
}

void WorkspaceTraceStore::record(const WorkspaceObservation& observation, SharedAutomaticUpdateProposal proposal,
                                 const std::optional<AutomaticProposalAssemblyContext>& assemblyContext) {
    recordSharing(observation, std::move(proposal), assemblyContext);
}

template <typename Observation, typename AssemblyContext>
void WorkspaceTraceStore::recordSharing(Observation&& observation, SharedAutomaticUpdateProposal proposal, AssemblyContext&& assemblyContext) {
    auto [newestWindows, newestContext] = state_.withLock([](const State& state) {
        if (state.entries.empty()) return std::pair<SharedWindows, SharedAssemblyContext>{};
        // The newest planner inputs held, not only the newest entry's: an
        // update recorded without them (one withheld before planning) must
        // not leave the next one copying every row of its per-window maps.
        const auto held = std::ranges::find_if(state.entries.rbegin(), state.entries.rend(),
                                               [](const Entry& entry) { return entry.assemblyContext != nullptr; });
        return std::pair{state.entries.back().windows, held == state.entries.rend() ? nullptr : held->assemblyContext};
    });
    // Compared outside the lock: shared values never change once stored.
    Entry entry{{}, nullptr, std::move(proposal), nullptr};
    entry.windows = sharedWorkspaceTraceRows<WorkspaceObservation::Window>(newestWindows, takenOrRead<Observation>(observation.windows),
                                                                         std::hash<WorkspaceObservation::Window>{});
    entry.observation = withoutWindows(std::forward<Observation>(observation));
    entry.assemblyContext = StoredAssemblyContext::sharing(newestContext, std::forward<AssemblyContext>(assemblyContext));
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
        trace.proposals.push_back(*entry.proposal);
        trace.assemblyContexts.push_back(StoredAssemblyContext::restored(entry.assemblyContext));
    }
    return trace;
}

Bytes WorkspaceTraceStore::data() const { return bytesOf(trace().toJSON().dump(2)); }

}  // namespace corvane
