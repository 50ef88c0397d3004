#pragma once

// Replays recorded automatic updates without touching any window: rebuilds
// each proposal from the recorded inputs, applies it to the small abstract
// model and reports whether the proposal came out the same and whether the
// model stayed consistent. Pure: safe on any thread.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticProposalAssembly.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/workspace/AutomaticReplayModel.hpp"
#include "CorvaneCore/workspace/AutomaticTraceReplayResult.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"
#include "CorvaneCore/workspace/WorkspaceTrace.hpp"

namespace corvane {

class WorkspaceTraceReplay {
public:
    // A proposal recorded without planner inputs is rebuilt by validation
    // alone, with the live system's write cap.
    static constexpr std::int64_t kMaximumWritesWithoutContext = 8;

    explicit WorkspaceTraceReplay(const AutomaticProposalAssembly& assembler) : assembler_(&assembler) {}

    AutomaticTraceReplayResult replayEntry(const WorkspaceObservation& observation, const AutomaticUpdateProposal& recordedProposal,
                                           const std::optional<AutomaticProposalAssemblyContext>& context,
                                           const AutomaticReplayModel& initialModel,
                                           const std::optional<AutomaticReplayFault>& fault = std::nullopt) const;

    // Every entry below the smaller of the observation and proposal counts,
    // each from the model its own planner inputs give, without a fault.
    std::vector<AutomaticTraceReplayResult> replayTrace(const WorkspaceTrace& trace) const;

    // The results as one JSON array, pretty-printed with sorted keys. Throws
    // EncodingError for a number JSON cannot hold.
    static Bytes data(const std::vector<AutomaticTraceReplayResult>& results);

private:
    AutomaticUpdateProposal rebuild(const WorkspaceObservation& observation, const AutomaticUpdateProposal& recordedProposal,
                                    const std::optional<AutomaticProposalAssemblyContext>& context) const;

    const AutomaticProposalAssembly* assembler_;
};

}  // namespace corvane
