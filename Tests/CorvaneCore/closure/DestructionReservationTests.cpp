/*
 * Checks how a window's destruction is reserved, held for 1.5 s and ended. A reservation carries
 * the work to release: a plain decline or expiry runs it, a claim takes it over, and a decline
 * with a displaced focus hands it to a terminal reconciliation, which has its own 3 s limit. The
 * world's released list records the window number when work runs and terminalStarts the
 * reconciliations begun, so tests read those two after resolving or advancing the clock. Live
 * reservations, transactions and reconciliations keep the window from being retired.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CommitBoxes.hpp"

namespace corvane::testing {
namespace {

using Resolution = WindowClosureReservationResolution;

TEST(WindowClosureDestructionReservation, aReservationIsOwnedOnceAndHoldsTheWindowsWorkUntilItExpires) {
    ClosureCoordinatorWorld world;
    world.runtime.advance(10);
    const double start = world.now();
    // A NaN observation time can't be ordered against a deadline, since comparing the two with
    // less-than or greater-than gives false; falling back to the current time gives the
    // reservation a usable deadline of start + 1.5.
    const WindowClosureReservationClaim first = world.reserve(8, std::nan(""));
    ASSERT_TRUE(first.isOwner);
    EXPECT_EQ(first.reservation.destructionObservedAtUptime, start) << "a time that is not finite counts as now";
    EXPECT_DOUBLE_EQ(first.reservation.deadlineUptime, start + 1.5);
    EXPECT_EQ(first.reservation.operationGeneration, std::optional<std::uint64_t>(4));
    EXPECT_FALSE(first.reservation.baseline) << "the window had no accepted focus";

    world.runtime.advance(1.0);
    const WindowClosureReservationClaim duplicate = world.reserve(8);
    EXPECT_FALSE(duplicate.isOwner);
    EXPECT_EQ(duplicate.reservation.id, first.reservation.id) << "the live reservation is answered";
    EXPECT_FALSE(world.coordinator.commitIfNoActiveReservations<bool>({window(8)}, std::nullopt,
                                                                      WindowClosureRemovalCommitOperation<bool>([] { return true; })))
        << "a live reservation keeps the window from being removed";

    // The clock reaches start + 1.4, just short of the deadline, then start + 1.6. Had the
    // duplicate at start + 1.0 restarted the 1.5 s life, nothing would be released before start +
    // 2.5.
    world.runtime.advance(0.4);
    EXPECT_TRUE(world.released.empty());
    world.runtime.advance(0.2);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "released once, by the expiry";
    EXPECT_FALSE(world.coordinator.resolveReservation(first.reservation, Resolution::declined)) << "already ended";
}

TEST(WindowClosureDestructionReservation, aDestructionAtTheDeadlineReplacesTheOldReservationAfterReleasingIt) {
    ClosureCoordinatorWorld world;
    const auto first = world.reserve(8);
    world.runtime.advance(1.5);
    // Exactly 1.5 s after the first call the old reservation no longer counts as live, so this
    // destruction gets a new ID and ownership instead of being answered as a duplicate.
    const auto second = world.reserve(8);
    EXPECT_TRUE(second.isOwner);
    EXPECT_NE(second.reservation.id, first.reservation.id);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "the old one's work went first";
}

TEST(WindowClosureDestructionReservation, eachResolutionEndsTheReservationAndOnlyAnUnclaimedOneReleasesItsWork) {
    struct Case {
        Resolution resolution;
        bool releases;
    };
    // A claim hands the work to the claimant, so the coordinator must not run it; declining or
    // expiring leaves nobody else to do so and releases it at once.
    for (const Case& c : {Case{Resolution::declined, true}, Case{Resolution::expired, true}, Case{Resolution::claimed, false}}) {
        ClosureCoordinatorWorld world;
        const WindowClosureReservationClaim claim = world.reserve(8);
        EXPECT_TRUE(world.coordinator.resolveReservation(claim.reservation, c.resolution));
        EXPECT_EQ(world.released.size(), c.releases ? 1u : 0u);
        EXPECT_TRUE(world.reserve(8).isOwner) << "a new destruction reserves afresh";
        // Two seconds cover the expiry times of both reservations. Only the second still exists,
        // adding one release: 1 + 1 = 2 after a decline or expiry, 0 + 1 = 1 after a claim.
        world.runtime.advance(2);
        EXPECT_EQ(world.released.size(), c.releases ? 2u : 1u) << "the first reservation's expiry finds another one and does nothing";
    }
}

TEST(WindowClosureDestructionReservation, aClaimAtTheDeadlineOrAfterAnIntentChangeFailsAndShutdownStoresNothing) {
    ClosureCoordinatorWorld world;
    const WindowClosureReservationClaim claim = world.reserve(8);
    // Raising the revision makes the reservation older than the latest known intent. The claim is
    // refused but the work stays held, which is why the shutdown below is what releases window 8.
    world.change([](CoordinatorState& state) { ++state.knownIntentRevision; });
    EXPECT_FALSE(world.coordinator.resolveReservation(claim.reservation, Resolution::claimed));
    EXPECT_TRUE(world.released.empty());

    ClosureCoordinatorWorld atDeadline;
    const auto reserved = atDeadline.reserve(8);
    // Moving the stored deadline to the present, and the caller's token with it, tests the exact
    // boundary without advancing the clock, which could let the expiry end the reservation first.
    atDeadline.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(8)).token.deadlineUptime = atDeadline.now(); });
    auto ended = reserved.reservation;
    ended.deadlineUptime = atDeadline.now();
    EXPECT_FALSE(atDeadline.coordinator.resolveReservation(ended, Resolution::claimed)) << "the deadline itself is too late";

    world.coordinator.shutdown();
    const WindowClosureReservationClaim late = world.reserve(9);
    EXPECT_FALSE(late.isOwner);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8, 9})) << "shutdown released the first; the late one's work goes ahead at once";
}

// For blocking retirement the deadline is inclusive: the transaction still counts at exactly now +
// 0.5 and no longer at a time 0.001 later. Claiming a reservation is stricter, as its deadline is
// already too late. Passing no time asks about the present.
TEST(WindowClosureDestructionReservation, aTransactionAtItsDeadlineStillBlocksRetirement) {
    ClosureCoordinatorWorld world;
    const double deadline = world.now() + 0.5;
    world.change([&](CoordinatorState& state) {
        WindowClosureTransactionRecord record;
        record.lease = {.transactionID = tracking(71), .profileID = kDesktopA, .destroyedNativeIdentity = window(8), .deadlineUptime = deadline};
        state.transactionsByID[tracking(71)] = record;
    });
    world.runtime.advance(0.5);
    EXPECT_TRUE(world.coordinator.hasActiveReservation(window(8), std::nullopt));
    EXPECT_FALSE(world.coordinator.hasActiveReservation(window(8), deadline + 0.001));
}

TEST(WindowClosureDestructionReservation, aDeclineTakesTheDisplacementBackFromALeaseAndStartsOneTerminalReconciliation) {
    ClosureCoordinatorWorld world;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8, {window(9)}));
    const auto claim = world.reserve(8);
    ASSERT_TRUE(claim.reservation.baseline);
    const WindowClosureLease lease{.transactionID = tracking(71), .profileID = kDesktopA, .workAreaID = 1, .destroyedTrackingID = tracking(8),
                                   .destroyedNativeIdentity = window(8), .deadlineUptime = world.now() + 1};
    world.change([&](CoordinatorState& state) { state.leasesByScope[WindowClosureScope::of(lease)] = lease; });
    // The displacement from window 8 to 9 belongs to transaction 71, not to the reservation, so
    // the decline must remove that transaction's lease and move the displacement to the new
    // reconciliation.
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, FocusDisplacementOwner::closureTransaction(tracking(71)),
                                                                 FocusDisplacementProvenance::withheldCallback));
    const auto generation = world.snapshot().focusOwnershipGeneration;

    EXPECT_TRUE(world.coordinator.resolveReservation(claim.reservation, Resolution::declined));
    ASSERT_EQ(world.terminalStarts.size(), 1u);
    const auto& token = world.terminalStarts.front();
    EXPECT_EQ(token.fallbackNativeIdentity, window(9));
    EXPECT_EQ(token.destroyedNativeIdentity, window(8));
    EXPECT_TRUE(world.released.empty()) << "the reconciliation holds the work now";
    const auto state = world.snapshot();
    EXPECT_TRUE(state.leasesByScope.empty());
    EXPECT_EQ(state.displacementsByTrackingID.at(tracking(8)).owner, FocusDisplacementOwner::terminalReconciliation(token.id));
    EXPECT_TRUE(state.passiveFallbackSuppressionsByProfileID.contains(kDesktopA)) << "the withheld fallback stays suppressed";
    EXPECT_EQ(state.focusOwnershipGeneration, generation + 1);
    EXPECT_TRUE(world.coordinator.hasTerminalReconciliation(token));
    EXPECT_TRUE(world.coordinator.hasActiveReservation(window(8), std::nullopt)) << "the reconciliation still needs the window";
}

TEST(WindowClosureDestructionReservation, abandoningReconciliationsReleasesOncePerRecordAndAnUnsettledOneEndsAfterThreeSeconds) {
    ClosureCoordinatorWorld world;
    world.acceptFocus(focusBaseline(kDesktopA, revision(1), 8, {window(9)}));
    const auto claim = world.reserve(8);
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, FocusDisplacementOwner::reservation(claim.reservation.id),
                                                                 FocusDisplacementProvenance::withheldCallback));
    ASSERT_TRUE(world.coordinator.resolveReservation(claim.reservation, Resolution::declined));
    ASSERT_EQ(world.terminalStarts.size(), 1u);
    EXPECT_TRUE(world.coordinator.hasActiveFocusOwner(kDesktopA));

    // 2.9 s is just inside the reconciliation's limit, and the 3.1 s reached next is just past it.
    world.runtime.advance(2.9);
    EXPECT_TRUE(world.released.empty());
    world.runtime.advance(0.2);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "abandoned 3 s after it began, releasing once";
    EXPECT_FALSE(world.coordinator.hasTerminalReconciliation(world.terminalStarts.front()));
    EXPECT_FALSE(world.coordinator.hasActiveFocusOwner(kDesktopA)) << "the Desktop is free again";
    world.coordinator.invalidateForTopologyOrManagementChange();
    EXPECT_EQ(world.released.size(), 1u) << "nothing is left to release twice";
}

TEST(WindowClosureDestructionReservation, aReservationOfTheFocusedWindowOwnsItsDesktopAndPreservesALoneWorkAreasEmptyFocus) {
    ClosureCoordinatorWorld world;
    auto baseline = focusBaseline(kDesktopA, revision(1), 8);
    // Window 8 is the only one in the focused WorkArea, so its destruction leaves that WorkArea
    // empty; this is the condition preservesLogicalEmptyFocus records.
    baseline.focusedWorkAreaTrackingIDs = std::unordered_set<Uuid>{tracking(8)};
    world.acceptFocus(baseline);
    const auto generation = world.snapshot().focusOwnershipGeneration;
    world.reserve(8);
    const auto state = world.snapshot();
    EXPECT_EQ(state.focusOwnershipGeneration, generation + 1);
    EXPECT_TRUE(state.reservationsByIdentity.at(window(8)).preservesLogicalEmptyFocus);
    EXPECT_TRUE(world.coordinator.hasActiveFocusOwner(kDesktopA));
    world.reserve(10);
    EXPECT_EQ(world.snapshot().focusOwnershipGeneration, generation + 1) << "another window's reservation changes no ownership";
}

}  // namespace
}  // namespace corvane::testing
