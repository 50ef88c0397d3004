#pragma once

// The newest recorded automatic updates (observation, proposal and planner
// inputs), kept in memory so that they can be exported and replayed. The
// three lists stay aligned: entry i of each belongs to the same update.

#include <cstddef>
#include <deque>
#include <optional>

#include "CorvaneCore/automatic/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/shell/Bytes.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkspaceTraceStore {
public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit WorkspaceTraceStore(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    WorkspaceTraceStore(const WorkspaceTraceStore&) = delete;
    WorkspaceTraceStore& operator=(const WorkspaceTraceStore&) = delete;

    std::size_t capacity() const { return capacity_; }

    void record(WorkspaceObservation observation, AutomaticUpdateProposal proposal,
                std::optional<AutomaticProposalAssemblyContext> assemblyContext);
    // A copy of the three lists, taken under the lock.
    WorkspaceTrace trace() const;
    // The whole state as one object with "assemblyContexts", "observations"
    // and "proposals", pretty-printed with sorted keys. Throws EncodingError
    // for a number JSON cannot hold.
    Bytes data() const;

private:
    struct State {
        std::deque<WorkspaceObservation> observations;
        std::deque<AutomaticUpdateProposal> proposals;
        std::deque<std::optional<AutomaticProposalAssemblyContext>> assemblyContexts;
    };

    const std::size_t capacity_;
    StateLocked<State> state_{{}, "workspace-trace-store"};
};

}  // namespace corvane
