#pragma once

// The narrow gate of the fast enrollment of a just-activated application's
// focused window: its proposal may only bind, place, move and focus that one
// window, once each, and must belong to that activation's Desktop.

#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

struct RestrictedFocusedEnrollmentProposalValidator {
    // The restricted rules, then the common gate with at most one frame write.
    AutomaticUpdateProposal validate(const AutomaticUpdateProposal& proposal, const ConfirmedEnrollmentCandidate& candidate,
                                     const AutomaticActivationToken& activation, const WorkspaceObservation& observation) const;
};

}  // namespace corvane
