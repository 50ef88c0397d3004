/*
 * Follows a closure transaction in the coordinator from choosing a successor through the verified
 * commit to its end. A plain commit gets a drain deadline and ends as drained when that passes,
 * whereas a commit that moved the model's focus gets none and waits for its highlight, with the
 * watchdog as its last resort. The tests move the runtime's clock by hand and read the ends from
 * transactionTerminals, where a transaction must appear once at most. Deadlines are compared at
 * the exact instant and 0.001 s beside it.
 */
#include <gtest/gtest.h>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using Reason = WindowClosureTerminalReason;
using CommitKind = WindowClosureVerifiedCommitResult::Kind;

TEST(WindowClosureSuccessorProgress, theFirstFocusIsClaimedOncePerSuccessorAndASkippedSuccessorStartsOver) {
    ClosureFlowWorld world;
    const auto lease = world.transaction("t");
    const Uuid id = lease.transactionID;
    EXPECT_TRUE(world.coordinator.setSuccessor(id, tracking(kSuccessor), window(kSuccessor), 501, kReady));
    EXPECT_TRUE(world.coordinator.noteFocusAttempt(id));
    EXPECT_FALSE(world.coordinator.noteFocusAttempt(id)) << "once per successor";
    // Setting the same window again must not reset the focus claim, or the transaction could focus
    // it twice. The empty readiness means that nothing new is known, so the earlier proof stays.
    EXPECT_TRUE(world.coordinator.setSuccessor(id, tracking(kSuccessor), window(kSuccessor), 501, std::nullopt));
    EXPECT_TRUE(world.coordinator.initialFocusWasEstablished(id)) << "the same successor keeps its progress";
    EXPECT_EQ(world.coordinator.transactionSuccessor(id)->readiness, kReady) << "no proof given keeps the stored one";

    // Skipping empties the successor slot and remembers the tracking ID among the skipped ones.
    // The claim goes with the old successor, so window 11 can be claimed below although the
    // transaction is the same.
    EXPECT_TRUE(world.coordinator.skipSuccessor(id, tracking(kSuccessor)));
    EXPECT_FALSE(world.coordinator.transactionSuccessor(id));
    EXPECT_EQ(world.coordinator.skippedSuccessorTrackingIDs(id), std::set<Uuid>{tracking(kSuccessor)});
    EXPECT_TRUE(world.coordinator.setSuccessor(id, tracking(11), window(11), 501, std::nullopt));
    EXPECT_TRUE(world.coordinator.noteFocusAttempt(id)) << "a new successor is focused afresh";
    // An unknown transaction is answered with false or an empty set, so callers need not check
    // first that it still exists.
    EXPECT_FALSE(world.coordinator.setSuccessor(tracking(99), tracking(11), window(11), 501, std::nullopt)) << "no such transaction";
    EXPECT_TRUE(world.coordinator.skippedSuccessorTrackingIDs(tracking(99)).empty());
}

TEST(WindowClosureVerifiedCommit, aCommitLateInTheLeaseDrainsNoLaterThanItsDeadline) {
    ClosureFlowWorld world;
    const auto lease = world.transaction("t");
    // Committing 1.1 s into the lease leaves too little time for a full drain, so the drain
    // deadline is cut to the lease's own deadline.
    world.runtime.advance(1.1);
    ASSERT_EQ(world.coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, world.plainCommit()),
              WindowClosureVerifiedCommitResult::committed());
    EXPECT_EQ(world.snapshot().transactionsByID.at(lease.transactionID).drainDeadlineUptime, lease.deadlineUptime);
    // Stops 0.001 s short of the deadline, where nothing may have ended. The next 0.001 s reaches
    // it exactly, which is enough for the drain to complete.
    world.runtime.advance(lease.deadlineUptime - world.now() - 0.001);
    EXPECT_TRUE(world.transactionTerminals.empty());
    world.runtime.advance(0.001);
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"t", Reason::drainCompleted}}));
    // Lets the lease's watchdog run too. It is due at the same instant and must not report a
    // second end or turn the result into an expiry.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals.size(), 1u) << "the watchdog at the same deadline finds it ended";
}

TEST(WindowClosureVerifiedCommit, aCommitThatMovedTheModelsFocusWaitsForItsHighlightAndEndsAtTheWatchdogWithoutIt) {
    ClosureFlowWorld world;
    const auto lease = world.transaction("t");
    world.coordinator.setSuccessor(lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
    // A commit that moves focus has to say which revision it starts from. Without it the commit is
    // refused before its body runs, so there is nothing to roll back.
    auto withoutSource = world.focusCommit(revision(1), revision(2), kSuccessor);
    withoutSource.sourceProfileRevision.reset();
    EXPECT_EQ(world.coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, withoutSource).kind, CommitKind::stale);
    EXPECT_EQ(world.commitRuns, 0) << "a stale commit runs nothing";
    // Going from revision 1 to 3 is two steps where one is allowed, so this commit is undone and
    // reported as failed. The transaction outlives both refusals: the step from 1 to 2 is then
    // accepted under the same lease.
    EXPECT_EQ(world.coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, world.focusCommit(revision(1), revision(3), kSuccessor)),
              WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::canonicalOwnershipChanged));
    EXPECT_EQ(world.rollbacks, 1);

    ASSERT_EQ(world.coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, world.focusCommit(revision(1), revision(2), kSuccessor)),
              WindowClosureVerifiedCommitResult::committed());
    const auto record = world.snapshot().transactionsByID.at(lease.transactionID);
    EXPECT_TRUE(record.awaitingVerifiedPresentationAcknowledgement);
    // No drain deadline is set while the highlight is awaited, so expireCompletedDrains has
    // nothing to compare, even with a time 1.0 s ahead.
    EXPECT_FALSE(record.drainDeadlineUptime);
    EXPECT_EQ(record.currentProfileRevision, revision(2));
    world.coordinator.expireCompletedDrains(world.now() + 1.0);
    EXPECT_TRUE(world.transactionTerminals.empty()) << "no drain before the acknowledgement";
    EXPECT_EQ(world.coordinator.callbackDisposition(window(kSuccessor), window(kSuccessor), 501, 4, world.now(), std::nullopt, 0.55).kind,
              WindowClosureFocusCallbackDisposition::Kind::stale)
        << "callbacks are still classified while the highlight is awaited";
    // No acknowledgement ever arrives in this test, so the watchdog ends the transaction, and the
    // reason is expired instead of drainCompleted.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"t", Reason::expired}}));
}

TEST(WindowClosureVerifiedCommit, selectingTheWorkAreaEmptyAfterTheDeadlineIsRefused) {
    ClosureFlowWorld world;
    const auto lease = world.transaction("t");
    // The time is passed in, so the clock need not move. The deadline itself still counts as in
    // time, while 0.001 s later is refused and leaves the transaction unchanged, so the second
    // call can succeed.
    EXPECT_FALSE(world.coordinator.markSelectedEmpty(lease.transactionID, lease.deadlineUptime + 0.001));
    EXPECT_FALSE(world.snapshot().transactionsByID.at(lease.transactionID).selectedEmpty);
    EXPECT_TRUE(world.coordinator.markSelectedEmpty(lease.transactionID, lease.deadlineUptime));
    // An empty selection needs no successor and no commit: it drains and ends like a completed
    // closure, not as an expiry.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"t", Reason::drainCompleted}}));
}

TEST(WindowClosureVerifiedCommit, expiringDrainsEndsOnlyVerifiedTransactionsWhoseDrainIsOver) {
    ClosureFlowWorld world;
    // Four transactions stand for the four states expireCompletedDrains has to tell apart: never
    // committed, committed but waiting for a highlight, committed with a correction under way, and
    // committed with its drain over.
    const auto unverified = world.transaction("unverified", 1);
    const auto awaiting = world.transaction("awaiting", 2);
    const auto correcting = world.transaction("correcting", 3);
    const auto drained = world.transaction("drained", 4);
    ASSERT_EQ(world.coordinator.commitVerifiedIfCurrent(awaiting, 4, kReady, std::nullopt, world.focusCommit(revision(1), revision(2), kSuccessor)).kind,
              CommitKind::committed);
    for (const auto& lease : {correcting, drained}) {
        ASSERT_EQ(world.coordinator.commitVerifiedIfCurrent(lease, 4, kReady, std::nullopt, world.plainCommit()).kind, CommitKind::committed);
    }
    // The flag is set straight in the state. The correcting and the drained transaction were
    // committed alike with no clock advance between them, so this flag is the difference under
    // test.
    world.change([&](CoordinatorState& state) { state.transactionsByID.at(correcting.transactionID).correctionInFlight = true; });
    const double drainDeadline = *world.snapshot().transactionsByID.at(drained.transactionID).drainDeadlineUptime;

    // Called with exactly the drained transaction's deadline, which already counts as over.
    world.coordinator.expireCompletedDrains(drainDeadline);
    EXPECT_EQ(world.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"drained", Reason::drainCompleted}}));
    const auto state = world.snapshot();
    for (const auto& lease : {unverified, awaiting, correcting}) EXPECT_FALSE(state.transactionsByID.at(lease.transactionID).terminalSignaled);

    // Lets the scheduled drain tasks come due as well. They must respect the correction flag just
    // as the direct call did, and must not report the drained transaction again.
    world.runtime.advance(0.25);
    EXPECT_EQ(world.transactionTerminals.size(), 1u) << "the drain task of a correcting one does nothing";
}

}  // namespace
}  // namespace corvane::testing
