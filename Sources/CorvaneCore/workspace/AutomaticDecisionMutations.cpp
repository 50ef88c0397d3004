/*
 * Replaces a decision's committed mutations and effects with positions into one numbered sequence:
 * the shared proposal's mutations first, then those the proposal lacks. takenFrom empties the
 * decision's lists while building the positions, and restoreInto turns them back into full copies
 * in the same order.
 */
#include "CorvaneCore/workspace/AutomaticDecisionMutations.hpp"

#include <utility>

namespace corvane {

AutomaticDecisionMutations AutomaticDecisionMutations::takenFrom(AutomaticDecision& decision, SharedAutomaticUpdateProposal proposal) {
    AutomaticDecisionMutations held;
    held.proposal_ = std::move(proposal);
    std::uint32_t hint = 0;
    auto committed = std::exchange(decision.committedMutations, {});
    held.committed_.reserve(committed.size());
    for (auto& mutation : committed) held.committed_.push_back(held.positionOf(std::move(mutation), hint));
    // The effects start over at the front of the proposal, as the committed list left the hint at
    // its last find.
    hint = 0;
    auto effects = std::exchange(decision.effects, {});
    held.effects_.reserve(effects.size());
    for (auto& effect : effects) {
        held.effects_.push_back({held.positionOf(std::move(effect.mutation), hint), effect.outcome, effect.spaceLeaseGeneration,
                                 effect.geometryLeaseGeneration, std::move(effect.error)});
    }
    return held;
}

void AutomaticDecisionMutations::restoreInto(AutomaticDecision& decision) const {
    // Without a held proposal the decision's own is left untouched; takenFrom does not clear it
    // either.
    if (proposal_) decision.proposal = *proposal_;
    decision.committedMutations.clear();
    decision.committedMutations.reserve(committed_.size());
    for (const auto position : committed_) decision.committedMutations.push_back(mutationAt(position));
    decision.effects.clear();
    decision.effects.reserve(effects_.size());
    for (const auto& effect : effects_) {
        decision.effects.push_back({mutationAt(effect.mutation), effect.outcome, effect.spaceLeaseGeneration, effect.geometryLeaseGeneration, effect.error});
    }
}

// Committed mutations and effects follow the proposal's order (an effect may
// be recorded as attempted and then as carried out), so the search starts
// where the one before was found and a whole list is found in about one pass
// over the proposal.
std::uint32_t AutomaticDecisionMutations::positionOf(AutomaticMutation&& mutation, std::uint32_t& hint) {
    const std::uint32_t count = proposedCount();
    for (std::uint32_t step = 0; step < count; ++step) {
        // Wraps around so that an out-of-order mutation is still found: with 3 proposed and a hint
        // of 2, the positions tried are 2, 0 and 1. With none proposed the loop never runs, so
        // there is no division by zero.
        const std::uint32_t position = (hint + step) % count;
        if (proposal_->mutations[position] == mutation) {
            hint = position;
            return position;
        }
    }
    for (std::uint32_t index = 0; index < unproposed_.size(); ++index) {
        // Positions past the proposal count on from it: with 3 proposed, the second unproposed
        // mutation gets 4, which mutationAt resolves as unproposed_[1].
        if (unproposed_[index] == mutation) return count + index;
    }
    unproposed_.push_back(std::move(mutation));
    return count + static_cast<std::uint32_t>(unproposed_.size() - 1);
}

// Expects a position from positionOf on this same object and checks no upper bound.
const AutomaticMutation& AutomaticDecisionMutations::mutationAt(std::uint32_t position) const {
    const std::uint32_t count = proposedCount();
    return position < count ? proposal_->mutations[position] : unproposed_[position - count];
}

std::uint32_t AutomaticDecisionMutations::proposedCount() const { return proposal_ ? static_cast<std::uint32_t>(proposal_->mutations.size()) : 0; }

}  // namespace corvane
