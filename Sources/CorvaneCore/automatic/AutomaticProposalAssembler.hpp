#pragma once

// Produces the one proposal an automatic transaction commits from the
// observation and the planner inputs. A pure function of its inputs: the
// same observation and context always give the same proposal, which is what
// lets the trace replay check a recorded proposal.

#include <cstdint>
#include <map>
#include <vector>

#include "CorvaneCore/workspace/AutomaticProposalAssembly.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

class AutomaticProposalAssembler : public AutomaticProposalAssembly {
public:
    ~AutomaticProposalAssembler() override = default;

    // The assembled proposal after validation against the observation with
    // the context's `maximumWrites`.
    AutomaticUpdateProposal assemble(const WorkspaceObservation& observation, const AutomaticProposalAssemblyContext& context) const override;

    // A bootstrap pass keeps the first `maximumWrites` frame writes in list
    // order; a window whose write is cut is not placed either, its later
    // focus mutations go with it, and the Desktop is then not marked
    // initialised.
    static std::vector<AutomaticMutation> boundedBootstrapMutations(std::vector<AutomaticMutation> mutations,
                                                                    std::int64_t maximumWrites,
                                                                    const std::map<AutomaticWindowKey, Uuid>& trackingIDByWindowKey);
};

}  // namespace corvane
