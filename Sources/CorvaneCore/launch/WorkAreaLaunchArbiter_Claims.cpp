// Launch claims: the one staged candidate that takes the destination gets
// a lease that stays current only while it equals the held claim within the
// arbiter's epoch; a candidate that may not claim learns why, and its
// evidence goes. Activation routing asks here whether a launch still owns a
// withheld route.

#include <algorithm>

#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"

namespace corvane {

namespace {

using Refusal = WorkAreaLaunchClaimAttempt::Refusal;

// The rejected candidate's evidence goes; whether anything else still ties
// its session to a window decides the refusal.
WorkAreaLaunchClaimAttempt rejectCandidate(LaunchArbiterState& state, const WorkAreaLaunchCandidateEvidence& candidate) {
    // Removal comes before the ownership query, so the answer describes the state as it stands
    // once this candidate's evidence is gone. Asked the other way round, a rejected candidate
    // could count as its own owner.
    launch_state::removeRejectedCandidateEvidence(state, candidate);
    const bool owned = launch_state::hasConcreteLaunchOwner(state, candidate.sessionID, candidate.destinationRevision, std::nullopt, &candidate);
    return WorkAreaLaunchClaimAttempt::refused(owned ? Refusal::invalidCandidateStillOwned : Refusal::invalidCandidateNoOwner);
}

}  // namespace

// Turns one staged candidate into the held claim. The checks run from the arbiter's authority over
// the session's age to the candidate's evidence, and the first that fails names the refusal. Only
// the last group, through rejectCandidate, removes the candidate's evidence, so an expired or
// stale answer says nothing about whether the candidate itself was sound.
WorkAreaLaunchClaimAttempt WorkAreaLaunchArbiter::attemptClaim(const WorkAreaLaunchCandidateEvidence& candidate,
                                                               const DesktopManagementLease& sourceManagementLease,
                                                               const DesktopManagementLease& targetManagementLease, double now, double maximumSessionAge,
                                                               double maximumCandidateAge) {
    // Drawn before the lock is taken, so an id is used up even when the attempt is refused.
    const Uuid claimID = uuids_->makeUuid();
    return state_.withLock([&](LaunchArbiterState& state) -> WorkAreaLaunchClaimAttempt {
        // The held claim is not compared with the candidate: a second attempt for the very
        // candidate that already holds the claim is refused in the same way.
        if (state.claim) return WorkAreaLaunchClaimAttempt::refused(Refusal::ownedByOtherClaim);
        if (state.quarantineReason) return WorkAreaLaunchClaimAttempt::refused(Refusal::staleAuthority);
        // A copy, because the purge below may clear the session. Without it the mismatch branch
        // could not tell a session that just ran out from one that was replaced earlier.
        const std::optional<LaunchSession> prePurge = state.session;
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        launch_state::pruneAgedEvidence(state, now, maximumCandidateAge);
        if (!state.destination || state.destination->revision != candidate.destinationRevision) return WorkAreaLaunchClaimAttempt::refused(Refusal::staleAuthority);
        // Either the purge removed the session or the candidate belongs to another one. Example:
        // if the candidate names S1 and S1 was held but no longer live at `now`, the answer is
        // expired; if S2 was already held, the answer is staleAuthority.
        if (!state.session || state.session->id != candidate.sessionID || state.session->destinationRevision != candidate.destinationRevision) {
            // A session that just ran out expired; one replaced or abandoned is stale.
            if (!prePurge || prePurge->id != candidate.sessionID || launch_state::isLive(*prePurge, now, maximumSessionAge)) {
                return WorkAreaLaunchClaimAttempt::refused(Refusal::staleAuthority);
            }
            return WorkAreaLaunchClaimAttempt::refused(Refusal::expired);
        }
        const LaunchSession& session = *state.session;
        // Ahead of the authorization and staging checks, so that a session out of time answers
        // expired and its candidate is not rejected as invalid.
        if (!launch_state::isLive(session, now, maximumSessionAge)) return WorkAreaLaunchClaimAttempt::refused(Refusal::expired);
        if (!session.authorization) return rejectCandidate(state, candidate);
        // Looks the candidate up by its equality operator, so the caller has to present it as it
        // was staged. The staged entry, not the caller's copy, is then held against the session's
        // creation evidence.
        const auto staged = std::ranges::find(state.stagedCandidates, candidate);
        if (staged == state.stagedCandidates.end() || !launch_state::hasExactCreationEvidence(*staged, session)) return rejectCandidate(state, candidate);
        if (const auto* direct = std::get_if<WorkAreaLaunchAuthorization::DirectWindow>(&session.authorization->value)) {
            // Two standard windows of the launched process: which one is the
            // launched window cannot be told.
            if (launch_state::standardCreations(session, direct->window.process, state).size() >= 2) {
                // No claim can be lost here, since the first check has already refused when one
                // was held. The whole session goes, so a retry with the same candidate does not
                // meet the same ambiguity again.
                launch_state::invalidateSession(state, /*preservingClaimForRollback=*/false);
                return WorkAreaLaunchClaimAttempt::refused(Refusal::staleAuthority);
            }
        }
        // The lease takes the session deadline and the destination as they are now. When a later
        // creation extends the session, the deadline in the lease stays as it was.
        WorkAreaLaunchClaimLease lease{.id = claimID,
                                       .sessionID = session.id,
                                       .sessionDeadlineUptime = session.deadlineUptime,
                                       .destination = *state.destination,
                                       .candidate = candidate,
                                       .authorization = session.authorization,
                                       .sourceManagementLease = sourceManagementLease,
                                       .targetManagementLease = targetManagementLease,
                                       .authorityEpoch = state.authorityEpoch,
                                       .stateRevision = state.stateRevision};
        // State and caller get equal copies. The completion methods compare the two, so changing a
        // field of the held claim afterwards would cut the caller off from its own launch.
        state.claim = lease;
        // Stepped after the lease was built, so the lease carries the state revision that preceded
        // the claim.
        launch_state::stepRevision(state);
        return WorkAreaLaunchClaimAttempt::claimed(std::move(lease));
    });
}

// Gives the reason for a candidate the caller has already given up; no path here grants a claim.
// It is more than a query: it purges and prunes, and its last step removes the candidate's
// evidence.
WorkAreaLaunchClaimAttempt WorkAreaLaunchArbiter::classifyRejectedCandidate(const WorkAreaLaunchCandidateEvidence& candidate, double now,
                                                                            double maximumSessionAge, double maximumCandidateAge) {
    return state_.withLock([&](LaunchArbiterState& state) -> WorkAreaLaunchClaimAttempt {
        if (state.claim) return WorkAreaLaunchClaimAttempt::refused(Refusal::ownedByOtherClaim);
        const std::optional<LaunchSession> prePurge = state.session;
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        launch_state::pruneAgedEvidence(state, now, maximumCandidateAge);
        if (!state.destination || state.destination->revision != candidate.destinationRevision) return WorkAreaLaunchClaimAttempt::refused(Refusal::staleAuthority);
        // Read from the copy, since the purge may have taken the session away. The destination was
        // checked first, so a candidate that is both expired and aimed at an old destination
        // reports staleAuthority.
        if (prePurge && prePurge->id == candidate.sessionID && !launch_state::isLive(*prePurge, now, maximumSessionAge)) {
            return WorkAreaLaunchClaimAttempt::refused(Refusal::expired);
        }
        // Also reached when the candidate's session is not the held one or none is held; its
        // evidence is removed all the same.
        return rejectCandidate(state, candidate);
    });
}

// Looks for an owner of the key in the order claim, reservation, session, and reports the deadline
// of the first that matches. The two age limits stand in the opposite order from attemptClaim, and
// both are plain doubles, so swapped arguments still compile.
WorkAreaLaunchParkingStatus WorkAreaLaunchArbiter::parkingStatus(const LaunchAuthorityKey& key, double now, double maximumCandidateAge,
                                                                 double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.destination || key.destinationRevision != state.destination->revision) return WorkAreaLaunchParkingStatus::staleAuthority();
        // The key's interactionID plays no part for a claim. The deadline is the one copied into
        // the lease when it was claimed, and only this branch passes true.
        if (state.claim && key.sessionID == state.claim->sessionID && key.destinationRevision == state.claim->destination.revision) {
            return WorkAreaLaunchParkingStatus::owned(state.claim->sessionDeadlineUptime, true);
        }
        // Both ids must equal the reservation's, because the session that follows a reservation
        // takes over its id.
        if (state.reservation && key.interactionID == state.reservation->id && key.sessionID == state.reservation->id &&
            key.destinationRevision == state.reservation->destinationRevision) {
            return WorkAreaLaunchParkingStatus::owned(state.reservation->proofDeadlineUptime, false);
        }
        if (state.session && key.sessionID == state.session->id && key.destinationRevision == state.session->destinationRevision &&
            launch_state::isLive(*state.session, now, maximumSessionAge)) {
            // Pruned before the ownership query, so evidence past its age cannot keep a route
            // withheld.
            launch_state::pruneAgedEvidence(state, now, maximumCandidateAge);
            const LaunchSession& session = *state.session;
            // A live session is not enough by itself: with no concrete owner behind it the key
            // falls through to notOwned.
            if (launch_state::hasConcreteLaunchOwner(state, session.id, session.destinationRevision, std::nullopt, nullptr)) {
                return WorkAreaLaunchParkingStatus::owned(session.deadlineUptime, false);
            }
        }
        return WorkAreaLaunchParkingStatus::notOwned();
    });
}

// Changes nothing, and the answer holds only for the moment of the lock. That is why arming the
// focus and completing the launch check the lease again inside their own lock.
bool WorkAreaLaunchArbiter::isCurrent(const WorkAreaLaunchClaimLease& lease, double now) const {
    return state_.withLock([&](const LaunchArbiterState& state) { return launch_state::claimLeaseIsCurrent(state, lease, now); });
}

bool WorkAreaLaunchArbiter::armExpectedClaimFocus(const WorkAreaLaunchClaimLease& lease, const NativeWindowIdentity& nativeIdentity, double now) {
    return state_.withLock([&](LaunchArbiterState& state) {
        // Check and store share one lock, so no other call can end the claim in between. A focus
        // armed earlier is overwritten; claimID later tells the completion methods whether the
        // armed focus is theirs.
        if (!launch_state::claimLeaseIsCurrent(state, lease, now)) return false;
        state.expectedFocus = WorkAreaLaunchExpectedFocus{.claimID = lease.id,
                                                          .destinationRevision = lease.destination.revision,
                                                          .nativeIdentity = nativeIdentity,
                                                          .createdAtUptime = now};
        return true;
    });
}

}  // namespace corvane
