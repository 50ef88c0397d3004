/*
 * Runs the closure coordinator from several serial queues at once, under many seeded schedules, to
 * find deadlocks, lock rank faults and work that ends twice or not at all. The first test mixes
 * explicit effects, intents, commits and reservations and compares two counters. The second
 * staggers rival claims of the same WorkArea by timers and counts the ends of each transaction.
 * Single calls may be refused, depending on the schedule, so their results are mostly ignored.
 * What must hold is checked only after the runtime has gone idle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

#include "ClosureCoordinatorWorld.hpp"
#include "ClosureFlowWorld.hpp"
#include "CommitBoxes.hpp"

namespace corvane::testing {
namespace {

// Explicit effects (one reserving a window from inside its effect), known
// intents, model commits and reservations arrive from four queues and take
// the presentation gate, the effect gate and the state lock in every
// interleaving: none deadlocks, none takes a lock out of rank, and every
// reservation's work is released exactly once.
TEST(ClosureCoordinatorConcurrency, effectsInvalidationsCommitsAndReservationsNeitherDeadlockNorBreakLockRanks) {
    forEachSeed(32, [](DeterministicRuntime& runtime, std::uint64_t) {
        RecordingSystemLog systemLog;
        SessionHealthMonitor health;
        AppLog log{runtime.clock(), systemLog, health};
        Coordinator coordinator{runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log),
                                std::make_shared<FocusPresentationApplicationGate>(runtime, log), std::make_shared<SeededUuidGenerator>(3),
                                Coordinator::Configuration{}};
        SeededUuidGenerator leaseIDs{5};
        ModelCommitArbitration arbitration{coordinator, log, leaseIDs};
        // Gives the commits and reservations an accepted focus to be judged against: window 8 on
        // Desktop A, with window 9 also canonical.
        coordinator.state().withLock([](CoordinatorState& state) { state.focusBaseline = focusBaseline(kDesktopA, revision(1), 8, {window(9)}); });

        auto effects = runtime.makeSerialQueue("test.effects");
        auto intents = runtime.makeSerialQueue("test.intents");
        auto commits = runtime.makeSerialQueue("test.commits");
        auto destructions = runtime.makeSerialQueue("test.destructions");
        // The two counters are compared only at the end. A release may run before the matching
        // reservation has been counted, so they can differ for a while.
        std::atomic<int> releases{0};
        std::atomic<int> reservations{0};
        const auto reserve = [&](std::int64_t windowID) {
            // Only a claim that owns its reservation is counted. A repeated claim of a window
            // still reserved does not own it, so a release run on its behalf as well would make
            // the totals differ.
            if (coordinator.reserveDestruction(window(windowID), false, std::nullopt, 4, std::nullopt, [&] { ++releases; }, {}).isOwner) ++reservations;
        };
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            // The round is captured by value because the loop has moved on by the time the task
            // runs. The other locals are captured by reference and stay alive, since the runtime
            // is drained before this scope ends.
            effects->async([&, round] {
                const ExplicitWorkspaceOperationAuthority operation{{static_cast<std::uint64_t>(round + 1)}, static_cast<std::uint64_t>(round + 1)};
                coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, coordinator.knownIntentRevision()});
                const auto intent = coordinator.explicitIntentAuthority(operation);
                // The intents queue may invalidate this operation between any two of these calls,
                // so finding no authority or no lease is a normal outcome that ends the round.
                if (!intent) return;
                const auto lease = arbitration.issueExplicitEffectLease(*intent, {kDesktopB});
                if (!lease) return;
                std::optional<WindowClosureExplicitCompensationLease> compensation;
                // The effect gate is entered first and the effect runs inside it. The reservation
                // made there enters the coordinator while the gate is held, which is the nesting
                // whose lock order is under test.
                coordinator.explicitEffectApplicationGate().withCriticalSection([&] {
                    arbitration.performExplicitEffectIfAuthorized(*lease, compensation, WindowClosureExplicitEffectOperation<int>([&] {
                                                                      reserve(200 + round);
                                                                      return 1;
                                                                  }));
                });
            });
            intents->async([&] { coordinator.invalidateForKnownIntent(std::nullopt); });
            commits->async([&] {
                CommitCounts counts;
                // The intent revision is read as the request is built and may be outdated when the
                // commit is judged. Both acceptance and refusal are valid, so the result is
                // ignored.
                arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(1), coordinator.knownIntentRevision()),
                                                       automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 8, {window(9)})));
            });
            // Windows 100 and 101 alternate, so rounds 0 and 2 claim the same window and may meet
            // an earlier reservation. The effects use 200 to 203 and do not collide with them.
            destructions->async([&, round] { reserve(100 + round % 2); });
        }
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_TRUE(runtime.faults().empty()) << ::testing::PrintToString(runtime.faults());
        EXPECT_EQ(releases.load(), reservations.load()) << "every owned reservation released its work once";
    });
}

// A transaction registered, verified and drained while another claim of its
// WorkArea supersedes it, its watchdog fires and its closure finishes it from
// every terminal callback: each transaction ends at most once and nothing
// deadlocks.
TEST(ClosureCoordinatorConcurrency, watchdogsDrainsSupersessionsAndFinishesEndEachTransactionAtMostOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        ClosureFlowWorld world(seed);
        auto closures = world.runtime.makeSerialQueue("test.closures");
        auto rivals = world.runtime.makeSerialQueue("test.rivals");
        auto drains = world.runtime.makeSerialQueue("test.drains");
        // One thread runs at a time under the deterministic runtime.
        std::map<Uuid, int> ends;
        const auto onTerminal = [&](const Uuid& id) {
            // The id is copied into the callback, which outlives this call. Finishing from inside
            // the callback re-enters the coordinator while the transaction is ending, and a second
            // ending would raise its count to 2.
            return [&, id](WindowClosureTerminalReason) {
                ++ends[id];
                // The closure driver finishes the transaction from its terminal.
                world.coordinator.finish(id, false);
            };
        };
        const auto run = [&](int round) {
            // The WorkArea alternates with the round. Round 0 and its rival 100 both claim
            // WorkArea 1, while 1 and 101 claim WorkArea 2, so a rival meets the closure started
            // 0.1 s before it.
            const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, std::nullopt, 1 + round % 2));
            if (!lease) return;
            // A rival can supersede the lease between the claim and the registration, so a failure
            // here just ends the run.
            if (!world.coordinator.registerTransaction(*lease, FocusTransitionID{static_cast<std::uint64_t>(round)}, onTerminal(lease->transactionID))) return;
            world.coordinator.setSuccessor(lease->transactionID, tracking(kSuccessor), window(kSuccessor), 501, std::nullopt);
            // Rounds 0 and 3 and rivals 102 and 105 take this path, so both queues have
            // transactions marked this way and others that are not.
            if (round % 3 == 0) world.coordinator.markSelectedEmpty(lease->transactionID, std::nullopt);
            world.coordinator.commitVerifiedIfCurrent(*lease, 4, ClosureSuccessorReadinessProof::exactWindowServerPresence, std::nullopt,
                                                      world.plainCommit());
            world.coordinator.callbackDisposition(window(kFallback), window(kFallback), 501, 4, world.now(), std::nullopt, 0.55);
        };
        for (int round = 0; round < 6; ++round) {
            closures->asyncAfter(0.2 * round, [&, round] { run(round); });
            rivals->asyncAfter(0.2 * round + 0.1, [&, round] { run(round + 100); });
            // The drains fall halfway between a closure and its rival: at 0.05 s, for example,
            // with the closure at 0 and the rival at 0.1.
            drains->asyncAfter(0.2 * round + 0.05, [&] { world.coordinator.expireCompletedDrains(std::nullopt); });
        }
        ASSERT_TRUE(world.runtime.runUntilIdle());
        EXPECT_TRUE(world.runtime.faults().empty()) << ::testing::PrintToString(world.runtime.faults());
        for (const auto& [id, count] : ends) EXPECT_EQ(count, 1) << id.uuidString();
        // Without this the loop above would also pass when no transaction had ended at all.
        EXPECT_FALSE(ends.empty());
        EXPECT_TRUE(world.snapshot().transactionsByID.empty()) << "every transaction was finished";
    });
}

}  // namespace
}  // namespace corvane::testing
