/*
 * Checks when the coordinator ties a focused-window callback to a window that has just been
 * destroyed, and what it records around that decision. The shared world accepts a focus baseline,
 * then reserves the closure of the focused window, so a test only has to ask for a candidate at an
 * offset from the destruction. The later tests drive the recorded displacements, the recency
 * guards and the revision check that closure work relies on, advancing the runtime to let
 * clean-ups fall due.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ClosureCoordinatorWorld.hpp"

namespace corvane::testing {
namespace {

// Window 8 had focus in Desktop A, with its sibling 9 canonical; it was
// destroyed now.
struct CorrelationWorld : ClosureCoordinatorWorld {
    // The baseline has to be accepted before reserve(), because the reservation's token carries
    // the focus that the closing window had. The first advance leaves room for callbacks stamped
    // before the destruction.
    CorrelationWorld() {
        advance(10);
        acceptFocus(focusBaseline(kDesktopA, revision(1), 8, {window(9)}));
        destroyedAt = now();
        claim = reserve(8, destroyedAt);
    }
    void advance(double seconds) { runtime.advance(seconds); }
    // The offset only changes the observation time passed in; the runtime clock stays where it is,
    // so no expiry runs between the destruction and the callback.
    std::optional<WindowClosureReservationCallbackCandidate> callback(std::int64_t windowID, double offset) {
        return coordinator.reservationCallbackCandidate(window(windowID), destroyedAt + offset, 4, std::nullopt);
    }
    double destroyedAt = 0;
    WindowClosureReservationClaim claim;
};

TEST(ClosureFallbackCorrelation, aCallbackBelongsToTheDestructionOnlyWithinItsOrderingWindow) {
    struct Case {
        double offset;
        bool correlates;
    };
    // With a destruction at 10, stamps of 9.95 and 10.1 still correlate, while 9.949 and 10.101
    // fall outside.
    for (const Case& c : {Case{-0.05, true}, Case{-0.051, false}, Case{0.1, true}, Case{0.101, false}}) {
        SCOPED_TRACE(c.offset);
        CorrelationWorld world;
        const auto candidate = world.callback(9, c.offset);
        EXPECT_EQ(candidate.has_value(), c.correlates);
        if (candidate) {
            EXPECT_EQ(candidate->reservationID, world.claim.reservation.id);
            EXPECT_EQ(candidate->profileRevision, revision(1));
        }
    }
}

TEST(ClosureFallbackCorrelation, aLateRepeatOfTheWithheldFallbackStillBelongsToItsReservation) {
    CorrelationWorld world;
    // 0.2 is beyond the 0.1 limit, so time alone refuses it. The displacement seeded next names
    // this reservation as owner and 9 as fallback, and that record is what admits the same late
    // callback.
    EXPECT_FALSE(world.callback(9, 0.2));
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, FocusDisplacementOwner::reservation(world.claim.reservation.id),
                                                                 FocusDisplacementProvenance::withheldCallback));
    EXPECT_TRUE(world.callback(9, 0.2));
    EXPECT_FALSE(world.callback(8, 0)) << "the destroyed window itself never correlates";
}

TEST(ClosureFallbackCorrelation, noCandidateWhenTheMatchIsAmbiguousUnboundOrTheFocusMovedOn) {
    {
        CorrelationWorld world;
        // A second closing window of the same process whose baseline also
        // knew 9, and which already withheld 9 as its fallback.
        world.change([&](CoordinatorState& state) {
            // Copied by value, so the edits leave window 8's reservation alone while the canonical
            // sibling 9 carries over.
            auto second = state.reservationsByIdentity.at(window(8));
            second.token.id = tracking(77);
            second.token.nativeIdentity = window(10);
            second.token.baseline->focusedNativeIdentity = window(10);
            second.token.baseline->focusedTrackingID = tracking(10);
            state.reservationsByIdentity[window(10)] = second;
        });
        world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 10, 9, FocusDisplacementOwner::reservation(tracking(77)),
                                                                     FocusDisplacementProvenance::withheldCallback));
        EXPECT_FALSE(world.callback(9, 0)) << "two reservations admit it";
    }
    {
        ClosureCoordinatorWorld world;
        // The windows and the zero offset would match in Desktop A; the profile ID is what rules
        // the callback out.
        world.acceptFocus(focusBaseline(Coordinator::kLegacyUnboundProfileID, revision(1), 8, {window(9)}));
        const double destroyedAt = world.now();
        world.reserve(8, destroyedAt);
        EXPECT_FALSE(world.coordinator.reservationCallbackCandidate(window(9), destroyedAt, 4, std::nullopt)) << "the unbound profile";
    }
    {
        CorrelationWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(2), 9, {window(8)}));
        EXPECT_FALSE(world.callback(9, 0)) << "the model already accepted the fallback";
    }
}

TEST(ClosureFallbackCorrelation, aSecondRecordingOfAWindowSurvivesTheFirstsCleanUp) {
    ClosureCoordinatorWorld world;
    auto first = ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, std::nullopt, std::nullopt);
    first.observedAtUptime = world.now();
    world.coordinator.recordFocusDisplacement(first);
    world.runtime.advance(0.3);
    auto second = first;
    second.fallbackNativeIdentity = window(10);
    second.observedAtUptime = world.now();
    world.coordinator.recordFocusDisplacement(second);
    world.runtime.advance(0.25);
    // 0.55 has passed since the first recording but only 0.25 since the second. Both share
    // tracking ID 8, so a clean-up that went by the key alone would delete the newer entry here.
    ASSERT_EQ(world.snapshot().displacementsByTrackingID.size(), 1u) << "the first one's clean-up found another recording";
    EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(8)).fallbackNativeIdentity, window(10));
    world.runtime.advance(0.3);
    EXPECT_TRUE(world.snapshot().displacementsByTrackingID.empty()) << "an unowned displacement goes after the correlation lifetime";
}

TEST(ClosureFallbackCorrelation, aPreexistingFallbackIsGuardedUntilHalfASecondAfterTheReservationsDeadline) {
    CorrelationWorld world;
    // The displacement is keyed by tracking ID 8, so the reservation gets that ID before the
    // recording whose guard is to follow its deadline.
    world.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(8)).destroyedTrackingID = tracking(8); });
    world.advance(0.2);
    auto recorded = ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, std::nullopt, std::nullopt);
    recorded.fallbackWasPreexistingCanonical = true;
    recorded.observedAtUptime = world.now();
    world.coordinator.recordFocusDisplacement(recorded);
    const auto guard = world.snapshot().involuntaryFallbackRecencyGuards.at(window(9));
    EXPECT_DOUBLE_EQ(guard.expiresAtUptime, world.claim.reservation.deadlineUptime + 0.5);

    // A later recording whose guard would end sooner leaves it.
    world.coordinator.recordFocusDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 11, 9, std::nullopt, std::nullopt));
    EXPECT_EQ(world.snapshot().involuntaryFallbackRecencyGuards.at(window(9)), guard);
    EXPECT_TRUE(world.coordinator.shouldPreserveActivationRecencyForInvoluntaryFallback(kDesktopA, tracking(8), 1, window(9), world.now(), 4));

    // Advances by just the time left, so the guard must go at its expiry and not at some later
    // sweep.
    world.advance(world.claim.reservation.deadlineUptime + 0.5 - world.now());
    EXPECT_FALSE(world.snapshot().involuntaryFallbackRecencyGuards.contains(window(9))) << "its expiry removed it";
}

TEST(ClosureFallbackCorrelation, aClosureAcceptsOnlyItsOwnReconciliationsRevision) {
    ClosureCoordinatorWorld world;
    world.seedDisplacement(
        ClosureCoordinatorWorld::displacement(kDesktopA, 8, 9, std::nullopt, FocusDisplacementProvenance::reconciledOrdinarily));
    // A reconciliation may move the profile one step, from 1 to 2, within the same incarnation;
    // sequence 2 of another incarnation is refused.
    EXPECT_TRUE(world.coordinator.closureAuthorityAcceptsProfileRevision(tracking(8), revision(1), revision(2)));
    EXPECT_FALSE(world.coordinator.closureAuthorityAcceptsProfileRevision(tracking(8), revision(1), revision(3))) << "two steps";
    EXPECT_FALSE(world.coordinator.closureAuthorityAcceptsProfileRevision(tracking(8), revision(1), revision(2, kOtherIncarnation)));
}

}  // namespace
}  // namespace corvane::testing
