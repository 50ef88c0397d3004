#pragma once

// A recorded decision's proposal, committed mutations and effects with each
// mutation held once. A committed decision repeats its proposal's mutations
// in its committed mutations and again in its effects, each as large as the
// desktop while windows are tiled: the committed mutations and each
// effect's mutation are held as positions among the proposal's, and only a
// mutation the proposal does not hold is kept on its own. The proposal is
// held shared, so that the trace store can hold the same copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvaneCore/workspace/AutomaticEffectRecord.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"

namespace corvane {

class AutomaticDecisionMutations {
public:
    AutomaticDecisionMutations() = default;

    // `proposal` (none when the decision had none) and the committed
    // mutations and effects taken out of `decision`, which is left without them.
    static AutomaticDecisionMutations takenFrom(AutomaticDecision& decision, SharedAutomaticUpdateProposal proposal);

    // Gives `decision` back the proposal, committed mutations and effects.
    void restoreInto(AutomaticDecision& decision) const;

private:
    // An effect without its mutation, which `mutation` names by position.
    struct StoredEffect {
        std::uint32_t mutation = 0;
        AutomaticEffectRecord::Outcome outcome = AutomaticEffectRecord::Outcome::attempted;
        std::uint64_t spaceLeaseGeneration = 0;
        std::uint64_t geometryLeaseGeneration = 0;
        std::optional<std::string> error{};
    };

    // Positions below the proposal's count are the proposal's mutations;
    // those past it are `unproposed_`.
    std::uint32_t positionOf(AutomaticMutation&& mutation, std::uint32_t& hint);
    const AutomaticMutation& mutationAt(std::uint32_t position) const;
    std::uint32_t proposedCount() const;

    SharedAutomaticUpdateProposal proposal_;
    std::vector<std::uint32_t> committed_;
    std::vector<StoredEffect> effects_;
    std::vector<AutomaticMutation> unproposed_;
};

}  // namespace corvane
