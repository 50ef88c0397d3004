/*
 * Decides whether a general lease for automatic writes may be issued and whether a lease already
 * issued still holds. A change of Space, layer or active application bumps a generation, and a
 * lease carries the generation it was made under, so one bump ends all earlier leases. General
 * leases come from `acquireLease` once any pending activation has settled and the window signature
 * has repeated; `leaseIsCurrent` checks each of the three scopes again at the time of use. The
 * private helpers work on the state passed in and expect its lock to be held.
 */
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"

#include "CorvaneCore/autotile/AutomaticElapsedTime.hpp"

#include <utility>

namespace corvane {

// A fresh state requires no stability: with a matching initial Space and no event before it, the
// first `acquireLease` returns a lease of generation 0.
AutomaticSpaceOwnershipCoordinator::AutomaticSpaceOwnershipCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> uuids,
                                                                       std::optional<std::string> initialSpaceDescriptor,
                                                                       double activationSettlingInterval, double minimumStableObservationInterval)
    : uuids_(std::move(uuids)),
      state_(runtime.makeMutex(kLockName), State{.observedDescriptor = std::move(initialSpaceDescriptor)}),
      activationSettlingInterval_(activationSettlingInterval),
      minimumStableObservationInterval_(minimumStableObservationInterval) {}

void AutomaticSpaceOwnershipCoordinator::resetFastPath(State& state) {
    state.fastObservation.reset();
    state.fastObservationProgress = FastObservationProgress::waiting;
    state.fastCandidateKey.reset();
    state.fastPathAborted = false;
    state.confirmedFastCandidate.reset();
    state.fastTargetPID.reset();
    state.fastOperationGeneration.reset();
}

void AutomaticSpaceOwnershipCoordinator::resetRestricted(State& state) {
    state.restrictedObservations.clear();
    state.restrictedCandidates.clear();
    state.restrictedOperationGenerations.clear();
}

void AutomaticSpaceOwnershipCoordinator::resetStability(State& state) {
    state.requiresStableObservation = true;
    state.previousSignature.reset();
    state.previousSignatureUptime.reset();
    state.stableObservationCount = 0;
}

void AutomaticSpaceOwnershipCoordinator::observeNewDescriptor(State& state, const std::optional<std::string>& descriptor) {
    ++state.generation;
    state.observedDescriptor = descriptor;
    state.pendingActivation.reset();
    resetFastPath(state);
    resetRestricted(state);
    resetStability(state);
}

std::optional<AutomaticActivationToken> AutomaticSpaceOwnershipCoordinator::noteApplicationActivation(
    const std::optional<NativeSpaceInfo>& sourceSpace, double now) {
    return state_.withLock([&](State& state) {
        ++state.generation;
        if (sourceSpace) state.observedDescriptor = sourceSpace->key();
        std::optional<AutomaticActivationToken> token;
        if (sourceSpace && sourceSpace->desktopManagementKey() && !sourceSpace->displayIdentifier.empty()) {
            token = AutomaticActivationToken{uuids_->makeUuid(), state.generation, sourceSpace->key(), sourceSpace->id64,
                                             sourceSpace->displayIdentifier, now};
        }
        // With no source Space the descriptor stays empty, and the source check in `acquireLease`
        // does not apply.
        state.pendingActivation = PendingActivation{sourceSpace ? std::optional(sourceSpace->key()) : std::nullopt,
                                                    now + activationSettlingInterval_, token};
        resetRestricted(state);
        resetStability(state);
        return token;
    });
}

// A repeated sighting of the same Space changes nothing, so leases in use stay current.
void AutomaticSpaceOwnershipCoordinator::noteObservedSpaceDescriptor(const std::optional<std::string>& descriptor) {
    state_.withLock([&](State& state) {
        if (descriptor != state.observedDescriptor) observeNewDescriptor(state, descriptor);
    });
}

// The pending activation and its deadline survive, but its token carries the old generation, so
// focused leases no longer pass `leaseIsCurrent`.
void AutomaticSpaceOwnershipCoordinator::noteActiveLayerDidChange() {
    state_.withLock([](State& state) {
        ++state.generation;
        resetFastPath(state);
        resetRestricted(state);
        resetStability(state);
    });
}

void AutomaticSpaceOwnershipCoordinator::noteActiveSpaceDidChange(const std::optional<std::string>& spaceDescriptor) {
    state_.withLock([&](State& state) {
        // Moves even when the descriptor equals the old one, so leases from before the change end
        // in either case.
        ++state.generation;
        state.observedDescriptor = spaceDescriptor;
        if (state.pendingActivation && state.pendingActivation->sourceDescriptor == spaceDescriptor) {
            // Back on the activation's own Space: the settling deadline still
            // holds, but the activation can no longer be proven.
            state.pendingActivation->token.reset();
        } else {
            state.pendingActivation.reset();
        }
        resetFastPath(state);
        resetRestricted(state);
        resetStability(state);
    });
}

std::optional<AutomaticSpaceOwnershipLease> AutomaticSpaceOwnershipCoordinator::acquireLease(const std::optional<std::string>& spaceDescriptor,
                                                                                             const std::string& observationSignature,
                                                                                             double now) {
    if (!spaceDescriptor) return std::nullopt;
    return state_.withLock([&](State& state) -> std::optional<AutomaticSpaceOwnershipLease> {
        // A different Space also clears the pending activation, so its deadline does not hold
        // here; stability is still required.
        if (state.observedDescriptor != spaceDescriptor) observeNewDescriptor(state, spaceDescriptor);
        if (state.pendingActivation) {
            if (now < state.pendingActivation->suppressedUntil) return std::nullopt;
            if (state.pendingActivation->sourceDescriptor && state.pendingActivation->sourceDescriptor != spaceDescriptor) return std::nullopt;
            // The activation has settled: consume it.
            state.pendingActivation.reset();
            resetFastPath(state);
            // Ends leases issued while the activation was pending. After the stability reset this
            // call records only the first sighting: if that is at 12.3, the same signature at
            // 12.35 is too early for an interval of 0.1, and at 12.45 it brings the lease.
            ++state.generation;
            resetStability(state);
        }
        if (state.requiresStableObservation) {
            observeStability(state, observationSignature, now);
            if (state.stableObservationCount < 2) return std::nullopt;
            // From here on the signature is no longer compared, until a reset asks for stability
            // again.
            state.requiresStableObservation = false;
        }
        return AutomaticSpaceOwnershipLease{state.generation, *spaceDescriptor, AutomaticSpaceOwnershipScope::general()};
    });
}

void AutomaticSpaceOwnershipCoordinator::observeStability(State& state, const std::string& signature, double now) const {
    if (state.previousSignature == signature) {
        // An early repeat leaves the old uptime in place, so short gaps add up to the interval
        // instead of restarting it.
        if (state.previousSignatureUptime && automaticIntervalElapsed(*state.previousSignatureUptime, now, minimumStableObservationInterval_)) {
            ++state.stableObservationCount;
            state.previousSignatureUptime = now;
        }
        return;
    }
    state.previousSignature = signature;
    state.previousSignatureUptime = now;
    state.stableObservationCount = 1;
}

std::uint64_t AutomaticSpaceOwnershipCoordinator::currentGeneration() const {
    return state_.withLock([](const State& state) { return state.generation; });
}

// The answer can be outdated once the lock is released; work that depends on it belongs in
// `withCurrentLease`.
bool AutomaticSpaceOwnershipCoordinator::isCurrent(const AutomaticSpaceOwnershipLease& lease,
                                                   const std::optional<std::string>& spaceDescriptor) const {
    return state_.withLock([&](const State& state) { return leaseIsCurrent(state, lease, spaceDescriptor); });
}

bool AutomaticSpaceOwnershipCoordinator::withCurrentLease(const AutomaticSpaceOwnershipLease& lease,
                                                          const std::optional<std::string>& spaceDescriptor,
                                                          const std::function<void()>& operation) {
    // The explicit template argument selects the template; a plain call would choose this overload
    // and recurse without end.
    return withCurrentLease<const std::function<void()>&>(lease, spaceDescriptor, operation);
}

bool AutomaticSpaceOwnershipCoordinator::leaseIsCurrent(const State& state, const AutomaticSpaceOwnershipLease& lease,
                                                        const std::optional<std::string>& spaceDescriptor) const {
    if (lease.generation != state.generation) return false;
    if (!spaceDescriptor || *spaceDescriptor != lease.spaceDescriptor) return false;
    const bool observedIsLeased = state.observedDescriptor == lease.spaceDescriptor;
    if (std::holds_alternative<AutomaticSpaceOwnershipScope::General>(lease.scope.value)) {
        // General and focused leases exclude each other: this one needs no pending activation, the
        // focused one needs one with a token.
        return observedIsLeased && !state.pendingActivation && !state.requiresStableObservation;
    }
    if (const auto* focused = std::get_if<AutomaticSpaceOwnershipScope::FocusedEnrollment>(&lease.scope.value)) {
        if (!observedIsLeased || !state.pendingActivation || !state.pendingActivation->token || !state.confirmedFastCandidate) return false;
        const auto& token = *state.pendingActivation->token;
        return token.id == focused->activationID && token.generation == state.generation &&
               state.confirmedFastCandidate->key == focused->window;
    }
    // `std::get` throws for any other alternative, so a new scope needs its own branch above.
    // Neither the observed Space nor a pending activation is consulted: the window's own records
    // decide, so a restricted lease can hold while an activation settles, and removing those
    // records ends it.
    const auto& restricted = std::get<AutomaticSpaceOwnershipScope::RestrictedEnrollment>(lease.scope.value);
    auto observation = state.restrictedObservations.find(restricted.window);
    auto candidate = state.restrictedCandidates.find(restricted.window);
    return observation != state.restrictedObservations.end() && candidate != state.restrictedCandidates.end() &&
           candidate->second.activeSpaceDescriptor == lease.spaceDescriptor;
}

}  // namespace corvane
