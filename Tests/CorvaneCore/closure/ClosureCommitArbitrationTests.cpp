/*
 * Checks when a commit may go through while a window's closure is under way, and what it leaves in
 * the closure's records. A test reserves a window, or seeds a lease and its transaction straight
 * into the coordinator's state, then offers a commit whose callbacks count how far it got or
 * report a revision. The outcome is read from those counts, from state snapshots, from the
 * released work and from the rejection traces. Deadlines are fixed when the reservation or lease
 * is made, so that step has to come before the runtime's clock is advanced.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CommitBoxes.hpp"

namespace corvane::testing {
namespace {

// A reserved window whose visible Desktop was proven, as background
// retirement finds it.
WindowClosureReservationClaim reserveProven(ClosureCoordinatorWorld& world, std::int64_t windowID) {
    // The reservation has to exist before the evidence is written, because the lookup with at()
    // throws for a window that has no entry. The claim is taken before that write, so tests use it
    // to name the reservation and not to read the evidence.
    const auto claim = world.reserve(windowID);
    world.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(windowID)).visibleTarget = VisibleDesktopTargetEvidence{}; });
    return claim;
}

TEST(ClosureCommitArbitration, aReservedRetirementIsRefusedBeforeItsValidationAtTheDeadlineOrForTheFocusedWindow) {
    struct Case {
        const char* name;
        std::int64_t focusedWindowID;
        double wait;
    };
    // Each case breaks one condition and keeps the other. The first focuses window 5, so window 8
    // is free to retire, but waits 1.5 s until the deadline itself. The second does not wait, but
    // focuses window 8, the very window being retired.
    for (const Case& c : {Case{"at the reservation's deadline", 5, 1.5}, Case{"of the focused window", 8, 0}}) {
        SCOPED_TRACE(c.name);
        ClosureCoordinatorWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), c.focusedWindowID));
        const auto claim = reserveProven(world, 8);
        world.runtime.advance(c.wait);
        CommitCounts counts;
        EXPECT_FALSE(world.arbitration.commitReservedRetirementIfCurrent(claim.reservation, kDesktopA, revision(1),
                                                                         automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
        // One sum covers the three counters: the refusal comes before the validation under the
        // lock, so the operation does not run and there is nothing to roll back.
        EXPECT_EQ(counts.lockedValidations + counts.operations + counts.rollbacks, 0);
    }
}

TEST(ClosureCommitArbitration, aReservedRetirementMustLeaveTheAcceptedFocusAsItWasAndTakesTheReservationOver) {
    ClosureCoordinatorWorld world;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 5));
    const auto claim = reserveProven(world, 8);
    CommitCounts counts;
    // The accepted focus is window 5 and this commit would leave window 6 focused. That is only
    // known once the operation has run, hence a rollback and not an early refusal. The reservation
    // survives it: the same claim succeeds below with a baseline that still names window 5.
    EXPECT_FALSE(world.arbitration.commitReservedRetirementIfCurrent(claim.reservation, kDesktopA, revision(1),
                                                                     automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 6))));
    EXPECT_EQ(counts.rollbacks, 1) << "a retirement that moved the focus is rolled back";

    const auto retired = world.arbitration.commitReservedRetirementIfCurrent(claim.reservation, kDesktopA, revision(1),
                                                                             automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5)));
    ASSERT_TRUE(retired);
    EXPECT_EQ(retired->effectLease.profileIDs, std::set<std::string>{kDesktopA});
    EXPECT_FALSE(world.snapshot().reservationsByIdentity.contains(window(8)));
    // Two seconds carry the clock past the 1.5 s deadline. Had the reservation kept its work, its
    // expiry would have put window 8 in the released list.
    world.runtime.advance(2);
    EXPECT_TRUE(world.released.empty()) << "the retirement took the window's work over";
}

// A closure that already holds its lease and has its transaction registered, written directly into
// the state without going through a claim. The lease is stored both by scope and inside the
// transaction record, and the two copies must agree. It closes window 8 on Desktop A as
// transaction 71.
struct RemovalWorld : ClosureCoordinatorWorld {
    RemovalWorld() {
        lease = {.transactionID = tracking(71), .profileID = kDesktopA, .workAreaID = 1, .operationGeneration = 4,
                 .destroyedTrackingID = tracking(8), .destroyedNativeIdentity = window(8), .deadlineUptime = now() + 1.25};
        change([&](CoordinatorState& state) {
            state.leasesByScope[WindowClosureScope::of(lease)] = lease;
            WindowClosureTransactionRecord record;
            record.lease = lease;
            // The starting point for judging a reported revision: from 1, only 2 of the same
            // incarnation is a single step.
            record.currentProfileRevision = revision(1);
            state.transactionsByID[lease.transactionID] = record;
        });
    }
    std::optional<bool> remove(std::optional<WorkspaceProfileRevision> reported) {
        // The first callback performs the removal and the second reports the revision it led to.
        // The removal yields true, so an empty optional can only mean that the commit was refused,
        // and the tests check for presence and not for the value inside.
        return coordinator.commitRemovalIfCurrent<bool>(lease, std::nullopt, 4, std::nullopt,
                                                        WindowClosureRemovalCommitOperation<bool>([] { return true; }, [reported] { return reported; }));
    }
    WindowClosureLease lease;
};

TEST(ClosureCommitArbitration, aRemovalUnderTheClosureLeaseIsRefusedAtItsDeadline) {
    RemovalWorld world;
    // This lands exactly on the lease's deadline of 1.25 s after construction, so the deadline
    // itself already counts as too late.
    world.runtime.advance(1.25);
    EXPECT_FALSE(world.remove(revision(2)));
    EXPECT_FALSE(world.snapshot().transactionsByID.at(tracking(71)).removalCommitted);
}

TEST(ClosureCommitArbitration, aRemovalStoresTheRevisionItStepsToAndAsksForBroadReconciliationOtherwise) {
    struct Case {
        const char* name;
        WorkspaceProfileRevision reported;
        bool broad;
    };
    // The record starts at sequence 1. Sequence 2 follows directly and is stored, while 3 leaves a
    // gap. Sequence 5 of the other incarnation cannot be compared with 1 at all, so the distance
    // between the numbers plays no part.
    const Case cases[] = {
        {"one step on: stored", revision(2), false},
        {"two steps on: another writer came between", revision(3), true},
        {"another incarnation", revision(5, kOtherIncarnation), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalWorld world;
        ASSERT_TRUE(world.remove(c.reported));
        const auto record = world.snapshot().transactionsByID.at(tracking(71));
        EXPECT_TRUE(record.removalCommitted) << "the removal stands either way";
        EXPECT_EQ(record.requiresBroadReconciliation, c.broad);
        // A revision that is not the direct successor is not stored. The record stays at revision
        // 1 and the flag asks for the broad reconciliation instead.
        EXPECT_EQ(record.currentProfileRevision, c.broad ? revision(1) : c.reported);
    }
}

// The window manager's fallback came after the closure claimed its lease
// but before its transaction was registered, so the reservation withheld
// it. The removal ends the reservation, whether the closure was claimed
// with it or without it (it was waiting for an explicit operation to end):
// the fallback becomes the transaction's, stays withheld, is settled when
// the transaction finishes, and a focus key pressed then gets its effect
// lease. Only a reservation the closure did not claim lets its held work go.
TEST(ClosureCommitArbitration, theFallbackItsReservationWithheldPassesToTheTransactionThatRemovesTheWindow) {
    for (const bool claimedWithTheReservation : {true, false}) {
        SCOPED_TRACE(claimedWithTheReservation ? "claimed with the reservation" : "claimed while the reservation waited");
        RemovalWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8));
        const auto claim = world.reserve(8);
        ASSERT_TRUE(claim.isOwner);
        // The displacement names the reservation's id as its owner, so the claim has to be made
        // first. It records window 8 falling back to window 9, stored under window 8's tracking
        // id.
        world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, FocusDisplacementOwner::reservation(claim.reservation.id),
                                                                     FocusDisplacementProvenance::withheldCallback));
        // Without the reservation the commit is given only the lease, yet the reservation of the
        // same window must still end.
        const auto reservation = claimedWithTheReservation ? std::optional(claim.reservation) : std::nullopt;
        ASSERT_TRUE(world.coordinator.commitRemovalIfCurrent<bool>(world.lease, reservation, 4, std::nullopt,
                                                                   WindowClosureRemovalCommitOperation<bool>([] { return true; }, [] { return revision(2); })));
        EXPECT_FALSE(world.snapshot().reservationsByIdentity.contains(window(8)));
        EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(8)).owner, FocusDisplacementOwner::closureTransaction(tracking(71)));
        EXPECT_TRUE(world.coordinator.suppressesAcceptedFocus(window(9), kDesktopA, revision(1))) << "the fallback stays withheld";
        // The reservation ends in both cases, but its work differs. A claimed reservation hands it
        // to the closure and releases nothing, while an unclaimed one releases window 8 at once.
        EXPECT_EQ(world.released, claimedWithTheReservation ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{8});

        const auto finished = world.coordinator.finish(tracking(71), false);
        ASSERT_TRUE(finished);
        EXPECT_TRUE(finished->terminalReconciliation) << "the closure settles the fallback it withheld";
        EXPECT_TRUE(world.coordinator.suppressesAcceptedFocus(window(9), kDesktopA, revision(1))) << "and it is not adopted after the closure";
        const ExplicitWorkspaceOperationAuthority operation{{1}, 1};
        // The intent is made known before its authority is asked for, and the binding carries the
        // revision read at that moment. The authority obtained this way is what the effect lease
        // is issued from.
        world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, world.coordinator.knownIntentRevision()});
        const auto intent = world.coordinator.explicitIntentAuthority(operation);
        ASSERT_TRUE(intent);
        EXPECT_TRUE(world.arbitration.issueExplicitEffectLease(*intent, {kDesktopA}));
        // The reservation's own expiry finds nothing left to settle.
        world.runtime.advance(2);
        EXPECT_TRUE(world.terminalStarts.empty());
        EXPECT_EQ(world.released.size(), claimedWithTheReservation ? 0u : 1u) << "its work is let go once";
    }
}

TEST(ClosureCommitArbitration, aModelCommitIsRefusedWhileClosureWorkOwnsAnAffectedDesktopOrNeedsARetiredWindow) {
    ClosureCoordinatorWorld world;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8));
    world.reserve(8);
    CommitCounts counts;
    // The two requests fail for different reasons. This one touches only Desktop B but needs
    // window 8, which is reserved. The next one needs no window but touches Desktop A, where the
    // reserved window had the focus.
    EXPECT_FALSE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopB, {kDesktopB}, revision(1), 0, {window(8)}),
                                                              automaticCommit(counts, revision(2), std::nullopt)));
    EXPECT_FALSE(world.arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(1)),
                                                              automaticCommit(counts, revision(2), std::nullopt)));
    const auto traces = world.traces("automatic.commit-arbitration.rejected");
    // The size is asserted first because the lines below index into the list, in the order the
    // commits were tried.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("retirementIsAvailable=false"), std::string::npos) << traces[0];
    EXPECT_NE(traces[1].find("hasNoActiveOwners=false"), std::string::npos) << traces[1];
    EXPECT_EQ(counts.operations, 0);
}

}  // namespace
}  // namespace corvane::testing
