#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

// One closure's plans while its reservation holds: the system's focus
// callbacks, provisional focus (claim, bind, verified commit), re-armings
// and the closure's claim arrive from four queues in every seeded
// interleaving. Each plan armed ends exactly once, by its terminal or by
// its promotion into the closure transaction, and nothing deadlocks.
TEST(PreflightPlanRace, callbacksProvisionalFocusReArmingsAndTheClaimEndEachPlanExactlyOnce) {
    forEachSeed(40, [](std::uint64_t seed) {
        ClosureFlowWorld world(seed);
        const auto reservation = world.reserveWindow();
        std::vector<Uuid> armed{world.claimedPlan(reservation).id};
        std::set<Uuid> promoted;
        std::vector<Uuid> transactions;
        auto provisional = world.runtime.makeSerialQueue("test.provisional");
        auto callbacks = world.runtime.makeSerialQueue("test.callbacks");
        auto arming = world.runtime.makeSerialQueue("test.arming");
        auto claims = world.runtime.makeSerialQueue("test.claims");

        // Provisional focus of whichever plan is live, under its own transition.
        const auto focusProvisionally = [&](std::uint64_t transition) {
            const auto token = world.coordinator.activePreflightFocusPlanToken(reservation.id);
            if (!token || !world.coordinator.claimPreflightFocusExecution(token->id)) return;
            if (!world.coordinator.bindPreflightFocusTransition(token->id, FocusTransitionID{transition})) return;
            static_cast<void>(world.coordinator.commitPreflightFocusIfCurrent(token->id, FocusTransitionID{transition}, 4, kReady, std::nullopt,
                                                                              world.focusCommit(revision(1), revision(2), kSuccessor)));
        };
        const auto claim = [&] {
            const auto token = world.coordinator.activePreflightFocusPlanToken(reservation.id);
            if (!token) return;
            if (const auto promotion = world.coordinator.promotePreflightFocusPlan(*token, reservation, 4, {})) {
                promoted.insert(token->id);
                transactions.push_back(promotion->lease.transactionID);
                // The closure driver settles its transaction later.
                world.coordinator.finish(promotion->lease.transactionID, false);
            }
        };
        constexpr std::int64_t kFocusedInTurn[] = {kFallback, kSuccessor, kUnrelated, kFallback, kSuccessor};
        for (int round = 0; round < 5; ++round) {
            provisional->asyncAfter(0.01 * round, [&, round] { focusProvisionally(77 + static_cast<std::uint64_t>(round)); });
            callbacks->asyncAfter(0.01 * round + 0.005, [&, round] { static_cast<void>(world.report(kFocusedInTurn[round], world.now(), reservation)); });
            arming->asyncAfter(0.02 * round + 0.003, [&] {
                const auto again = world.arm(reservation);
                if (again.token && std::ranges::find(armed, again.token->id) == armed.end()) armed.push_back(again.token->id);
            });
        }
        claims->asyncAfter(0.015 + 0.01 * static_cast<double>(seed % 4), claim);

        ASSERT_TRUE(world.runtime.runUntilIdle());
        EXPECT_TRUE(world.runtime.faults().empty()) << ::testing::PrintToString(world.runtime.faults());
        std::map<Uuid, int> ends;
        for (const auto& terminal : world.planTerminals) ++ends[terminal.token.id];
        for (const auto& id : armed) EXPECT_EQ(ends[id] + static_cast<int>(promoted.count(id)), 1) << "plan " << id.uuidString();
        EXPECT_EQ(ends.size(), armed.size() - promoted.size()) << "no terminal of a plan never armed";
        EXPECT_TRUE(world.snapshot().preflightPlansByID.empty()) << "every plan ended";
    });
}

}  // namespace
}  // namespace corvane::testing
