/*
 * Races four serial queues over one coordinator under 32 seeds and checks that the runtime records
 * no fault. Each of four rounds queues a provisional presentation, the revocation of its
 * transition, a step on the intents queue and a main-queue step. Nothing orders the queues against
 * one another, so a revocation can land before, between or after issue, consumption and
 * application. The queued work captures locals by reference, so the queues are drained before the
 * final state is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ReservationEmptyFocusWorld.hpp"

namespace corvane::testing {
namespace {

// The main thread applies structural redraws, withdraws provisional
// highlights and takes the reservation's empty focus, while presentations
// issue, consume and acknowledge provisional receipts on one queue,
// transitions are revoked on another and explicit intents invalidate
// everything on a third: the gates and the state lock are always taken in
// rank order and nothing deadlocks.
TEST(ClosurePresentationConcurrency, mainThreadApplicationsAndEmptyFocusRaceRevocationsAndInvalidationsWithoutDeadlockOrRankFault) {
    forEachSeed(32, [](std::uint64_t seed) {
        ReservationEmptyFocusWorld world(frontOfWorkArea2(), 1, seed);
        auto main = world.runtime.mainQueue();
        auto presentations = world.runtime.makeSerialQueue("test.presentations");
        auto transitions = world.runtime.makeSerialQueue("test.transitions");
        auto intents = world.runtime.makeSerialQueue("test.intents");
        int withdrawn = 0;
        // The handler only queues the withdrawal, and applyOnMain runs later as a main-queue step.
        // The counter is changed there alone, so it needs no lock, and the authorization is copied
        // into the step because the handler's reference may end with the call.
        world.coordinator.setProvisionalPresentationRevocationHandler([&](const FocusProvisionalPresentationRevocationAuthorization& authorization) {
            main->async([&, authorization] { authorization.applyOnMain([&] { return ++withdrawn > 0; }); });
        });
        world.installHandler();
        world.coordinator.requestReservationEmptyFocus(world.reservation.id, world.displacementID);
        ASSERT_EQ(world.leases.size(), 1u);
        const auto lease = world.leases.front();

        std::vector<std::shared_ptr<FocusTransitionPresentationCapability>> capabilities;
        // Rounds 0 to 3 get capabilities 10 to 13, all for the successor window, so revoking one
        // leaves the others as they were.
        for (std::uint64_t round = 0; round < 4; ++round) capabilities.push_back(PresentationReceiptWorld::capability(10 + round, kSuccessor));
        bool emptyFocusTaken = false;
        for (std::size_t round = 0; round < capabilities.size(); ++round) {
            const auto capability = capabilities[round];
            presentations->async([&, capability] {
                const auto receipt = world.coordinator.provisionalFocusPresentationReceipt(kDesktopA, revision(1), window(kSuccessor), tracking(kSuccessor),
                                                                                           capability, 4);
                // Losing the race is an allowed result: the step ends quietly when no receipt is
                // issued or its consumption is not authorized.
                if (!receipt) return;
                const auto consumed = world.consume(*receipt, capability);
                if (!consumed.authorized()) return;
                const auto outcome = consumed.authorized()->applyIfCurrent([] { return Outcome::applied; });
                world.acknowledge(*receipt, outcome);
            });
            transitions->async([capability] { capability->revoke(); });
            intents->async([&, round] {
                // Rounds 1 and 3 invalidate, while rounds 0 and 2 leave their receipts to the
                // other queues.
                if (round % 2 == 1) world.coordinator.invalidateForKnownIntent(std::nullopt);
            });
            main->async([&] {
                if (const auto structural = world.coordinator.structuralPresentationAuthorization(kDesktopA, revision(1), 4, [](std::uint64_t) { return true; })) {
                    structural->applyOnMain([] {});
                }
                // The call stands left of the || so that it is made in each round; with the flag
                // first, one success would skip the later attempts.
                emptyFocusTaken = world.coordinator.performReservationEmptyFocusIfAuthorized(lease, 4, std::nullopt, [] { return true; }) || emptyFocusTaken;
            });
        }
        ASSERT_TRUE(world.runtime.runUntilIdle());
        EXPECT_TRUE(world.runtime.faults().empty()) << ::testing::PrintToString(world.runtime.faults());
        const auto state = world.snapshot();
        // Receipts may still be pending here. A record that is provisional, claimed, revoked and
        // acknowledged at once may not, because its withdrawal was due.
        for (const auto& [id, pending] : state.pendingPresentationReceiptsByID) {
            EXPECT_FALSE(pending.owner.provisional() && pending.claimedForApplication && pending.transitionWasRevoked && pending.acknowledgedOutcome)
                << "a revoked, applied provisional highlight was left up";
        }
        // Whether the empty focus was taken depends on the interleaving, so neither result is
        // asserted.
        static_cast<void>(emptyFocusTaken);
    });
}

}  // namespace
}  // namespace corvane::testing
