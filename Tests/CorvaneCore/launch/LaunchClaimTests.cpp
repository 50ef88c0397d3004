// Claims: the one lease on the destination, why a candidate may not claim,
// the lease's currency, and whether a launch still owns a withheld route.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace launch_claim_tests {

using Refusal = WorkAreaLaunchClaimAttempt::Refusal;

// The destination, the session and both candidates are built from these two ids, so they agree
// until a test changes one of them, and a refusal can then be traced to that change.
const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const std::string kTarget = "com.example.terminal";
// Source and target differ only in their generation, 3 against 4, so a lease that swapped the two
// would fail the comparison in the first test.
const DesktopManagementLease kSourceLease{3, "display:any|space-uuid:D1"};
const DesktopManagementLease kTargetLease{4, "display:any|space-uuid:D1"};

// The times 10.5 and 10.6 lie after the session's start at 10.2 and before 11, the time at which
// most tests claim. Only the window id varies, so candidates 8 and 9 compete on equal terms.
WorkAreaLaunchCandidateEvidence terminalWindow(std::int64_t windowID) {
    return launchCandidate(kSession, kRevision, launchWindow(60, windowID), 10.5, 10.6, kTarget);
}

// The terminal's window 8 is staged and authorised in a session begun at 10.2.
LaunchArbiterState claimableState() {
    // Only the start is given here. The deadline that comes back in the lease is 13.2, which is
    // 3.0 s later.
    auto session = launchSession(kSession, kRevision, 10.2);
    session.targetBundleIdentifier = kTarget;
    session.provisionalProcessIdentities.insert(launchProcess(60));
    session.authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 8));
    auto state = launchStateWith(launchDestination(kRevision, 10), session);
    // Window 9 is staged but not authorised. It gives the tests a rival for the claim and leaves
    // the session some evidence when window 8 is rejected.
    state.stagedCandidates = {terminalWindow(8), terminalWindow(9)};
    return state;
}

// Fixes both management leases and both 3.0 limits, so a test varies only the candidate and the
// clock.
WorkAreaLaunchClaimAttempt claim(WorkAreaLaunchArbiter& arbiter, const WorkAreaLaunchCandidateEvidence& candidate, double now) {
    return arbiter.attemptClaim(candidate, kSourceLease, kTargetLease, now, 3.0, 3.0);
}

TEST(LaunchClaim, theFirstCandidateClaimsAndASecondAttemptChangesNothing) {
    auto arbiter = makeLaunchArbiter(claimableState());
    const auto first = claim(*arbiter, terminalWindow(8), 11);
    ASSERT_TRUE(first.lease());
    const WorkAreaLaunchClaimLease& lease = *first.lease();
    EXPECT_EQ(lease.sessionID, kSession);
    EXPECT_EQ(lease.sessionDeadlineUptime, 13.2);
    EXPECT_EQ(lease.authorization, WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 8)));
    EXPECT_EQ(lease.sourceManagementLease, kSourceLease);
    EXPECT_EQ(lease.targetManagementLease, kTargetLease);
    // Taken after the claim, so that the comparison at the end of this block shows that neither
    // the two refused attempts nor the classification altered anything.
    const auto held = arbiter->stateSnapshot();
    // The lease carries the revision from before the claim was stored, and storing it moves the
    // state on by one.
    EXPECT_EQ(held.stateRevision, lease.stateRevision + 1);
    EXPECT_TRUE(claim(*arbiter, terminalWindow(9), 11).is(Refusal::ownedByOtherClaim));
    // Even the window that holds the claim is refused a second time. Claiming is not idempotent,
    // so the caller has to keep the lease from the first attempt.
    EXPECT_TRUE(claim(*arbiter, terminalWindow(8), 11).is(Refusal::ownedByOtherClaim));
    EXPECT_TRUE(arbiter->classifyRejectedCandidate(terminalWindow(9), 11, 3.0, 3.0).is(Refusal::ownedByOtherClaim));
    EXPECT_EQ(arbiter->stateSnapshot(), held);

    // At the largest 64-bit value, adding one would wrap to 0 and make the state look older than
    // its lease. The counter has to stay where it is, so here lease and state show the same
    // revision instead of differing by one.
    auto atMaximum = claimableState();
    atMaximum.stateRevision = std::numeric_limits<std::uint64_t>::max();
    auto saturated = makeLaunchArbiter(atMaximum);
    const auto granted = claim(*saturated, terminalWindow(8), 11);
    ASSERT_TRUE(granted.lease());
    EXPECT_EQ(saturated->stateSnapshot().stateRevision, granted.lease()->stateRevision);
}

TEST(LaunchClaim, aSessionClaimsInsideItsGraceAndThenExpiresUnlessItWasReplaced) {
    auto state = claimableState();
    // Moves the deadline from 13.2 to 14, beyond both clocks used below, so that the age of the
    // session decides and not its deadline. At 13.25 the age is 3.05 and passes despite the limit
    // of 3.0; at 13.4 it is 3.2 and fails.
    state.session->deadlineUptime = 14;
    // Each check builds its own arbiter, because a granted claim would turn the next answer into
    // ownedByOtherClaim.
    EXPECT_TRUE(claim(*makeLaunchArbiter(state), terminalWindow(8), 13.25).lease()) << "3.05 s after the start";
    EXPECT_TRUE(claim(*makeLaunchArbiter(state), terminalWindow(8), 13.4).is(Refusal::expired)) << "3.2 s after the start";
    EXPECT_TRUE(makeLaunchArbiter(state)->classifyRejectedCandidate(terminalWindow(8), 13.4, 3.0, 3.0).is(Refusal::expired));

    auto replaced = claimableState();
    // The candidate still names the old session id. The replacing session is also past its
    // deadline of 10.4 at time 11, so this expects the mismatch of ids to be reported ahead of the
    // expiry.
    replaced.session->id = launchUuid(20);
    replaced.session->deadlineUptime = 10.4;
    EXPECT_TRUE(claim(*makeLaunchArbiter(replaced), terminalWindow(8), 11).is(Refusal::staleAuthority));

    auto quarantined = claimableState();
    // The rest of the state is claimable, so the quarantine alone causes the refusal.
    quarantined.quarantineReason = LaunchQuarantineReason::processOverflow;
    EXPECT_TRUE(claim(*makeLaunchArbiter(quarantined), terminalWindow(8), 11).is(Refusal::staleAuthority));
}

TEST(LaunchClaim, aCandidateWithoutExactEvidenceIsRejectedAndItsEvidenceRemoved) {
    auto state = claimableState();
    auto unexact = terminalWindow(8);
    unexact.eventObservedAtUptime = 10.1;  // before the session began
    state.stagedCandidates = {unexact};
    // This observation is timed 10.3, after the session's start, so it is not early itself. It
    // still has to go, because it belongs to the window whose candidate is rejected.
    state.creationObservations = {launchCreation({kSession, kRevision, 10.2, 13.2, 10.3}, launchWindow(60, 8), 10.3)};
    auto alone = makeLaunchArbiter(state);
    EXPECT_TRUE(claim(*alone, unexact, 11).is(Refusal::invalidCandidateNoOwner));
    EXPECT_TRUE(alone->stateSnapshot().stagedCandidates.empty());
    EXPECT_TRUE(alone->stateSnapshot().creationObservations.empty());

    // With window 9 also staged, the session still owns something after window 8 is rejected. That
    // changes the answer from invalidCandidateNoOwner to invalidCandidateStillOwned, and the
    // cleanup must take only window 8's evidence.
    state.stagedCandidates.push_back(terminalWindow(9));
    auto withSibling = makeLaunchArbiter(state);
    EXPECT_TRUE(claim(*withSibling, unexact, 11).is(Refusal::invalidCandidateStillOwned));
    EXPECT_EQ(withSibling->stateSnapshot().stagedCandidates, std::vector{terminalWindow(9)});
    EXPECT_TRUE(withSibling->stateSnapshot().creationObservations.empty());

    auto twoStandard = claimableState();
    const WorkAreaLaunchEventContext context{kSession, kRevision, 10.2, 13.2, 10.5};
    // Two windows created by one process at the same time leave the launch ambiguous, even though
    // window 8 is authorised. The whole session is dropped, not just one candidate.
    twoStandard.creationObservations = {launchCreation(context, launchWindow(60, 8), 10.5), launchCreation(context, launchWindow(60, 9), 10.5)};
    auto ambiguous = makeLaunchArbiter(twoStandard);
    EXPECT_TRUE(claim(*ambiguous, terminalWindow(8), 11).is(Refusal::staleAuthority));
    EXPECT_FALSE(ambiguous->stateSnapshot().session);
    EXPECT_TRUE(ambiguous->stateSnapshot().destination) << "the destination stays";
}

TEST(LaunchClaim, aLeaseIsCurrentOnlyWhileItEqualsTheHeldClaimInEveryField) {
    auto arbiter = makeLaunchArbiter(claimableState());
    const auto lease = *claim(*arbiter, terminalWindow(8), 11).lease();
    EXPECT_TRUE(arbiter->isCurrent(lease, 11));
    // The lease is unchanged here. Only the clock is wrong: 10.4 lies before the event at 10.5.
    EXPECT_FALSE(arbiter->isCurrent(lease, 10.4)) << "a clock before the candidate's event";
    // Each row alters one field by itself, so a failure names the field that the comparison
    // ignores. A lease field without a row is not covered by this loop.
    const std::vector<std::pair<const char*, std::function<void(WorkAreaLaunchClaimLease&)>>> changes{
        {"id", [](auto& l) { l.id = launchUuid(50); }},
        {"session", [](auto& l) { l.sessionID = launchUuid(50); }},
        {"deadline", [](auto& l) { l.sessionDeadlineUptime += 1; }},
        {"destination", [](auto& l) { l.destination.workAreaID = 3; }},
        {"candidate", [](auto& l) { l.candidate.stagedAtUptime += 0.01; }},
        {"authorization", [](auto& l) { l.authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 9)); }},
        {"source lease", [](auto& l) { l.sourceManagementLease.generation += 1; }},
        {"target lease", [](auto& l) { l.targetManagementLease.generation += 1; }},
        {"epoch", [](auto& l) { l.authorityEpoch += 1; }},
        {"revision", [](auto& l) { l.stateRevision += 1; }},
    };
    for (const auto& [field, change] : changes) {
        // A fresh copy for each row keeps the changes from adding up; otherwise one detected field
        // would hide all the later ones.
        auto copy = lease;
        change(copy);
        EXPECT_FALSE(arbiter->isCurrent(copy, 11)) << field;
    }
}

TEST(LaunchClaim, parkingFollowsTheClaimThenTheReservationThenTheSession) {
    const LaunchAuthorityKey sessionKey{kSession, kSession, kRevision};
    auto arbiter = makeLaunchArbiter(claimableState());
    EXPECT_EQ(arbiter->parkingStatus(sessionKey, 11, 3.0, 3.0), WorkAreaLaunchParkingStatus::owned(13.2, false)) << "staged evidence owns it";
    ASSERT_TRUE(claim(*arbiter, terminalWindow(8), 11).lease());
    // The deadline stays at 13.2 and only the flag turns true, now that a claim is held.
    EXPECT_EQ(arbiter->parkingStatus(sessionKey, 11, 3.0, 3.0), WorkAreaLaunchParkingStatus::owned(13.2, true));
    // Only the last part of the key differs. The answer must be staleAuthority and not notOwned,
    // so the key is matched before the held claim is considered.
    EXPECT_EQ(arbiter->parkingStatus({kSession, kSession, launchUuid(77)}, 11, 3.0, 3.0), WorkAreaLaunchParkingStatus::staleAuthority())
        << "another destination, even while a claim is held";

    auto reserved = launchStateWith(launchDestination(kRevision, 10), std::nullopt);
    // No session exists here. The reservation reuses the session's id so that the same key finds
    // it, and ownership ends at its own 10.95, not at a session's 13.2.
    reserved.reservation = WorkAreaLauncherInteractionReservation{kSession, kRevision, WorkAreaLauncherSessionProvenance::launcherClick, 10.2, 10.2, 10.95, 1, true};
    EXPECT_EQ(makeLaunchArbiter(reserved)->parkingStatus(sessionKey, 10.5, 3.0, 3.0), WorkAreaLaunchParkingStatus::owned(10.95, false));

    auto bare = claimableState();
    // The session keeps its authorisation and its provisional process, yet without a staged
    // candidate these are not enough to own the route.
    bare.stagedCandidates.clear();
    EXPECT_EQ(makeLaunchArbiter(bare)->parkingStatus(sessionKey, 11, 3.0, 3.0), WorkAreaLaunchParkingStatus::notOwned()) << "nothing ties it to a window";
}

TEST(LaunchClaim, armingWithAStaleLeaseKeepsTheEarlierExpectedFocus) {
    auto arbiter = makeLaunchArbiter(claimableState());
    const auto lease = *claim(*arbiter, terminalWindow(8), 11).lease();
    ASSERT_TRUE(arbiter->armExpectedClaimFocus(lease, launchWindow(60, 8), 11.1));
    // Kept so that the refused call below can be shown to neither clear nor replace it. That call
    // names window 9 and a later time, so an overwrite would be visible.
    const auto armed = arbiter->stateSnapshot().expectedFocus;
    auto stale = lease;
    // One step of the revision is enough to make the lease stale, although its id still matches
    // the claim.
    stale.stateRevision += 1;
    EXPECT_FALSE(arbiter->armExpectedClaimFocus(stale, launchWindow(60, 9), 11.2));
    EXPECT_EQ(arbiter->stateSnapshot().expectedFocus, armed);
    EXPECT_EQ(armed->claimID, lease.id);
}

}  // namespace launch_claim_tests
}  // namespace corvane::testing
