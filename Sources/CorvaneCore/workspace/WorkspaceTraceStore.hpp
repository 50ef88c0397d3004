#pragma once

// The newest recorded automatic updates (observation, proposal and planner
// inputs), kept in memory so that they can be exported and replayed. The
// three lists stay aligned: entry i of each belongs to the same update.
//
// On an idle desktop every full scan records the same windows and the same
// planner inputs again, each as large as the desktop: an entry shares its
// windows and its planner inputs with the entry before when they are equal,
// so that a full store of an unchanging desktop holds them about once. While
// windows come and go or are tiled, consecutive entries differ in a few
// windows only: each window and each row of a per-window map or set of the
// planner inputs is shared on its own (WorkspaceTraceRows.hpp).

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceRows.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkspaceTraceStore {
public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit WorkspaceTraceStore(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    WorkspaceTraceStore(const WorkspaceTraceStore&) = delete;
    WorkspaceTraceStore& operator=(const WorkspaceTraceStore&) = delete;

    std::size_t capacity() const { return capacity_; }

    void record(WorkspaceObservation&& observation, AutomaticUpdateProposal proposal,
                std::optional<AutomaticProposalAssemblyContext>&& assemblyContext);
    // The same for an update held elsewhere as well: only the windows and
    // map rows that the newest entry does not hold already are copied.
    void record(const WorkspaceObservation& observation, AutomaticUpdateProposal proposal,
                const std::optional<AutomaticProposalAssemblyContext>& assemblyContext);
    // The same, with a proposal that another record holds too; it must not be none.
    void record(const WorkspaceObservation& observation, SharedAutomaticUpdateProposal proposal,
                const std::optional<AutomaticProposalAssemblyContext>& assemblyContext);
    // A copy of the three lists, as they stood at one moment.
    WorkspaceTrace trace() const;
    // The whole state as one object with "assemblyContexts", "observations"
    // and "proposals", pretty-printed with sorted keys. Throws EncodingError
    // for a number JSON cannot hold.
    Bytes data() const;

private:
    using SharedWindows = SharedWorkspaceTraceRows<WorkspaceObservation::Window>;
    // Planner inputs held as parts shared between entries; none when absent.
    struct StoredAssemblyContext;
    using SharedAssemblyContext = std::shared_ptr<const StoredAssemblyContext>;

    struct Entry {
        // Its windows are held in `windows`, shared with other entries.
        WorkspaceObservation observation;
        SharedWindows windows;
        SharedAutomaticUpdateProposal proposal;
        SharedAssemblyContext assemblyContext;
    };

    struct State {
        std::deque<Entry> entries;
    };

    // Shared by both kinds of record: the observation and the planner
    // inputs are moved from when handed over, copied from otherwise.
    template <typename Observation, typename AssemblyContext>
    void recordSharing(Observation&& observation, SharedAutomaticUpdateProposal proposal, AssemblyContext&& assemblyContext);

    const std::size_t capacity_;
    StateLocked<State> state_{{}, "workspace-trace-store"};
};

}  // namespace corvane
