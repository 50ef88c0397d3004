// The arbiter called from the main thread, the model queue and worker
// queues at once, with a terminal-resolution handler that calls back into
// it: in every interleaving nothing deadlocks, nothing blocks under the
// arbiter's lock, and the state keeps its invariants.

#include <gtest/gtest.h>

#include <atomic>

#include "LaunchTestRecords.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane::testing {
namespace {

// Whatever is held belongs to the held destination.
void expectBelongsToDestination(const LaunchArbiterState& state) {
    // With no destination, a reservation, session or claim would have nothing to belong to, so
    // none may be held. The early return also keeps the checks below from reading an empty
    // destination.
    if (!state.destination) {
        EXPECT_FALSE(state.reservation || state.session || state.claim);
        return;
    }
    const Uuid& revision = state.destination->revision;
    if (state.reservation) {
        EXPECT_EQ(state.reservation->destinationRevision, revision);
    }
    if (state.session) {
        EXPECT_EQ(state.session->destinationRevision, revision);
    }
    for (const auto& observation : state.creationObservations) EXPECT_EQ(observation.context.destinationRevision, revision);
    EXPECT_LE(state.creationObservations.size(), LaunchArbiterState::kMaximumCreationObservations);
}

TEST(LaunchArbiterConcurrency, callersOnEveryQueueAndAReenteringHandlerNeitherDeadlockNorBreakTheState) {
    // Each seed gets its own arbiter and its own count, so nothing carries over from one
    // interleaving to the next.
    forEachSeed(32, [](DeterministicRuntime& runtime, std::uint64_t) {
        const auto arbiter = std::make_shared<WorkAreaLaunchArbiter>(std::make_shared<FixedLaunchClock>());
        std::atomic<int> handled{0};
        arbiter->setTerminalResolutionHandler([&](const LaunchTerminalResolution& resolution) {
            ++handled;
            // The handler runs after the lock is released, so it may call in.
            static_cast<void>(arbiter->traceSnapshot());
            // This publishes the key being handled once more. The arbiter must have recorded the
            // key before calling the handler, or this call would reach the handler again and
            // recurse without end.
            arbiter->publishTerminalResolution(LaunchTerminalResolution::discard(resolution.key));
        });
        auto model = runtime.makeSerialQueue("corvane.layout");
        auto proof = runtime.makeSerialQueue("corvane.launcher-interaction-proof");
        auto events = runtime.makeSerialQueue("test.window-events");
        auto main = runtime.mainQueue();
        constexpr int kRounds = 6;
        for (int round = 0; round < kRounds; ++round) {
            const double at = 10 + round;
            // The round and its time are captured by value because the block may run after the
            // loop has moved on. The arbiter is captured by reference and outlives the blocks.
            model->async([&, round, at] {
                arbiter->publishDestination(launchDestination(launchUuid(100 + round), at));
                // Rounds 2 and 5 clear what they have just published, so the other queues can also
                // meet an arbiter that holds no destination.
                if (round % 3 == 2) arbiter->clearDestination();
            });
            proof->async([&, at] {
                const auto reservation = arbiter->reserveLauncherInteraction(at + 0.1, at + 0.1, WorkAreaLauncherSessionProvenance::launcherClick, 1, 0.75, {});
                // Another queue may replace or clear the destination between these two calls, so
                // the upgrade can arrive with a reservation that is no longer held.
                if (reservation) arbiter->upgradeLauncherInteractionReservation(*reservation, at + 0.1, 1, at + 0.2, 3.0);
            });
            events->async([&, round, at] {
                const auto destination = arbiter->currentDestination();
                // The revision comes from a copy read earlier and may be out of date by now.
                // Passing it along lets the arbiter compare it with the destination it holds.
                if (destination) arbiter->beginDirectWindowCreation(launchWindow(40, 50 + round), at + 0.1, at + 0.15, destination->revision);
                if (const auto context = arbiter->eventContext(at + 0.2, at + 0.2, 3.0)) {
                    arbiter->recordCreationObservation(launchCreation(*context, launchWindow(40, 60 + round), at + 0.2), at + 0.2, 3.0);
                }
                // The key differs in each round, which gives six distinct keys for the count
                // checked at the end.
                arbiter->publishTerminalResolution(LaunchTerminalResolution::release({launchUuid(round), launchUuid(round), std::nullopt}));
            });
            main->async([&, at] {
                static_cast<void>(arbiter->unprovenLauncherInteractionDeadline(at + 0.3));
                static_cast<void>(arbiter->hasLauncherClickAuthority(at + 0.3));
                static_cast<void>(arbiter->pendingCreationFocusRecoveryIdentity(at + 0.3));
            });
        }
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_TRUE(runtime.faults().empty()) << ::testing::PrintToString(runtime.faults());
        // Six rounds publish six keys. The discard nested in the handler repeats a key already
        // resolved, so it must not raise the count to twelve.
        EXPECT_EQ(handled.load(), kRounds) << "each key reached the handler once";
        expectBelongsToDestination(arbiter->stateSnapshot());
    });
}

}  // namespace
}  // namespace corvane::testing
