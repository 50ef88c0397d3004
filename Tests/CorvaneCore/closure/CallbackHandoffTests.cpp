/*
 * Follows the hand-off that arises when a closure reservation yields to an unrelated window's
 * focus callback. The fixture reports two callbacks to reach that state, and the tests then look
 * the hand-off up, complete it or cancel it. A lookup needs an exact and single match, and
 * completion works once. Committing releases the closed window's work, while not committing passes
 * that work to a terminal reconciliation. State is compared through coordinator snapshots, and
 * simulated time is advanced to reach expiry.
 */
#include <gtest/gtest.h>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

// A reservation that withheld its fallback, then gave up its claim to an
// unrelated window's callback.
struct HandoffWorld : ClosureFlowWorld {
    // The order matters: the fallback is withheld at 0.02 after the start, then the unrelated
    // window reports at 0.05 and the hand-off is issued. The second time is stored because the
    // lookup matches on it exactly.
    HandoffWorld() {
        const auto reservation = reserveWindow();
        EXPECT_EQ(report(kFallback, now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        observedAt = now() + 0.05;
        const auto disposition = report(kUnrelated, observedAt, reservation);
        EXPECT_TRUE(disposition.handoff);
        handoff = *disposition.handoff;
    }
    // Window, Desktop, revision 1 and generation 4 are held fixed, so a failed lookup through this
    // helper comes from the time or from the hand-off's own state.
    std::optional<WindowClosureObservationHandoff> lookUp(double at) {
        return coordinator.callbackHandoff(window(kUnrelated, kUnrelatedPID), at, kDesktopA, revision(1), 4);
    }
    WindowClosureObservationHandoff handoff;
    double observedAt = 0;
};

TEST(WindowClosureCallbackHandoff, onlyTheExactHandedOverCallbackFindsItsHandoff) {
    HandoffWorld world;
    EXPECT_EQ(world.handoff.predecessorOwner.kind, FocusDisplacementOwner::Kind::reservation);
    EXPECT_EQ(world.lookUp(world.observedAt), world.handoff);
    EXPECT_FALSE(world.lookUp(world.observedAt + 0.001)) << "a later callback of the same window is another observation";
    EXPECT_FALSE(world.coordinator.callbackHandoff(window(kUnrelated, kUnrelatedPID), world.observedAt, kDesktopA, revision(2), 4));
    // The twin is a copy stored under ID 77 that differs in nothing but its token ID, so both
    // entries fit the same callback. An ambiguous match is refused rather than settled by picking
    // one.
    world.change([&](CoordinatorState& state) {
        auto twin = state.callbackHandoffsByID.at(world.handoff.id);
        twin.token.id = tracking(77);
        state.callbackHandoffsByID[twin.token.id] = twin;
    });
    EXPECT_FALSE(world.lookUp(world.observedAt)) << "two matches are none";
}

TEST(WindowClosureCallbackHandoff, aCommittedHandoffDropsItsDisplacementAndAnUncommittedOneReconcilesItToTheEnd) {
    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "not committed");
        HandoffWorld world;
        // The planted receipt belongs to Desktop B although the hand-off concerns Desktop A. It
        // shows how far each outcome reaches: committing leaves it alone, while not committing
        // clears it too.
        world.change([&](CoordinatorState& state) {
            Coordinator::PendingPresentationReceipt pending{.receipt = {.id = tracking(60), .profileID = kDesktopB}};
            state.pendingPresentationReceiptsByID[tracking(60)] = pending;
        });
        // Taken after the receipt is planted, so that the generation comparison below measures the
        // completion and nothing from the setup.
        const auto before = world.snapshot();
        ASSERT_TRUE(world.coordinator.completeCallbackHandoff(world.handoff, committed));
        const auto after = world.snapshot();
        EXPECT_TRUE(after.callbackHandoffsByID.at(world.handoff.id).acknowledged) << "kept until it expires";
        EXPECT_FALSE(world.lookUp(world.observedAt)) << "an acknowledged hand-off matches nothing";
        if (committed) {
            EXPECT_TRUE(after.displacementsByTrackingID.empty());
            EXPECT_TRUE(world.terminalStarts.empty());
            EXPECT_EQ(world.released, (std::vector<std::int64_t>{kClosed}));
            EXPECT_EQ(after.focusOwnershipGeneration, before.focusOwnershipGeneration);
            EXPECT_EQ(after.pendingPresentationReceiptsByID.size(), 1u);
        } else {
            ASSERT_EQ(world.terminalStarts.size(), 1u);
            // The displacement is not dropped but changes owner, to exactly the reconciliation
            // that was just started. That is why nothing has been released yet on this path.
            EXPECT_EQ(after.displacementsByTrackingID.at(tracking(kClosed)).owner,
                      FocusDisplacementOwner::terminalReconciliation(world.terminalStarts[0].id));
            EXPECT_TRUE(world.released.empty()) << "the terminal reconciliation holds the work";
            EXPECT_EQ(after.focusOwnershipGeneration, before.focusOwnershipGeneration + 1);
            EXPECT_TRUE(after.pendingPresentationReceiptsByID.empty()) << "every Desktop's receipt that no reconciliation owns goes";
            EXPECT_TRUE(after.passiveFallbackSuppressionsByProfileID.contains(kDesktopA));
        }
        EXPECT_FALSE(world.coordinator.completeCallbackHandoff(world.handoff, committed)) << "completed once";

        // Moves past the hand-off's expiry. The counts must stay as they were, one release and no
        // reconciliation or the reverse, because an expiry that acted again would settle the same
        // work twice.
        world.runtime.advance(1.5);
        EXPECT_FALSE(world.snapshot().callbackHandoffsByID.contains(world.handoff.id));
        EXPECT_EQ(world.released.size(), committed ? 1u : 0u) << "the expiry of an acknowledged hand-off releases nothing";
        EXPECT_EQ(world.terminalStarts.size(), committed ? 0u : 1u);
    }
}

TEST(WindowClosureCallbackHandoff, aKnownIntentEndsTheHandoffsClaim) {
    HandoffWorld world;
    world.coordinator.invalidateForKnownIntent(std::nullopt);
    EXPECT_FALSE(world.lookUp(world.observedAt));
    // Completion is refused even with committed set to true, so a hand-off kept by a caller has no
    // effect once a known intent has ended it.
    EXPECT_FALSE(world.coordinator.completeCallbackHandoff(world.handoff, true));
}

}  // namespace
}  // namespace corvane::testing
