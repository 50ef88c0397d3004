// How a claimed launch completes or fails, and which observed focus changes
// a launch owns.

#include <gtest/gtest.h>

#include "CorvaneCore/launch/LogicalLaunchPostCommitLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchClaimAttempt.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace launch_completion_tests {

const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const std::string kTarget = "com.example.terminal";
// Generation 4 sets this apart from the source lease, generation 3, passed to attemptClaim below.
// The replacement destination can thus be shown to take the target's lease.
const DesktopManagementLease kTargetLease{4, "display:any|space-uuid:D1"};
const NativeWindowIdentity kPlaced = launchWindow(60, 8);

// Pairs the arbiter with a copy of the lease it granted. The completion calls take that lease back
// as proof of the claim, so tests can alter a copy without touching the held one.
struct ClaimedLaunch {
    std::unique_ptr<WorkAreaLaunchArbiter> arbiter;
    WorkAreaLaunchClaimLease lease;
};

// The terminal's window 8, created in a session begun at 10.2, holds the claim.
ClaimedLaunch claimedLaunch() {
    auto session = launchSession(kSession, kRevision, 10.2);
    session.targetBundleIdentifier = kTarget;
    session.provisionalProcessIdentities.insert(launchProcess(60));
    session.authorization = WorkAreaLaunchAuthorization::directWindow(kPlaced);
    auto destination = launchDestination(kRevision, 10);
    // Present only so that the success test can show that it is not carried over. The state is
    // seeded directly, so this does not pass through publishDestination.
    destination.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(50), "com.example.browser", 9.5};
    auto state = launchStateWith(destination, session);
    const auto candidate = launchCandidate(kSession, kRevision, kPlaced, 10.5, 10.6, kTarget);
    // The same candidate is staged here and claimed below, so the attempt finds its evidence in
    // the state.
    state.stagedCandidates = {candidate};
    auto arbiter = makeLaunchArbiter(state);
    auto lease = *arbiter->attemptClaim(candidate, {3, "display:any|space-uuid:D1"}, kTargetLease, 11, 3.0, 3.0).lease();
    return {std::move(arbiter), lease};
}

// Builds a verification that differs only in time and window. The transition id is the same
// throughout, so it plays no part in the refusals.
LogicalLaunchFocusVerification verified(double at, const NativeWindowIdentity& window = kPlaced) { return {window, FocusTransitionID{12}, at}; }

TEST(LaunchCompletion, aVerifiedSuccessReplacesTheDestinationWithOneBasedOnThePlacedWindow) {
    auto [arbiter, lease] = claimedLaunch();
    // Armed before the success so that the test can see what completion does to an expectation
    // that belongs to this claim.
    ASSERT_TRUE(arbiter->armExpectedClaimFocus(lease, kPlaced, 11.1));
    // A verification may run slightly ahead of the clock: 0.06 s is refused here, while 0.04 s
    // (11.24 against 11.2) is accepted below.
    EXPECT_FALSE(arbiter->completeSuccess(lease, kPlaced, kTarget, verified(11.26), 11.2)) << "verified 0.06 s after now";
    EXPECT_FALSE(arbiter->completeSuccess(lease, kPlaced, kTarget, verified(11.2, launchWindow(60, 9)), 11.2)) << "another window";
    // Both refusals must leave the claim usable, since the successful completion below presents
    // the same lease again.
    EXPECT_TRUE(arbiter->isCurrent(lease, 11.2)) << "nothing changed";
    const auto before = arbiter->stateSnapshot();

    const auto committed = arbiter->completeSuccess(lease, kPlaced, kTarget, verified(11.24), 11.2);
    ASSERT_TRUE(committed);
    const auto state = arbiter->stateSnapshot();
    const WorkAreaLaunchDestination& replacement = *state.destination;
    EXPECT_EQ(committed->replacementDestination, replacement);
    // The new revision separates later work from this launch: whatever still names kRevision no
    // longer matches the held destination.
    EXPECT_NE(replacement.revision, kRevision);
    EXPECT_EQ(replacement.workAreaID, lease.destination.workAreaID);
    EXPECT_EQ(replacement.sourceWindowIdentity, kPlaced);
    EXPECT_EQ(replacement.sourceProcessIdentity, kPlaced.process);
    EXPECT_EQ(replacement.sourceBundleIdentifier, kTarget);
    EXPECT_FALSE(replacement.foregroundEvidence);
    EXPECT_EQ(replacement.managementLease, kTargetLease) << "the claim's target lease";
    // The creation time is the clock passed to the call, 11.2, and not the verification's 11.24.
    EXPECT_EQ(replacement.createdAtUptime, 11.2);
    // The result carries the epoch from before the commit, and the state has already moved on by
    // one. A later change of authority therefore shows as a larger gap.
    EXPECT_EQ(committed->authorityEpoch + 1, state.authorityEpoch);
    EXPECT_EQ(committed->authorityEpoch, before.authorityEpoch);
    EXPECT_FALSE(state.session || state.claim || state.reservation);
    // The completion keeps the old revision in its key, because it describes the launch that has
    // ended. The expected focus below names the replacement's revision instead.
    EXPECT_EQ(state.completion, (LaunchCompletion{{kSession, kSession, kRevision}, kTarget, kPlaced, 11.2}));
    // The claim id survives, while the revision changes and the time moves from 11.1 to 11.2, so
    // the wait for the focus is measured from the commit.
    EXPECT_EQ(state.expectedFocus, (WorkAreaLaunchExpectedFocus{lease.id, replacement.revision, kPlaced, 11.2})) << "re-pointed";
    EXPECT_FALSE(arbiter->completeFailure(lease)) << "failure after success";
}

TEST(LaunchCompletion, anExpectedFocusOfAnotherClaimIsDroppedNotRepointed) {
    auto [arbiter, lease] = claimedLaunch();
    auto other = lease;
    other.id = launchUuid(40);
    auto state = arbiter->stateSnapshot();
    // The lease itself still matches the held claim, so completion succeeds. Only the expectation
    // belongs to someone else, and giving it the new revision would tie a foreign window to this
    // launch.
    state.expectedFocus = WorkAreaLaunchExpectedFocus{other.id, kRevision, launchWindow(60, 3), 11.1};
    auto seeded = makeLaunchArbiter(state);
    ASSERT_TRUE(seeded->completeSuccess(lease, kPlaced, kTarget, verified(11.2), 11.2));
    EXPECT_FALSE(seeded->stateSnapshot().expectedFocus);
}

TEST(LaunchCompletion, aFailureDropsTheClaimAndSessionButKeepsTheDestination) {
    auto [arbiter, lease] = claimedLaunch();
    ASSERT_TRUE(arbiter->completeFailure(lease));
    const auto state = arbiter->stateSnapshot();
    // With its revision unchanged, the destination can still take another launch.
    EXPECT_EQ(state.destination->revision, kRevision);
    EXPECT_FALSE(state.session || state.claim);
    // The key's revision still matches the destination, so the answer is notOwned and not
    // staleAuthority.
    EXPECT_EQ(arbiter->parkingStatus({kSession, kSession, kRevision}, 11.3, 3.0, 3.0), WorkAreaLaunchParkingStatus::notOwned());
    // A lease is good for one completion. The first call removed the claim it was compared with.
    EXPECT_FALSE(arbiter->completeFailure(lease));
}

TEST(LaunchCompletion, aSessionEndsForATrackedWindowOfItsTargetOnlyWithoutAClaim) {
    auto [arbiter, lease] = claimedLaunch();
    EXPECT_FALSE(arbiter->endSessionForTrackedWindow(launchProcess(60), 11.2, 3.0)) << "a claim in flight keeps its session";
    ASSERT_TRUE(arbiter->completeFailure(lease));

    auto state = arbiter->stateSnapshot();
    // The failure above removed the session along with the claim. This puts one back under the
    // same ids, so the next calls differ from the first in having no claim.
    state.session = launchSession(kSession, kRevision, 10.2);
    state.session->provisionalProcessIdentities.insert(launchProcess(60));
    auto open = makeLaunchArbiter(state);
    // Process 61 is not among the session's provisional processes, so its window ends nothing.
    EXPECT_FALSE(open->endSessionForTrackedWindow(launchProcess(61), 11.2, 3.0));
    // The returned key names the session that was ended, which lets the caller find what was held
    // for it.
    EXPECT_EQ(open->endSessionForTrackedWindow(launchProcess(60), 11.2, 3.0), (LaunchAuthorityKey{kSession, kSession, kRevision}));
    EXPECT_FALSE(open->stateSnapshot().session);
    // Ending a session counts as a change of authority, so the epoch rises by one.
    EXPECT_EQ(open->stateSnapshot().authorityEpoch, state.authorityEpoch + 1);
}

TEST(LaunchCompletion, anExpectedFocusWaitsForItsWindowUntilItIsTooOld) {
    auto [arbiter, lease] = claimedLaunch();
    ASSERT_TRUE(arbiter->armExpectedClaimFocus(lease, kPlaced, 11.1));
    // The wrong window is not the awaited focus, but it must not use up the expectation either,
    // because the right window may still follow.
    EXPECT_FALSE(arbiter->consumeExpectedFocus(launchWindow(60, 9), 11.2, 1.0));
    EXPECT_TRUE(arbiter->stateSnapshot().expectedFocus) << "still armed";
    // The window is right, but 12.2 is 1.1 s after 11.1 and the limit is 1.0. The late call also
    // clears the expectation, so it cannot match later.
    EXPECT_FALSE(arbiter->consumeExpectedFocus(kPlaced, 12.2, 1.0)) << "1.1 s after arming";
    EXPECT_FALSE(arbiter->stateSnapshot().expectedFocus);
}

TEST(LaunchCompletion, focusReconciliationIsSuppressedForTheLaunchesOwnProcesses) {
    const auto sourceState = [] { return launchStateWith(launchDestination(kRevision, 10), std::nullopt); };
    // Each question gets a fresh arbiter from a copy of the state, so no answer depends on an
    // earlier one. The limits stay at 1.0 and 3.0.
    const auto suppressed = [](LaunchArbiterState state, const ProcessInstanceIdentity& process, const std::optional<NativeWindowIdentity>& window,
                               double now) {
        return makeLaunchArbiter(std::move(state))->shouldSuppressFocusedWindowReconciliation(process, window, now, 1.0, 3.0);
    };
    EXPECT_TRUE(suppressed(sourceState(), launchProcess(40), launchWindow(40, 7), 10.5)) << "the source window 0.5 s after publication";
    EXPECT_FALSE(suppressed(sourceState(), launchProcess(40), launchWindow(40, 7), 11.5)) << "1.5 s after, with nothing owning it";
    auto owned = sourceState();
    // Starts 1.2 s after the destination, so at 11.5 the publication itself is too old to suppress
    // anything and only the session can account for the answer.
    owned.session = launchSession(kSession, kRevision, 11.2);
    EXPECT_TRUE(suppressed(owned, launchProcess(40), launchWindow(40, 7), 11.5)) << "1.5 s after, while a session names it";
    // At 10.2 the publication is just 0.2 s old, so recency protects the source's exact window and
    // not its whole process.
    EXPECT_FALSE(suppressed(sourceState(), launchProcess(40), launchWindow(40, 5), 10.2)) << "another window of the source, unowned";
    EXPECT_FALSE(suppressed(owned, launchProcess(70), launchWindow(70, 1), 11.5)) << "an unrelated process";
    owned.session->provisionalProcessIdentities.insert(launchProcess(60));
    EXPECT_TRUE(suppressed(owned, launchProcess(60), launchWindow(60, 8), 11.5)) << "a provisional process of the session";

    auto [arbiter, lease] = claimedLaunch();
    // Process 60 is both provisional in the session and the owner of the claimed window, so this
    // checks a claimed launch as a whole and does not separate the two reasons.
    EXPECT_TRUE(arbiter->shouldSuppressFocusedWindowReconciliation(launchProcess(60), kPlaced, 11.2, 1.0, 3.0)) << "the claimed window's process";
}

// Once a window of the program's own took the keyboard from the source, the
// source's focus is the user's choice: neither expected nor, before a
// session, owned by the launch. A launch under way keeps what it owns.
TEST(LaunchCompletion, aSourceThatLostTheKeyboardIsFocusedOnlyByTheUsersChoice) {
    auto arbiter = makeLaunchArbiter(launchStateWith(launchDestination(kRevision, 10), std::nullopt));
    arbiter->noteKeyboardTakenFromSource();
    EXPECT_FALSE(arbiter->consumeExpectedFocus(launchWindow(40, 7), 10.2, 1.0));
    // At 0.5 s after publication this would be suppressed, as the previous test shows. The lost
    // keyboard overrides that, so the user's return to the source is handled as a real focus
    // change.
    EXPECT_FALSE(arbiter->shouldSuppressFocusedWindowReconciliation(launchProcess(40), launchWindow(40, 7), 10.5, 1.0, 3.0)) << "the source window";
    EXPECT_FALSE(arbiter->shouldSuppressFocusedWindowReconciliation(launchProcess(40), std::nullopt, 10.5, 1.0, 3.0)) << "an unknown window of the source";

    // Taken after the call above, so the new arbiter starts from the state that call left behind,
    // and the added session is the only difference.
    auto owned = arbiter->stateSnapshot();
    owned.session = launchSession(kSession, kRevision, 10.4);
    EXPECT_TRUE(makeLaunchArbiter(owned)->shouldSuppressFocusedWindowReconciliation(launchProcess(40), launchWindow(40, 7), 10.5, 1.0, 3.0))
        << "while a session names the destination";

    // The lost keyboard counts against the old destination only. Publishing a new one makes its
    // source expected again, and the two checks below use times within 1.0 s of its creation at
    // 12.
    ASSERT_TRUE(arbiter->publishDestination(launchDestination(launchUuid(3), 12)));
    EXPECT_TRUE(arbiter->shouldSuppressFocusedWindowReconciliation(launchProcess(40), launchWindow(40, 7), 12.1, 1.0, 3.0)) << "a newer destination";
    EXPECT_TRUE(arbiter->consumeExpectedFocus(launchWindow(40, 7), 12.2, 1.0)) << "a newer destination";

    auto [claimed, lease] = claimedLaunch();
    ASSERT_TRUE(claimed->armExpectedClaimFocus(lease, kPlaced, 11.1));
    // The expectation held now is for window 8 of process 60, not for the source, so this call
    // must leave it armed.
    claimed->noteKeyboardTakenFromSource();
    EXPECT_TRUE(claimed->consumeExpectedFocus(kPlaced, 11.2, 1.0)) << "the launched window's expected focus";
}

}  // namespace launch_completion_tests
}  // namespace corvane::testing
