#pragma once

// What the trace replay asks of the planner: the proposal an automatic
// transaction would commit for an observation and its planner inputs, so a
// recorded proposal can be checked against a fresh one.

#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

class AutomaticProposalAssembly {
public:
    virtual ~AutomaticProposalAssembly() = default;

    virtual AutomaticUpdateProposal assemble(const WorkspaceObservation& observation, const AutomaticProposalAssemblyContext& context) const = 0;
};

}  // namespace corvane
