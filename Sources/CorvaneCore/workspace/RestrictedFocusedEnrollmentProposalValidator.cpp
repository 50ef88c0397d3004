/*
 * Checks that a proposal stays within one confirmed candidate before the common engine sees it.
 * The rules run in order: event and Desktop, native identity, each mutation, then the totals. The
 * first rule broken gives the reason with which the proposal is withheld. The totals are gathered
 * while the mutations are checked and start from zero on each call.
 */
#include "CorvaneCore/workspace/RestrictedFocusedEnrollmentProposalValidator.hpp"

#include <optional>
#include <string>

#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {
namespace {

bool activationMatches(const AutomaticUpdateProposal& proposal, const ConfirmedEnrollmentCandidate& candidate,
                       const AutomaticActivationToken& activation, const WorkspaceObservation& observation) {
    // The event id ties the proposal to this very observation, and both must name the Desktop of
    // the activation. A candidate without a window number is refused here, before any mutation is
    // compared with it.
    return candidate.key.windowID.has_value() && proposal.eventID == observation.event.id &&
           proposal.spaceDescriptor == activation.sourceSpaceDescriptor && observation.spaceDescriptor == activation.sourceSpaceDescriptor;
}

bool identityObserved(const ConfirmedEnrollmentCandidate& candidate, const WorkspaceObservation& observation) {
    for (const auto& window : observation.windows) {
        // One observed window must match on all three; a pid from one row and a number from
        // another do not add up to a match.
        if (window.pid == candidate.key.pid && window.windowID == candidate.key.windowID && window.nativeIdentity == candidate.nativeIdentity) {
            return true;
        }
    }
    return false;
}

bool namesCandidateWindow(std::int32_t pid, const std::optional<std::int64_t>& windowID, const ConfirmedEnrollmentCandidate& candidate) {
    // A mutation without a window number never names the candidate, even when its pid is right.
    return windowID.has_value() && AutomaticWindowKey{pid, windowID} == candidate.key;
}

// Tallies over one proposal, compared with exactly one of each after the last mutation.
struct Counters {
    int placements = 0;
    int frameWrites = 0;
    int focusChanges = 0;
};

// The reason the mutation is foreign to the enrollment, or none after
// counting it.
std::optional<std::string> checkMutation(const AutomaticMutation& mutation, const ConfirmedEnrollmentCandidate& candidate,
                                         const AutomaticActivationToken& activation, Counters& counters) {
    using M = AutomaticMutation;
    if (const auto* bind = mutation.as<M::BindIdentity>()) {
        // Both the tracking id and the window must be the candidate's. Binds are not tallied, so a
        // proposal without one can still pass.
        if (bind->trackingID != candidate.trackingID || !namesCandidateWindow(bind->pid, bind->windowID, candidate)) {
            return "restricted unrelated identity";
        }
        return std::nullopt;
    }
    if (const auto* focus = mutation.as<M::SetFocused>()) {
        // A focus mutation is matched by tracking id and WorkArea, not by pid and window number as
        // the others are.
        if (focus->trackingID != candidate.trackingID || focus->workAreaID != candidate.destinationWorkAreaID) return "restricted unrelated focus";
        ++counters.focusChanges;
        return std::nullopt;
    }
    if (const auto* write = mutation.as<M::WriteFrame>()) {
        // The frame must equal the candidate's target; no tolerance is applied here.
        if (!namesCandidateWindow(write->pid, write->windowID, candidate) || write->frame != candidate.targetFrame) return "restricted unrelated frame";
        ++counters.frameWrites;
        return std::nullopt;
    }
    if (const auto* place = mutation.as<M::Place>()) {
        if (!namesCandidateWindow(place->pid, place->windowID, candidate) || place->profileID != activation.sourceSpaceDescriptor ||
            place->workAreaID != candidate.destinationWorkAreaID) {
            return "restricted unrelated placement";
        }
        ++counters.placements;
        return std::nullopt;
    }
    // The kinds above form a list of what is allowed, so a new kind of mutation is refused until
    // it gets a branch of its own.
    return "restricted mutation is not permitted";
}

std::optional<std::string> restrictedRule(const AutomaticUpdateProposal& proposal, const ConfirmedEnrollmentCandidate& candidate,
                                          const AutomaticActivationToken& activation, const WorkspaceObservation& observation) {
    if (!activationMatches(proposal, candidate, activation, observation)) return "restricted activation mismatch";
    // A candidate with no native identity skips this check and is held to its key alone.
    if (candidate.nativeIdentity && !identityObserved(candidate, observation)) return "restricted native identity mismatch";
    Counters counters;
    for (const auto& mutation : proposal.mutations) {
        if (auto reason = checkMutation(mutation, candidate, activation, counters)) return reason;
    }
    // A place and a write without a focus count 1, 1, 0 and are withheld, as is an empty proposal.
    // Two identical writes also fail, since repeats are counted.
    if (counters.placements != 1 || counters.frameWrites != 1 || counters.focusChanges != 1) {
        return "restricted enrollment must place, write, and focus one window";
    }
    return std::nullopt;
}

}  // namespace

AutomaticUpdateProposal RestrictedFocusedEnrollmentProposalValidator::validate(const AutomaticUpdateProposal& proposal,
                                                                               const ConfirmedEnrollmentCandidate& candidate,
                                                                               const AutomaticActivationToken& activation,
                                                                               const WorkspaceObservation& observation) const {
    if (auto reason = restrictedRule(proposal, candidate, activation, observation)) return proposal.withheld(std::move(*reason));
    // Passing the restricted rules is not enough: the engine's result is what the caller gets.
    return AutomaticUpdateEngine{1}.validate(proposal, observation);
}

}  // namespace corvane
