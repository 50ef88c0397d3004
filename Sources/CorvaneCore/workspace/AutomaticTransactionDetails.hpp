#pragma once

// What one automatic transaction planned and did: the observation, the
// planner inputs, the proposal, what was committed and each effect.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

struct AutomaticTransactionDetails {
    std::uint64_t eventID = 0;
    WorkspaceObservation observation{};
    std::optional<AutomaticProposalAssemblyContext> assemblyContext{};
    AutomaticUpdateProposal proposal{};
    std::vector<AutomaticMutation> committedMutations{};
    std::vector<AutomaticEffectRecord> effects{};
};

}  // namespace corvane
