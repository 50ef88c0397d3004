/*
 * Grants an ownership lease to a candidate window once two sightings with the same signature lie
 * far enough apart in time. The fast path follows one window of the pending activation: it is
 * armed with a process, fed sightings until one returns a lease, and can then be asked whether a
 * candidate is the confirmed one. The restricted path keeps the same kind of record per window key
 * and needs no pending activation. Each check and the change that follows it run under one hold of
 * the state lock, so no other caller can slip in between.
 */
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"

#include "CorvaneCore/autotile/AutomaticElapsedTime.hpp"

#include <algorithm>

namespace corvane {

// Expects the state lock to be held by the caller. The token alone is not enough: the generation
// must also still be the state's own, so an activation from before a generation change fails even
// while its token is pending.
bool AutomaticSpaceOwnershipCoordinator::activationIsCurrent(const State& state, const AutomaticActivationToken& activation) {
    return state.pendingActivation && state.pendingActivation->token == activation && activation.generation == state.generation &&
           state.pendingActivation->sourceDescriptor == activation.sourceSpaceDescriptor;
}

bool AutomaticSpaceOwnershipCoordinator::isActivationCurrent(const AutomaticActivationToken& activation) const {
    return state_.withLock([&](const State& state) { return activationIsCurrent(state, activation); });
}

bool AutomaticSpaceOwnershipCoordinator::armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) {
    return state_.withLock([&](State& state) {
        // A stale activation returns before the reset, so it cannot disturb a fast path armed for
        // a newer one.
        if (!activationIsCurrent(state, activation)) return false;
        resetFastPath(state);
        state.fastTargetPID = targetPID;
        return true;
    });
}

std::optional<AutomaticSpaceOwnershipLease> AutomaticSpaceOwnershipCoordinator::observeFastCandidate(
    const AutomaticActivationToken& activation, const ConfirmedEnrollmentCandidate& candidate, const std::string& signature, double now,
    std::optional<std::uint64_t> operationGeneration) {
    return state_.withLock([&](State& state) -> std::optional<AutomaticSpaceOwnershipLease> {
        // An abort is sticky: sightings are refused here until the flag is cleared, however well
        // the candidate matches.
        if (state.fastPathAborted) return std::nullopt;
        if (!state.pendingActivation || state.pendingActivation->token != activation || activation.generation != state.generation) {
            return std::nullopt;
        }
        if (state.fastTargetPID != candidate.key.pid) return std::nullopt;
        if (candidate.activationID != activation.id || candidate.sourceSpaceDescriptor != activation.sourceSpaceDescriptor ||
            candidate.sourceSpaceID != activation.sourceSpaceID || candidate.sourceDisplayIdentifier != activation.sourceDisplayIdentifier) {
            return std::nullopt;
        }
        // The first generation supplied is pinned and later ones must equal it. A call without one
        // skips the check and pins nothing.
        if (operationGeneration) {
            if (!state.fastOperationGeneration) {
                state.fastOperationGeneration = operationGeneration;
            } else if (state.fastOperationGeneration != operationGeneration) {
                // A user operation intervened: the fast path is disarmed.
                resetFastPath(state);
                return std::nullopt;
            }
        }
        // The first window seen is pinned too. A second window of the same process makes the
        // choice ambiguous, so the path aborts instead of switching to it.
        if (!state.fastCandidateKey) {
            state.fastCandidateKey = candidate.key;
        } else if (*state.fastCandidateKey != candidate.key) {
            state.fastPathAborted = true;
            state.fastObservation.reset();
            state.fastObservationProgress = FastObservationProgress::aborted;
            state.confirmedFastCandidate.reset();
            return std::nullopt;
        }
        const FastObservation observed{candidate.key, signature, now};
        // Makes the current sighting the new starting point and drops an earlier confirmation, so
        // a lease needs a further matching sighting.
        const auto restart = [&](FastObservationProgress progress) {
            state.fastObservation = observed;
            state.fastObservationProgress = progress;
            state.confirmedFastCandidate.reset();
            return std::nullopt;
        };
        if (!state.fastObservation) return restart(FastObservationProgress::firstObservation);
        if (state.fastObservation->candidate != candidate.key || state.fastObservation->signature != signature) {
            return restart(FastObservationProgress::observationReset);
        }
        // An early repeat restarts the clock. With an interval of 0.5, sightings at 10.0, 10.3 and
        // 10.6 confirm nothing, as each is compared with the one just before; a next one at 11.6
        // confirms.
        if (!automaticIntervalElapsed(state.fastObservation->observedAtUptime, now, minimumStableObservationInterval_)) {
            return restart(FastObservationProgress::observationReset);
        }
        // The stored sighting is left as it is, so further matching sightings are measured from
        // the same start and return the lease again.
        state.fastObservationProgress = FastObservationProgress::confirmed;
        state.confirmedFastCandidate = candidate;
        return AutomaticSpaceOwnershipLease{activation.generation, activation.sourceSpaceDescriptor,
                                            AutomaticSpaceOwnershipScope::focusedEnrollment(activation.id, candidate.key)};
    });
}

bool AutomaticSpaceOwnershipCoordinator::isFastCandidateConfirmed(const ConfirmedEnrollmentCandidate& candidate,
                                                                  const AutomaticActivationToken& activation,
                                                                  const std::optional<std::string>& signature) const {
    return state_.withLock([&](const State& state) {
        if (!state.confirmedFastCandidate || !state.pendingActivation) return false;
        // Without a signature only the candidate's identity is checked. With one, the window must
        // also still look as it did in the stored sighting.
        if (signature && (!state.fastObservation || state.fastObservation->signature != *signature)) return false;
        if (state.pendingActivation->token != activation || activation.generation != state.generation) return false;
        const auto& confirmed = *state.confirmedFastCandidate;
        return confirmed.key == candidate.key && confirmed.activationID == candidate.activationID &&
               confirmed.sourceSpaceDescriptor == candidate.sourceSpaceDescriptor && confirmed.sourceSpaceID == candidate.sourceSpaceID;
    });
}

void AutomaticSpaceOwnershipCoordinator::invalidateFastPath() {
    state_.withLock([](State& state) { resetFastPath(state); });
}

void AutomaticSpaceOwnershipCoordinator::abortFastPath() {
    state_.withLock([](State& state) {
        // The reset comes first so that it cannot overwrite the aborted marks set after it.
        resetFastPath(state);
        state.fastObservationProgress = FastObservationProgress::aborted;
        state.fastPathAborted = true;
    });
}

void AutomaticSpaceOwnershipCoordinator::resetFastObservation() {
    state_.withLock([](State& state) {
        // An aborted path stays aborted. Otherwise only the sighting and its confirmation go,
        // while the target process, pinned window and pinned operation generation remain in force.
        if (state.fastPathAborted) return;
        state.fastObservation.reset();
        state.fastObservationProgress = FastObservationProgress::waiting;
        state.confirmedFastCandidate.reset();
    });
}

AutomaticSpaceOwnershipCoordinator::FastObservationProgress AutomaticSpaceOwnershipCoordinator::fastObservationProgress() const {
    return state_.withLock([](const State& state) { return state.fastObservationProgress; });
}

std::optional<AutomaticSpaceOwnershipLease> AutomaticSpaceOwnershipCoordinator::observeRestrictedCandidate(
    const RestrictedWindowCandidate& candidate, const std::string& signature, double now, std::uint64_t operationGeneration) {
    return state_.withLock([&](State& state) -> std::optional<AutomaticSpaceOwnershipLease> {
        // Both generations must match before anything is stored, so an outdated candidate leaves
        // the window's record untouched.
        if (candidate.spaceGeneration != state.generation || candidate.operationGeneration != operationGeneration) return std::nullopt;
        const auto& key = candidate.key;
        if (auto stored = state.restrictedOperationGenerations.find(key); stored != state.restrictedOperationGenerations.end()) {
            // A changed operation generation costs one call: with 4 stored and 5 arriving, the
            // record is erased and nothing is returned. The next call at 5 pins it and takes the
            // first sighting, and a later one can confirm.
            if (stored->second != operationGeneration) {
                state.restrictedOperationGenerations.erase(stored);
                state.restrictedObservations.erase(key);
                state.restrictedCandidates.erase(key);
                return std::nullopt;
            }
        } else {
            state.restrictedOperationGenerations[key] = operationGeneration;
        }
        // The smaller of the two wins, so the restricted path never waits longer than the fast
        // path's interval.
        const double threshold = std::min(minimumStableObservationInterval_, kRestrictedStabilityThreshold);
        if (auto seen = state.restrictedObservations.find(key);
            seen != state.restrictedObservations.end() && seen->second.signature == signature && now >= seen->second.observedAtUptime) {
            // An early repeat keeps the first sighting's time.
            if (!automaticIntervalElapsed(seen->second.observedAtUptime, now, threshold)) return std::nullopt;
            state.restrictedCandidates[key] = candidate;
            return AutomaticSpaceOwnershipLease{candidate.spaceGeneration, candidate.activeSpaceDescriptor,
                                                AutomaticSpaceOwnershipScope::restrictedEnrollment(key)};
        }
        // Reached on a first sighting, a changed signature or a time earlier than the stored one.
        // Each starts the wait again and withdraws an earlier confirmation.
        state.restrictedObservations[key] = FastObservation{key, signature, now};
        state.restrictedCandidates.erase(key);
        return std::nullopt;
    });
}

void AutomaticSpaceOwnershipCoordinator::releaseRestrictedCandidate(const AutomaticWindowKey& key) {
    state_.withLock([&](State& state) {
        state.restrictedObservations.erase(key);
        state.restrictedCandidates.erase(key);
        state.restrictedOperationGenerations.erase(key);
    });
}

}  // namespace corvane
