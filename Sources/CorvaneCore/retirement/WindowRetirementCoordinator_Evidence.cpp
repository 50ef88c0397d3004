/*
 * Keeps the evidence that a window was destroyed, as one record per native identity stamped with
 * the transition it was noticed in. recordAXDestruction creates a record, retainInitialCGPresence
 * extends its grace deadline, and invalidateDestructionEvidence swaps it for a short-lived guard
 * against the same notice arriving again. The helpers that take a State expect the caller to hold
 * the lock; the observe and commit paths use them to decide whether an absence is proven.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include <cmath>

#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

namespace corvane {

// True means that evidence is held, also for a repeated notice that added nothing. The event kind
// goes only into the trace.
bool WindowRetirementCoordinator::recordAXDestruction(const NativeWindowIdentity& nativeIdentity, std::string_view eventKind,
                                                      double observedAtUptime, std::optional<double> retainInitialCGPresenceUntilUptime,
                                                      WindowDestructionEvidence evidence) {
    const double now = uptimeProvider_();
    struct Decision {
        bool accepted = false;
        std::uint64_t generation = 0;
    };
    const Decision decision = state_.withLock([&](State& state) {
        // Expired guards go first, so one past its lifetime cannot refuse a notice.
        expireTombstones(state, now);
        const std::uint64_t generation = state.transitionGeneration;
        // Non-finite or from an earlier transition.
        if (!std::isfinite(observedAtUptime) || observedAtUptime < state.transitionStartedAtUptime) return Decision{false, generation};
        // A notice already withdrawn because the window was seen alive must
        // not re-arm the evidence.
        const auto withdrawn = state.invalidatedDestructionEventByIdentity.find(nativeIdentity);
        // Within one transition, times up to the withdrawn one are refused: after a notice seen at
        // 105 was withdrawn, 104 and 105 fail and 106 is accepted.
        if (withdrawn != state.invalidatedDestructionEventByIdentity.end() && withdrawn->second.transitionGeneration == generation &&
            withdrawn->second.observedAtUptime >= observedAtUptime) {
            return Decision{false, generation};
        }
        const auto existing = state.destructionObservedAtByIdentity.find(nativeIdentity);
        if (existing != state.destructionObservedAtByIdentity.end() && existing->second.transitionGeneration == generation) {
            // The first notice keeps its source and time; a deadline only grows.
            if (retainInitialCGPresenceUntilUptime) {
                auto& deadline = existing->second.retainInitialCGPresenceUntilUptime;
                // An absent deadline counts as the lowest double, so the new one wins. With 110
                // stored, 108 changes nothing and 115 replaces it.
                deadline = std::max(deadline.value_or(std::numeric_limits<double>::lowest()), *retainInitialCGPresenceUntilUptime);
            }
            return Decision{true, generation};
        }
        // Reached with no record, or with one from an earlier transition, which is overwritten.
        state.destructionObservedAtByIdentity[nativeIdentity] = DestructionEvidence{
            .source = evidence,
            .observedAtUptime = observedAtUptime,
            .transitionGeneration = generation,
            .retainInitialCGPresenceUntilUptime = retainInitialCGPresenceUntilUptime,
        };
        return Decision{true, generation};
    });
    if (decision.accepted) {
        TraceDetails details{{"eventKind", std::string(eventKind)},
                             {"transitionGeneration", std::to_string(decision.generation)},
                             {"evidence", std::string(rawValue(evidence))}};
        retirement_trace::addWindowKeys(details, nativeIdentity, std::nullopt);
        writeTraces({{"window.retirement.suspected", std::move(details)}});
    }
    return decision.accepted;
}

// Extends the deadline of one particular notice. The time must equal the stored one exactly, and a
// repeated notice does not change the stored time, so the first notice's time is the one to pass.
// True does not mean that the deadline moved: an earlier value leaves it as it was.
bool WindowRetirementCoordinator::retainInitialCGPresence(const NativeWindowIdentity& nativeIdentity, double destructionObservedAtUptime,
                                                          double until) {
    return state_.withLock([&](State& state) {
        if (!std::isfinite(until) || destructionObservedAtUptime < state.transitionStartedAtUptime) return false;
        const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
        if (record == state.destructionObservedAtByIdentity.end()) return false;
        auto& evidence = record->second;
        if (evidence.transitionGeneration != state.transitionGeneration || evidence.observedAtUptime != destructionObservedAtUptime) return false;
        evidence.retainInitialCGPresenceUntilUptime =
            std::max(evidence.retainInitialCGPresenceUntilUptime.value_or(std::numeric_limits<double>::lowest()), until);
        return true;
    });
}

bool WindowRetirementCoordinator::hasCurrentDestructionEvidence(const NativeWindowIdentity& nativeIdentity, const State& state) const {
    const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
    return record != state.destructionObservedAtByIdentity.end() && record->second.transitionGeneration == state.transitionGeneration &&
           record->second.observedAtUptime >= state.transitionStartedAtUptime;
}

// The deadline itself is already outside the grace: with 20 stored, 19.9 is retained and 20 is
// not. A record without a deadline gives no grace.
bool WindowRetirementCoordinator::retainsInitialCGPresence(const NativeWindowIdentity& nativeIdentity, double through, const State& state) const {
    const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
    return record != state.destructionObservedAtByIdentity.end() && record->second.transitionGeneration == state.transitionGeneration &&
           record->second.retainInitialCGPresenceUntilUptime && *record->second.retainInitialCGPresenceUntilUptime > through;
}

// Tells whether a deadline was set, passed or not. The generation is not tested, so
// decideObservation asks only when it has current evidence.
bool WindowRetirementCoordinator::hasInitialCGPresenceDeadline(const NativeWindowIdentity& nativeIdentity, const State& state) const {
    const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
    return record != state.destructionObservedAtByIdentity.end() && record->second.retainInitialCGPresenceUntilUptime.has_value();
}

// The guard keeps the notice's own time and generation, so later notices still get through, while
// its lifetime runs from now. Without a record nothing changes, and an existing guard stays.
void WindowRetirementCoordinator::invalidateDestructionEvidence(const NativeWindowIdentity& nativeIdentity, State& state, double now) const {
    const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
    if (record == state.destructionObservedAtByIdentity.end()) return;
    state.invalidatedDestructionEventByIdentity[nativeIdentity] = InvalidatedDestructionEvent{
        .observedAtUptime = record->second.observedAtUptime,
        .transitionGeneration = record->second.transitionGeneration,
        .expiresAtUptime = now + parameters_.destructionEventReplayGuardLifetime,
    };
    state.destructionObservedAtByIdentity.erase(record);
}

// An entry that expires exactly now is removed.
void WindowRetirementCoordinator::expireTombstones(State& state, double now) const {
    std::erase_if(state.tombstonesByIdentity, [&](const auto& entry) { return entry.second.expiresAtUptime <= now; });
    std::erase_if(state.invalidatedDestructionEventByIdentity, [&](const auto& entry) { return entry.second.expiresAtUptime <= now; });
}

// Both tests on the suspicion are needed: an unusable capture resets the count to 0 but leaves the
// absence flag set. The record's generation is not tested here, so callers check
// hasCurrentDestructionEvidence first.
bool WindowRetirementCoordinator::observerConfirmationCompletesProof(const NativeWindowIdentity& nativeIdentity,
                                                                     const SuspectedMissingWindow& suspected, const State& state) const {
    if (!suspected.hasObservedAuthoritativeAbsence || suspected.corroboratedAbsenceCount < 1) return false;
    const auto record = state.destructionObservedAtByIdentity.find(nativeIdentity);
    if (record == state.destructionObservedAtByIdentity.end()) return false;
    return record->second.source == WindowDestructionEvidence::corroboratedWindowRemoval ||
           record->second.source == WindowDestructionEvidence::corroboratedEnumerationRemoval;
}

}  // namespace corvane
