/*
 * Tests which focus effects a closure may still run, and how often. Plain effects are bound to the
 * authority's own Desktop; collateral repairs put back the front of another Desktop, or of another
 * WorkArea when a reservation holds the authority. Effects run inline and count their runs, so a
 * test can tell a refused effect from one that ran but whose answer was dropped. Repairs by a
 * transaction use up a key in the coordinator's state, which allows one per attempt, and tests
 * alter that state directly to isolate a single condition.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/SharedImmutableValue.hpp"
#include "ReservationEmptyFocusWorld.hpp"

namespace corvane::testing {
namespace {

// The same proof of a visible Desktop, for another Space.
SharedImmutableValue<VisibleDesktopTargetEvidence> onSpace(const SharedImmutableValue<VisibleDesktopTargetEvidence>& target, std::string uuid) {
    // Works on a copy, because the shared value cannot be changed in place; the target passed in
    // keeps its own Space.
    auto moved = *target;
    moved.space.uuid = std::move(uuid);
    return moved;
}

// How WorkArea 2 of Desktop B, shown on another display, stood before the
// system's fallback window 10 was pulled to its front.
WindowClosureFallbackRestorationState frontOnDesktopB() {
    auto restoration = frontOfWorkArea2(kDesktopB);
    // The Desktop and the Space of its visible target are changed together. A restoration that
    // names one Desktop and shows another is among the refused cases below.
    restoration.visibleTarget = onSpace(restoration.visibleTarget, "BBBB");
    return restoration;
}

// A closure transaction of Desktop A that recorded `restoration` for window 10.
struct CollateralWorld : PresentationReceiptWorld {
    // The restoration is stored in the lease before any authority is made from it. It is the
    // record that a later repair request is compared with.
    explicit CollateralWorld(const WindowClosureFallbackRestorationState& restoration = frontOnDesktopB()) {
        lease = transaction("t");
        lease.fallbackRestorationStates[window(kFallback)] = restoration;
    }
    WindowClosureFocusEffectAuthority authority() const { return WindowClosureFocusEffectAuthority::transaction(lease); }
    // The argument is what the caller claims, and the lease holds what was recorded; by default
    // the two agree. The value is the run count after this run, so 1 means the first run and an
    // empty result means that the effect was refused or its answer withheld.
    std::optional<int> repair(const WindowClosureFallbackRestorationState& restoration = frontOnDesktopB()) {
        return coordinator.performClosureCollateralEffectIfAuthorizedInline<int>(authority(), 4, window(kFallback), restoration, [this] { return ++runs; });
    }
    std::size_t keys() const { return snapshot().consumedClosureCollateralEffects.size(); }
    WindowClosureLease lease;
    int runs = 0;
};

TEST(ClosureFocusEffect, runsOnlyForExactlyItsOwnDesktopAndAnswersAbsentOnceItsAuthorityEnded) {
    CollateralWorld world;
    const std::function<int()> effect = [&] { return ++world.runs; };
    EXPECT_EQ(world.coordinator.performClosureEffectIfAuthorizedInline<int>(world.authority(), 4, {kDesktopA}, effect), 1);
    // The set of Desktops must be exactly the authority's own. One Desktop too many is refused
    // just as an empty set is, even though the first set contains the right one.
    EXPECT_FALSE(world.coordinator.performClosureEffectIfAuthorizedInline<int>(world.authority(), 4, {kDesktopA, kDesktopB}, effect));
    EXPECT_FALSE(world.coordinator.performClosureEffectIfAuthorizedInline<int>(world.authority(), 4, {}, effect));
    EXPECT_FALSE(world.coordinator.performClosureEffectIfAuthorizedInline<int>(world.authority(), 5, {kDesktopA}, effect)) << "another generation";
    EXPECT_EQ(world.runs, 1) << "refused effects never ran";

    // The effect finishes its own transaction while running. The authority is therefore checked
    // again afterwards, and the value 2 is withheld although the effect took place, so an empty
    // answer alone does not prove that nothing ran.
    const auto ended = world.coordinator.performClosureEffectIfAuthorizedInline<int>(world.authority(), 4, {kDesktopA}, [&] {
        world.coordinator.finish(world.lease.transactionID, false);
        return ++world.runs;
    });
    EXPECT_FALSE(ended) << "it ended its own authority";
    EXPECT_EQ(world.runs, 2) << "but it ran";
}

TEST(ClosureCollateralEffect, aRepairRunsOncePerAuthorityFallbackAndCorrectionAttempt) {
    CollateralWorld world;
    EXPECT_EQ(world.repair(), 1);
    EXPECT_FALSE(world.repair()) << "the same attempt";
    EXPECT_EQ(world.runs, 1);
    // The process recorded is that of window 11, the front being put back, and not that of window
    // 10, which the system had pulled forward.
    EXPECT_EQ(world.snapshot().transactionsByID.at(world.lease.transactionID).collateralFocusProcessIdentity, window(11).process);
    // The attempt count is part of what makes a key distinct. Raising it by one gives the same
    // fallback a new key, which leaves two consumed keys after the second repair.
    world.change([&](CoordinatorState& state) { state.transactionsByID.at(world.lease.transactionID).correctiveFocusAttempts += 1; });
    EXPECT_EQ(world.repair(), 2) << "a new corrective attempt may repair once more";
    EXPECT_EQ(world.keys(), 2u);

    world.coordinator.finish(world.lease.transactionID, false);
    EXPECT_EQ(world.keys(), 0u) << "a finished transaction's keys go with it";
}

TEST(ClosureCollateralEffect, aSignalledTransactionRefusesAndUsesUpTheRepair) {
    CollateralWorld world;
    // Still held and current, but it already delivered its end.
    world.change([&](CoordinatorState& state) { state.transactionsByID.at(world.lease.transactionID).terminalSignaled = true; });
    EXPECT_FALSE(world.repair());
    EXPECT_EQ(world.keys(), 1u) << "the key is consumed";
    // With the signal taken back, the consumed key is the only thing left that can refuse the
    // repair.
    world.change([&](CoordinatorState& state) { state.transactionsByID.at(world.lease.transactionID).terminalSignaled = false; });
    EXPECT_FALSE(world.repair()) << "and stays consumed";
    EXPECT_EQ(world.runs, 0);
}

TEST(ClosureCollateralEffect, anIncompleteOrDifferingRestorationIsRefusedBeforeAnyKeyIsConsumed) {
    // Each row alters the claimed restoration alone, while the lease keeps the untouched record.
    // No key may be spent on such a mismatch, in contrast to the signalled transaction above, so a
    // correct request could still follow.
    const struct {
        const char* name;
        std::function<void(WindowClosureFallbackRestorationState&)> bend;
    } cases[] = {
        {"no front window", [](auto& r) { r.frontNativeIdentity.reset(); }},
        {"no revision", [](auto& r) { r.profileRevision.reset(); }},
        {"a visible target of another Space", [](auto& r) { r.visibleTarget = onSpace(r.visibleTarget, "CCCC"); }},
        {"another Desktop", [](auto& r) { r.profileID = "display:any|space-uuid:CCCC"; }},
        {"another front than recorded", [](auto& r) { r.frontTrackingID = tracking(12); }},
        {"another activation history than recorded", [](auto& r) { r.activationHistory.pop_back(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollateralWorld world;
        auto restoration = frontOnDesktopB();
        c.bend(restoration);
        EXPECT_FALSE(world.repair(restoration));
        EXPECT_EQ(world.runs, 0);
        EXPECT_EQ(world.keys(), 0u);
    }
}

// A front on the transaction's own Desktop is the plain closure effect's
// business, even when the transaction recorded it.
TEST(ClosureCollateralEffect, aFrontOnTheAuthoritysOwnDesktopIsNeverACollateralEffect) {
    // The claim equals the record here, so it cannot be refused as a mismatch; the Desktop it
    // names is the reason.
    CollateralWorld world(frontOfWorkArea2());
    EXPECT_FALSE(world.repair(frontOfWorkArea2()));
    EXPECT_EQ(world.runs, 0);
    EXPECT_EQ(world.keys(), 0u);
}

TEST(ReservationCollateralRepair, aRepairRecordsItsCollateralFocusOnceAndItsCallbacksBelongToItForAFixedWindow) {
    ReservationEmptyFocusWorld world;
    const auto repair = world.plan();
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->restoration, frontOfWorkArea2());
    EXPECT_EQ(repair->sourceWorkAreaID, 1);
    // Time passes between planning and performing so that the two moments can be told apart. The
    // recorded times count from the performance: planned at 0 and performed at 0.2, the callback
    // window ends at 0.3.
    world.runtime.advance(0.2);
    const double claimedAt = world.now();
    EXPECT_EQ(world.perform(*repair), 1);
    const auto entry = world.snapshot().reservationsByIdentity.at(window(kClosed));
    EXPECT_EQ(entry.collateralFocusNativeIdentity, window(11));
    EXPECT_EQ(entry.collateralFocusTransitionID, FocusTransitionID{33});
    EXPECT_EQ(entry.collateralFocusIssuedAtUptime, claimedAt);
    EXPECT_EQ(entry.collateralFocusCallbackDeadlineUptime, claimedAt + 0.1);
    EXPECT_FALSE(world.perform(*repair)) << "once per reservation and fallback";
    EXPECT_EQ(world.runs, 1);
}

TEST(ReservationCollateralRepair, theClosedWindowsOwnWorkAreaIsNeverRepairedAnotherOfItsDesktopIs) {
    // The closed window's WorkArea is 1, as the plan in the test above shows. A front in WorkArea
    // 1 can still be planned and is turned down when performed, whereas one in WorkArea 3 of the
    // same Desktop is repaired.
    ReservationEmptyFocusWorld own(frontOfWorkArea2(kDesktopA, 1));
    ASSERT_TRUE(own.plan());
    EXPECT_FALSE(own.perform(*own.plan()));
    ReservationEmptyFocusWorld other(frontOfWorkArea2(kDesktopA, 3));
    EXPECT_EQ(other.perform(*other.plan()), 1);
}

TEST(ReservationCollateralRepair, nothingIsPlannedOrRepairedAtTheDeadlineOrForADisplacementTheReservationDoesNotOwn) {
    ReservationEmptyFocusWorld world;
    const auto repair = *world.plan();
    // Advances to the deadline exactly, not past it, so the deadline itself already counts as too
    // late. The repair planned beforehand is refused as well, because performing it checks the
    // time anew.
    world.runtime.advance(world.reservation.deadlineUptime - world.now());
    EXPECT_FALSE(world.plan());
    EXPECT_FALSE(world.perform(repair));

    for (const auto provenance : {FocusDisplacementProvenance::reconciledOrdinarily}) {
        ReservationEmptyFocusWorld reconciled;
        reconciled.change([&](CoordinatorState& state) { state.displacementsByTrackingID.at(tracking(kClosed)).provenance = provenance; });
        EXPECT_FALSE(reconciled.plan());
    }
    ReservationEmptyFocusWorld handedOver;
    // Only the owner of the displacement changes, from the reservation to a preflight plan. The
    // reservation itself is untouched and within its time, yet it may not plan a repair for a
    // displacement that belongs to another.
    handedOver.change([](CoordinatorState& state) { state.displacementsByTrackingID.at(tracking(kClosed)).owner = FocusDisplacementOwner::preflightPlan(tracking(5)); });
    EXPECT_FALSE(handedOver.plan());
    EXPECT_EQ(world.runs + handedOver.runs, 0);
}

}  // namespace
}  // namespace corvane::testing
