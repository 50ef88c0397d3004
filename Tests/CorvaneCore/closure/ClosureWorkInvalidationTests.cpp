/*
 * Fills a coordinator with closure work, ends it with one call and checks what was told to whom,
 * in which order. Releases, the plan's end and the transaction's end append to the same order
 * list, so their sequence can be compared across kinds. A state snapshot then shows what is left,
 * and running the runtime to idle shows that nothing is delivered again.
 */
#include <gtest/gtest.h>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using Reason = WindowClosureTerminalReason;

// Closure work of every kind in flight at once: a reservation with its
// armed plan, a second reservation, an open and an acknowledged hand-off
// and a registered transaction.
struct BusyWorld : ClosureFlowWorld {
    BusyWorld() {
        plan = armedPlan(reserveWindow(kClosed));
        reserveWindow(12);
        for (const std::int64_t id : {1, 2}) {
            change([&](CoordinatorState& state) {
                // Id 1 gives the open hand-off with token 51, id 2 the acknowledged one with token
                // 52.
                WindowClosureObservationHandoff token{.id = tracking(50 + id), .profileID = kDesktopA, .operationGeneration = 4};
                state.callbackHandoffsByID[token.id] = handoffEntry(token, id == 2);
            });
        }
        lease = transaction("t", 3);
    }
    Coordinator::CallbackHandoffEntry handoffEntry(const WindowClosureObservationHandoff& token, bool acknowledged) {
        const std::string label = "release:handoff" + std::to_string(token.id == tracking(51) ? 1 : 2);
        return {.token = token,
                .destroyedNativeIdentity = window(13),
                .releaseGenericWork = [this, label] { order.push_back(label); },
                .acknowledged = acknowledged};
    }
    WindowClosurePreflightFocusPlanToken plan;
    WindowClosureLease lease;
};

TEST(WindowClosureWorkInvalidation, anInvalidationOrShutdownEndsThePlanFirstThenReleasesThenTellsTheTransaction) {
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "shutdown" : "known intent");
        BusyWorld world;
        if (shutdown) {
            world.coordinator.shutdown();
        } else {
            world.coordinator.invalidateForKnownIntent(std::nullopt);
        }
        // "release:handoff2" is absent: the hand-off acknowledged beforehand is dropped from the
        // state without its release being run.
        EXPECT_EQ(world.order, (std::vector<std::string>{"release:8", "plan:superseded", "release:12", "release:handoff1", "transaction:t"}));
        ASSERT_EQ(world.planTerminals.size(), 1u);
        EXPECT_EQ(world.planTerminals[0].token, world.plan);
        const auto state = world.snapshot();
        EXPECT_TRUE(state.preflightPlansByID.empty());
        EXPECT_TRUE(state.reservationsByIdentity.empty());
        EXPECT_TRUE(state.callbackHandoffsByID.empty());
        EXPECT_TRUE(state.leasesByScope.empty());
        if (shutdown) {
            EXPECT_TRUE(state.transactionsByID.empty());
        } else {
            // A known intent signals the transaction but keeps its entry, while a shutdown removes
            // it as well. The assertion stops the test before at() could throw on a missing entry.
            ASSERT_TRUE(state.transactionsByID.contains(world.lease.transactionID)) << "kept for its finish";
            EXPECT_TRUE(state.transactionsByID.at(world.lease.transactionID).terminalSignaled);
        }
        ASSERT_TRUE(world.runtime.runUntilIdle());
        EXPECT_EQ(world.order.size(), 5u) << "no expiry or watchdog delivers anything twice";
    }
}

}  // namespace
}  // namespace corvane::testing
