#pragma once

// Produces the one proposal an automatic transaction commits from the
// observation and the planner inputs. A pure function of its inputs: the
// same observation and context always give the same proposal, which is what
// lets the trace replay check a recorded proposal.

#include "CorvaneCore/automatic/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

class AutomaticProposalAssembler {
public:
    virtual ~AutomaticProposalAssembler() = default;

    // The assembled proposal after validation against the observation with
    // the context's `maximumWrites`.
    virtual AutomaticUpdateProposal assemble(const WorkspaceObservation& observation, const AutomaticProposalAssemblyContext& context) const = 0;
};

}  // namespace corvane
