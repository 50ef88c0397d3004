/*
 * Drops the sightings, the confirmed candidate and the operation generation of one window
 * together, so its next sighting starts afresh.
 */
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"

namespace corvane {

void AutomaticSpaceOwnershipCoordinator::forgetRestrictedCandidate(const AutomaticWindowKey& key) {
    state_.withLock([&](State& state) {
        state.restrictedObservations.erase(key);
        state.restrictedCandidates.erase(key);
        state.restrictedOperationGenerations.erase(key);
    });
}

}  // namespace corvane
