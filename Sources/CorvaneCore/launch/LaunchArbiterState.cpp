/*
 * Ages, ends and clears the launch state in place, with the current time passed in by the caller.
 * Each purge returns early while its item may stay, and otherwise removes the item together with
 * the evidence that depended on it. Ending a session steps only the revision, while a full reset
 * finishes with the authority advance, which moves both counters. Neither counter wraps: each
 * stops at the largest 64-bit value.
 */
#include "CorvaneCore/launch/LaunchArbiterState.hpp"

#include <algorithm>
#include <limits>

namespace corvane::launch_state {

namespace {

constexpr std::uint64_t kLargestCounter = std::numeric_limits<std::uint64_t>::max();

}  // namespace

bool isLive(const LaunchSession& session, double now, double maximumAge) {
    // The slack stretches only the age test, never the deadline: with a maximum age of 10, a
    // session started at 100 lasts until 110.1, but a deadline of 105 still ends it after 105. A
    // start later than now gives a negative age and counts as not live.
    const double age = now - session.startedAtUptime;
    return age >= 0 && age <= maximumAge + LaunchArbiterState::kLiveSessionSlack && now <= session.deadlineUptime;
}

bool belongsToProcess(const NativeWindowIdentity& window, const ProcessInstanceIdentity& process) { return window.process == process; }

void advanceAuthority(LaunchArbiterState& state) {
    // Wrapping to 0 would let epochs repeat, and a claim from long ago could match again.
    if (state.authorityEpoch == kLargestCounter) return;
    ++state.authorityEpoch;
    stepRevision(state);
    state.quarantineReason.reset();
}

void stepRevision(LaunchArbiterState& state) {
    if (state.stateRevision != kLargestCounter) ++state.stateRevision;
}

void dropEvidenceRecordedUnder(LaunchArbiterState& state, const Uuid& id) {
    std::erase_if(state.creationObservations, [&](const WorkAreaLaunchCreationObservation& observation) { return observation.context.sessionID == id; });
    std::erase_if(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) { return candidate.sessionID == id; });
}

void purgeExpiredReservation(LaunchArbiterState& state, double now) {
    if (!state.reservation) return;
    const WorkAreaLauncherInteractionReservation& reservation = *state.reservation;
    const bool destinationHeld = state.destination && state.destination->revision == reservation.destinationRevision;
    if (reservation.proofDeadlineUptime >= now && destinationHeld) return;
    // Copied because the reference points into the optional, whose value the reset destroys before
    // the id is used.
    const Uuid id = reservation.id;
    state.reservation.reset();
    dropEvidenceRecordedUnder(state, id);
}

void purgeExpiredSession(LaunchArbiterState& state, double now, double maximumAge) {
    if (!state.session) return;
    const LaunchSession& session = *state.session;
    const bool claimed = state.claim && state.claim->sessionID == session.id && state.claim->destination.revision == session.destinationRevision;
    if (claimed || isLive(session, now, maximumAge)) return;
    // A claim still held at this point names another session or destination revision, so it is
    // left alone.
    invalidateSession(state, /*preservingClaimForRollback=*/true);
}

void invalidateSession(LaunchArbiterState& state, bool preservingClaimForRollback) {
    // Taken before the claim may be reset, since the expected focus is matched against it
    // afterwards.
    const std::optional<Uuid> claimID = state.claim ? std::optional<Uuid>(state.claim->id) : std::nullopt;
    state.session.reset();
    state.creationObservations.clear();
    state.stagedCandidates.clear();
    if (!preservingClaimForRollback) state.claim.reset();
    // The claim's focus is no longer expected even when the claim stays for
    // its rollback: the session it would have completed is over.
    if (claimID && state.expectedFocus && state.expectedFocus->claimID == *claimID) state.expectedFocus.reset();
    stepRevision(state);
}

void resetAll(LaunchArbiterState& state) {
    state.destination.reset();
    state.reservation.reset();
    state.session.reset();
    state.claim.reset();
    state.completion.reset();
    state.expectedActivation.reset();
    state.expectedFocus.reset();
    state.keyboardTakenFromSourceOf.reset();
    state.creationObservations.clear();
    state.stagedCandidates.clear();
    advanceAuthority(state);
}

}  // namespace corvane::launch_state
