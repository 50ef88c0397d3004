/*
 * Judges one observation against the values stored in the claim and changes neither, so after a
 * wait the caller can ask again with a fresh observation.
 */
#include "CorvaneCore/launch/ExternalActivationWindowClaim.hpp"

namespace corvane {

ExternalActivationWindowClaim::Decision ExternalActivationWindowClaim::decide(const Observation& observation) const {
    if (observation.isPaused) return Decision::cancel("management-paused");
    if (observation.inputRevision != inputRevision) return Decision::cancel("user-input");
    if (!observation.activeNativeSpaceID || *observation.activeNativeSpaceID != space.key()) return Decision::cancel("desktop-changed");
    if (observation.lastTransitionID && visitTransactionID < *observation.lastTransitionID) return Decision::cancel("superseded-by-focus-transition");
    // Tested before the wait below, so waiting ends: with a deadline of 13.0, an absent window
    // means wait at 13.0 and cancel at 13.1.
    if (deadline < observation.now) return Decision::cancel("expired");
    if (observation.transitionInProgress || observation.targetWindowIDs.empty()) return Decision::wait();
    if (observation.targetWindowIDs.size() > 1) return Decision::cancel("ambiguous");
    if (observation.frontmostPID && *observation.frontmostPID == pid) return Decision::cancel("already-frontmost");
    // Exactly one window is left here, as the checks above returned for none and for several.
    return Decision::raise(observation.targetWindowIDs.front());
}

}  // namespace corvane
