/*
 * Checks how the coordinator issues a lease for an empty focus after a window closes, and how that
 * lease is then performed, owned and lost. Each case builds a fresh ReservationEmptyFocusWorld,
 * whose constructor already leaves a reservation, a withheld displacement and a bound visible
 * target in the coordinator; cases then alter that state with change() or a coordinator call. A
 * request comes first and reaches a handler only when granted, so requestLease() returns nullopt
 * for a refusal. Performing the lease comes second: it tests the operation generation and any
 * evidence before it runs the effect.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ReservationEmptyFocusWorld.hpp"

namespace corvane::testing {
namespace {

// Each row spoils one condition of a request that would otherwise be granted, so a failure points
// at that condition. The untouched world is tried before the rows, because a world that never
// granted a lease would let all of them pass.
TEST(ReservationEmptyFocus, aLeaseIsHandedOverOnlyForAFocusedWindowAloneInItsWorkAreaWhoseFallbackTheReservationWithheld) {
    const struct {
        const char* name;
        std::function<void(ReservationEmptyFocusWorld&)> arrange;
    } refused[] = {
        {"the WorkArea held another window too",
         [](ReservationEmptyFocusWorld& w) {
             w.change([](CoordinatorState& state) {
                 auto& token = state.reservationsByIdentity.at(window(kClosed)).token;
                 // The world starts with only the closed window in this set, so adding the
                 // successor makes the WorkArea hold two.
                 token.baseline->focusedWorkAreaTrackingIDs = std::unordered_set<Uuid>{tracking(kClosed), tracking(kSuccessor)};
             });
         }},
        {"the closed window had no focus",
         [](ReservationEmptyFocusWorld& w) {
             w.change([](CoordinatorState& state) { state.reservationsByIdentity.at(window(kClosed)).token.baseline.reset(); });
         }},
        {"no visible target bound",
         [](ReservationEmptyFocusWorld& w) { w.change([](CoordinatorState& state) { state.reservationsByIdentity.at(window(kClosed)).visibleTarget.reset(); }); }},
        {"the emptied WorkArea keeps no logical focus",
         [](ReservationEmptyFocusWorld& w) { EXPECT_TRUE(w.coordinator.bindVisibleTarget(visibleTargetA(), tracking(kClosed), false, w.reservation)); }},
        {"the displacement was reconciled ordinarily",
         [](ReservationEmptyFocusWorld& w) {
             w.change([](CoordinatorState& state) {
                 state.displacementsByTrackingID.at(tracking(kClosed)).provenance = FocusDisplacementProvenance::reconciledOrdinarily;
             });
         }},
        {"a plan owns the displacement",
         [](ReservationEmptyFocusWorld& w) {
             w.change([](CoordinatorState& state) {
                 state.displacementsByTrackingID.at(tracking(kClosed)).owner = FocusDisplacementOwner::preflightPlan(tracking(5));
             });
         }},
        {"the fallback is neither the Desktop's nor restorable",
         [](ReservationEmptyFocusWorld& w) {
             w.change([](CoordinatorState& state) {
                 auto& entry = state.reservationsByIdentity.at(window(kClosed));
                 // Both grounds for accepting the fallback go together: its identity leaves the
                 // Desktop's canonical set, and its restoration state loses the profile revision.
                 // The at() lookup relies on the constructor having registered a restoration state
                 // for this window.
                 entry.token.baseline->canonicalNativeIdentities.erase(window(kFallback));
                 entry.fallbackRestorationStates.at(window(kFallback)).profileRevision.reset();
             });
         }},
        {"the reservation's deadline", [](ReservationEmptyFocusWorld& w) { w.runtime.advance(w.reservation.deadlineUptime - w.now()); }},
        {"an explicit intent began", [](ReservationEmptyFocusWorld& w) { w.coordinator.invalidateForKnownIntent(std::nullopt); }},
    };
    {
        ReservationEmptyFocusWorld world;
        const auto lease = world.requestLease();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->fallbackNativeIdentity, window(kFallback));
        // No collateral repair has run here, so the fallback alone may hold focus. The last test
        // shows the set growing after a repair.
        EXPECT_EQ(lease->allowedCurrentFocus, std::unordered_set<NativeWindowIdentity>{window(kFallback)});
        EXPECT_EQ(lease->collateralRestoration, frontOfWorkArea2());
    }
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The arrange step changes coordinator state or the clock, so a shared world would carry
        // one row's damage into the next. The deadline row advances by deadlineUptime minus now,
        // which lands on the deadline and not beyond it: reaching it is already too late.
        ReservationEmptyFocusWorld world;
        c.arrange(world);
        EXPECT_FALSE(world.requestLease());
    }
}

// The constructor has bound this target and window with the flag true, so each call here is a
// second binding. The flag itself may change, as the refusal table above rebinds with false and
// succeeds; the target and the closed window may not.
TEST(ReservationEmptyFocus, bindingAVisibleTargetNeverContradictsOneBoundBefore) {
    ReservationEmptyFocusWorld world;
    EXPECT_TRUE(world.coordinator.bindVisibleTarget(visibleTargetA(), tracking(kClosed), true, world.reservation)) << "the same target";
    auto elsewhere = visibleTargetA();
    // One step in the generation is enough to make this a different target, though its other
    // fields are equal.
    elsewhere.spaceGeneration += 1;
    EXPECT_FALSE(world.coordinator.bindVisibleTarget(elsewhere, tracking(kClosed), true, world.reservation));
    EXPECT_FALSE(world.coordinator.bindVisibleTarget(visibleTargetA(), tracking(kSuccessor), true, world.reservation)) << "another closed window";
}

TEST(ReservationEmptyFocus, ofTwoRequestsTheFirstPerformTakesTheEmptyFocusAndTheSecondRunsNothing) {
    ReservationEmptyFocusWorld world;
    // Both leases are taken before either is performed, since a request made after the first
    // perform is refused.
    const auto first = world.requestLease();
    const auto second = world.requestLease();
    ASSERT_TRUE(first && second) << "a lease may be issued until the empty focus is taken";
    int shown = 0;
    EXPECT_TRUE(world.coordinator.performReservationEmptyFocusIfAuthorized(*first, 4, world.evidence(), [&] { return ++shown == 1; }));
    EXPECT_FALSE(world.coordinator.performReservationEmptyFocusIfAuthorized(*second, 4, world.evidence(), [&] { return ++shown == 1; }));
    // The count is what proves the second effect never ran. Had it run, shown would be 2 and the
    // lambda would return false, so the EXPECT_FALSE above would pass just the same.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(world.requestLease()) << "one empty focus per reservation";
    // The accepted evidence is kept on the reservation. A newly built evidence() compares equal
    // because the clock has not moved, so its capture time is the same.
    EXPECT_EQ(world.snapshot().reservationsByIdentity.at(window(kClosed)).emptyFocusSourceEvidence, world.evidence());
}

TEST(ReservationEmptyFocus, evidenceOfTheWrongWindowAnEmptyApplicationOrFromBeforeTheClosureIsRefused) {
    const struct {
        const char* name;
        std::function<WorkAreaLaunchSourceEvidence(ReservationEmptyFocusWorld&)> evidence;
        // Rows that leave this out use 4, the generation the successful performs use; the last row
        // sets 5 with otherwise good evidence.
        std::uint64_t generation = 4;
    } cases[] = {
        {"a window that may not hold focus", [](ReservationEmptyFocusWorld& w) { return w.evidence(kSuccessor); }},
        {"an empty bundle identifier", [](ReservationEmptyFocusWorld& w) { return w.evidence(kFallback, ""); }},
        {"captured before the window was destroyed",
         [](ReservationEmptyFocusWorld& w) {
             auto early = w.evidence();
             early.capturedAtUptime = w.reservation.destructionObservedAtUptime - 0.01;
             return early;
         }},
        {"another operation generation", [](ReservationEmptyFocusWorld& w) { return w.evidence(); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReservationEmptyFocusWorld world;
        const auto lease = world.requestLease();
        ASSERT_TRUE(lease);
        bool ran = false;
        // The lambda yields true when run, so a false result can only come from the refusal and
        // not from the effect.
        EXPECT_FALSE(world.coordinator.performReservationEmptyFocusIfAuthorized(*lease, c.generation, c.evidence(world), [&] { return ran = true; }));
        EXPECT_FALSE(ran);
        EXPECT_TRUE(world.requestLease()) << "a refusal takes nothing";
    }
}

TEST(ReservationEmptyFocus, theEmptyFocusStaysOwnedByItsReservationThenByATransactionThatKeepsIt) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "the transaction keeps the empty focus" : "the transaction gives it up");
        ReservationEmptyFocusWorld world;
        const auto lease = world.requestLease();
        ASSERT_TRUE(lease);
        EXPECT_FALSE(world.coordinator.reservationEmptyFocusOwnershipIsCurrent(*lease)) << "not taken yet";
        // Evidence is optional: a perform with nullopt still takes the empty focus.
        ASSERT_TRUE(world.coordinator.performReservationEmptyFocusIfAuthorized(*lease, 4, std::nullopt, [] { return true; }));
        EXPECT_TRUE(world.coordinator.reservationEmptyFocusOwnershipIsCurrent(*lease));

        // A closure transaction took the reservation over.
        const WindowClosureLease takeover{.transactionID = tracking(88), .profileID = kDesktopA, .workAreaID = 1, .operationGeneration = 4,
                                          .destroyedTrackingID = tracking(kClosed), .destroyedNativeIdentity = window(kClosed),
                                          .deadlineUptime = world.now() + 1.25, .preservesLogicalEmptyFocus = keeps};
        // The reservation is erased and the transaction's lease filed in one change. From here
        // ownership can only be found through that lease, where preservesLogicalEmptyFocus decides
        // it.
        world.change([&](CoordinatorState& state) {
            state.reservationsByIdentity.erase(window(kClosed));
            state.leasesByScope[WindowClosureScope::of(takeover)] = takeover;
        });
        EXPECT_EQ(world.coordinator.reservationEmptyFocusOwnershipIsCurrent(*lease), keeps);
        // The fixture's own copy of the reservation still supplies the deadline after the
        // coordinator's entry is gone. This last check has force in the keeps pass; in the other,
        // ownership was already lost.
        world.runtime.advance(world.reservation.deadlineUptime - world.now());
        EXPECT_FALSE(world.coordinator.reservationEmptyFocusOwnershipIsCurrent(*lease)) << "never past the reservation's deadline";
    }
}

TEST(ReservationEmptyFocus, theHandlerRunsWithNoCoordinatorLockHeldAndMayPerformAtOnce) {
    ReservationEmptyFocusWorld world;
    bool shown = false;
    world.coordinator.setEmptyFocusRequestHandler([&](const WindowClosureEmptyFocusLease& lease) {
        // Both would deadlock under the state lock or the effect gate.
        EXPECT_EQ(world.coordinator.knownIntentRevision(), 0u);
        shown = world.coordinator.performReservationEmptyFocusIfAuthorized(lease, 4, std::nullopt, [] { return true; });
    });
    // The request is made directly because requestLease() would install its own recording handler.
    // The flag is read straight after, so the handler must have run before this call returned.
    world.coordinator.requestReservationEmptyFocus(world.reservation.id, world.displacementID);
    EXPECT_TRUE(shown);
}

TEST(ReservationEmptyFocus, theCollateralWindowRepairedFirstMayHoldFocusWhenTheEmptyFocusIsTaken) {
    ReservationEmptyFocusWorld world;
    // The repair has to succeed before the lease is requested, because the lease's allowed set
    // then includes window 11, the one restored to the front of WorkArea 2.
    ASSERT_TRUE(world.perform(*world.plan()));
    const auto lease = world.requestLease();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->allowedCurrentFocus, (std::unordered_set<NativeWindowIdentity>{window(kFallback), window(11)}));
    // Evidence naming window 11 is accepted because the lease lists it, whereas an earlier case
    // refuses evidence naming a window outside the set.
    EXPECT_TRUE(world.coordinator.performReservationEmptyFocusIfAuthorized(*lease, 4, world.evidence(11), [] { return true; }));
}

}  // namespace
}  // namespace corvane::testing
