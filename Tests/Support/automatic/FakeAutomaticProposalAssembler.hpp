#pragma once

// A proposal assembler that records what it was asked to assemble and
// answers with a proposal the test chose (by default the context's identity
// mutations, validated like the real assembler's result).

#include <functional>
#include <vector>

#include "CorvaneCore/automatic/AutomaticProposalAssembler.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {

class FakeAutomaticProposalAssembler final : public AutomaticProposalAssembler {
public:
    struct Call {
        WorkspaceObservation observation;
        AutomaticProposalAssemblyContext context;
    };

    using Answer = std::function<AutomaticUpdateProposal(const WorkspaceObservation&, const AutomaticProposalAssemblyContext&)>;

    void answerWith(Answer answer) { answer_ = std::move(answer); }

    AutomaticUpdateProposal assemble(const WorkspaceObservation& observation, const AutomaticProposalAssemblyContext& context) const override {
        calls_.push_back({observation, context});
        if (answer_) return answer_(observation, context);
        const AutomaticUpdateProposal planned{observation.event.id, observation.spaceDescriptor.value_or("unknown"), context.identityMutations,
                                              std::nullopt};
        return AutomaticUpdateEngine{context.maximumWrites}.validate(planned, observation);
    }

    const std::vector<Call>& calls() const { return calls_; }

private:
    Answer answer_;
    mutable std::vector<Call> calls_;
};

}  // namespace corvane
