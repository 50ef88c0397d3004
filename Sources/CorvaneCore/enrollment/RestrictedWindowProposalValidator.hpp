#pragma once

// The narrow gate of an event-driven enrollment: its proposal may place and
// write the candidate's own window once, bind its identity, remove the
// stale records of the same window and set focus as the candidate calls
// for; a frame repair only rewrites the tracked frame (and gives a window
// that came over with focus its focus back); an ownership repair only
// removes the window's records from other Desktops. What passes goes on to
// the common gate of automatic proposals. A refusal is the proposal
// withheld with the reason of the first rule it breaks.

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane {

struct RestrictedWindowProposalValidator {
    AutomaticUpdateProposal validate(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate,
                                     const WorkspaceObservation& observation) const;
};

}  // namespace corvane
