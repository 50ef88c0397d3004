/*
 * Moves the retirement quarantine between sleeping, recovering and normal, and decides whether a
 * missing window may be retired meanwhile. Each sleep or wake takes a new transitionGeneration
 * under the state lock and drops the capture proof gathered so far, so old evidence can't retire a
 * window after the change. The generation from enterSleepingQuarantine is the ticket for
 * recordPreSleepCohort; reinforceWakeRecovery later replaces the recorded cohort with its own. The
 * helpers that take a State do no locking themselves and work on the state their caller holds.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include <algorithm>

namespace corvane {

std::uint64_t WindowRetirementCoordinator::enterSleepingQuarantine() {
    // The clock is read before the lock is taken, so the provider never runs inside it.
    const double now = uptimeProvider_();
    const std::uint64_t generation = state_.withLock([&](State& state) {
        state.transitionGeneration += 1;
        state.transitionStartedAtUptime = now;
        state.quarantine = WindowRetirementQuarantineState::sleeping;
        state.quarantineProfileID.reset();
        // Until the sleep note records the Desktop shown, every Desktop waits.
        state.preSleepCohortSnapshotCompleted = false;
        state.unresolvedPreSleepTrackingIDs.clear();
        resetCaptureProofForTransition(state);
        return state.transitionGeneration;
    });
    // Traces go out after the lock is released, with the generation copied out of it.
    writeTraces({{"system.sleep.retirement-quarantine-entered", {{"transitionGeneration", std::to_string(generation)}}}});
    return generation;
}

// Returns false and changes nothing when the generation is stale: if sleep returned 5 and a wake
// has since moved it to 6, a late call with 5 is refused.
bool WindowRetirementCoordinator::recordPreSleepCohort(std::uint64_t generation, std::optional<std::string> profileID,
                                                       std::unordered_set<Uuid> trackingIDs) {
    return state_.withLock([&](State& state) {
        // A wake or a second sleep since then owns the quarantine now.
        if (state.transitionGeneration != generation || state.quarantine != WindowRetirementQuarantineState::sleeping) return false;
        state.quarantineProfileID = std::move(profileID);
        state.unresolvedPreSleepTrackingIDs = std::move(trackingIDs);
        state.preSleepCohortSnapshotCompleted = true;
        return true;
    });
}

// Needs no earlier generation and starts a recovery from any state. The ids given here replace the
// recorded cohort; they are not merged with it.
std::uint64_t WindowRetirementCoordinator::reinforceWakeRecovery(std::optional<std::string> profileID, std::unordered_set<Uuid> trackingIDs) {
    const double now = uptimeProvider_();
    struct Transition {
        std::uint64_t generation = 0;
        std::size_t unresolvedCount = 0;
    };
    const Transition transition = state_.withLock([&](State& state) {
        state.transitionGeneration += 1;
        state.transitionStartedAtUptime = now;
        state.quarantine = WindowRetirementQuarantineState::recovering;
        state.quarantineProfileID = std::move(profileID);
        state.preSleepCohortSnapshotCompleted = true;
        state.unresolvedPreSleepTrackingIDs = std::move(trackingIDs);
        resetCaptureProofForTransition(state);
        // With no window to wait for, recovery ends under the same lock, so no other thread sees a
        // recovering state with an empty cohort.
        if (state.unresolvedPreSleepTrackingIDs.empty()) {
            state.quarantine = WindowRetirementQuarantineState::normal;
            state.quarantineProfileID.reset();
        }
        return Transition{state.transitionGeneration, state.unresolvedPreSleepTrackingIDs.size()};
    });
    writeTraces({{"system.wake.retirement-quarantine-reinforced",
                  {{"transitionGeneration", std::to_string(transition.generation)},
                   {"unresolvedPreSleepIdentityCount", std::to_string(transition.unresolvedCount)}}}});
    if (transition.unresolvedCount == 0) traceQuarantineCleared(transition.generation);
    return transition.generation;
}

void WindowRetirementCoordinator::resetCaptureProofForTransition(State& state) const {
    // Every authorisation and every piece of destruction evidence belongs to
    // the transition that just ended.
    state.authorizationsByTrackingID.clear();
    state.destructionObservedAtByIdentity.clear();
    state.invalidatedDestructionEventByIdentity.clear();
    state.currentCaptureHealth = WindowRetirementCaptureHealth::empty;
    state.currentCaptureSignature.reset();
    // The suspects themselves stay, and only their proof starts again from zero.
    // quarantineBlocksRetirement looks up native identities here, so erasing an entry would make
    // its window count as unaccounted for.
    for (auto& [trackingID, suspected] : state.suspectedByTrackingID) {
        suspected.corroboratedAbsenceCount = 0;
        suspected.lastCorroboratedUptime.reset();
        suspected.lastCaptureSignature.reset();
        suspected.hasObservedAuthoritativeAbsence = false;
    }
}

// Sleeping blocks whatever the evidence; recovering lets a cohort window go only when the entire
// cohort has destruction evidence. With A, B and C unresolved and evidence for A and B only, all
// three stay blocked until C has evidence too or leaves the set.
bool WindowRetirementCoordinator::quarantineBlocksRetirement(const Uuid& trackingID, const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                             const std::string& profileID, const State& state) const {
    if (state.quarantine == WindowRetirementQuarantineState::normal) return false;
    if (state.quarantineProfileID && *state.quarantineProfileID != profileID) return false;
    if (state.quarantine == WindowRetirementQuarantineState::sleeping) return true;
    if (!state.quarantineProfileID) return true;
    // A window that was not part of the pre-sleep cohort waits for the end.
    if (!state.unresolvedPreSleepTrackingIDs.contains(trackingID)) return true;
    if (!nativeIdentity || !hasCurrentDestructionEvidence(*nativeIdentity, state)) return true;
    // One pre-sleep window not yet accounted for keeps the whole cohort.
    return !std::all_of(state.unresolvedPreSleepTrackingIDs.begin(), state.unresolvedPreSleepTrackingIDs.end(), [&](const Uuid& other) {
        // This window's own evidence was checked above, so it need not be among the suspects.
        if (other == trackingID) return true;
        const auto suspected = state.suspectedByTrackingID.find(other);
        return suspected != state.suspectedByTrackingID.end() && suspected->second.nativeIdentity &&
               hasCurrentDestructionEvidence(*suspected->second.nativeIdentity, state);
    });
}

// Returns true only for the call that makes the change; a second call finds the state normal and
// returns false.
bool WindowRetirementCoordinator::endRecoveredQuarantine(State& state) const {
    // An empty set alone is not enough: enterSleepingQuarantine empties it too, before the cohort
    // is known.
    if (state.quarantine != WindowRetirementQuarantineState::recovering || !state.preSleepCohortSnapshotCompleted ||
        !state.unresolvedPreSleepTrackingIDs.empty()) {
        return false;
    }
    state.quarantine = WindowRetirementQuarantineState::normal;
    state.quarantineProfileID.reset();
    return true;
}

}  // namespace corvane
