/*
 * Turns one candidate into an ordered list of mutations: four when its identity must be bound,
 * three otherwise.
 */
#include "CorvaneCore/desktops/ConfirmedFocusedEnrollmentProposal.hpp"

namespace corvane {

AutomaticUpdateProposal confirmedFocusedEnrollmentProposal(std::uint64_t eventID, const ConfirmedEnrollmentCandidate& candidate,
                                                           const std::string& descriptor) {
    AutomaticUpdateProposal proposal{eventID, descriptor, {}, std::nullopt};
    const auto& key = candidate.key;
    if (candidate.requiresIdentityBinding) {
        // Tested before anything is appended, so the list is still empty here, and the dereference
        // below needs it.
        if (!key.windowID) return proposal.withheld(kConfirmedEnrollmentWindowIDMissing);
        proposal.mutations.push_back(AutomaticMutation::bindIdentity(candidate.trackingID, key.pid, *key.windowID));
    }
    // The number stays optional here: a candidate that needs no binding gets this far without one.
    proposal.mutations.push_back(AutomaticMutation::place(key.pid, key.windowID, descriptor, candidate.destinationWorkAreaID));
    proposal.mutations.push_back(AutomaticMutation::writeFrame(key.pid, key.windowID, candidate.targetFrame));
    proposal.mutations.push_back(AutomaticMutation::setFocused(candidate.trackingID, candidate.destinationWorkAreaID));
    return proposal;
}

}  // namespace corvane
