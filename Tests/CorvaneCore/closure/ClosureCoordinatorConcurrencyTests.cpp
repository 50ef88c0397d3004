#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ClosureCoordinatorWorld.hpp"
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
        coordinator.state().withLock([](CoordinatorState& state) { state.focusBaseline = focusBaseline(kDesktopA, revision(1), 8, {window(9)}); });

        auto effects = runtime.makeSerialQueue("test.effects");
        auto intents = runtime.makeSerialQueue("test.intents");
        auto commits = runtime.makeSerialQueue("test.commits");
        auto destructions = runtime.makeSerialQueue("test.destructions");
        std::atomic<int> releases{0};
        std::atomic<int> reservations{0};
        const auto reserve = [&](std::int64_t windowID) {
            if (coordinator.reserveDestruction(window(windowID), false, std::nullopt, 4, std::nullopt, [&] { ++releases; }, {}).isOwner) ++reservations;
        };
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            effects->async([&, round] {
                const ExplicitWorkspaceOperationAuthority operation{{static_cast<std::uint64_t>(round + 1)}, static_cast<std::uint64_t>(round + 1)};
                coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, coordinator.knownIntentRevision()});
                const auto intent = coordinator.explicitIntentAuthority(operation);
                if (!intent) return;
                const auto lease = arbitration.issueExplicitEffectLease(*intent, {kDesktopB});
                if (!lease) return;
                std::optional<WindowClosureExplicitCompensationLease> compensation;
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
                arbitration.commitMutationIfAuthorized(automaticRequest(kDesktopA, {kDesktopA}, revision(1), coordinator.knownIntentRevision()),
                                                       automaticCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 8, {window(9)})));
            });
            destructions->async([&, round] { reserve(100 + round % 2); });
        }
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_TRUE(runtime.faults().empty()) << ::testing::PrintToString(runtime.faults());
        EXPECT_EQ(releases.load(), reservations.load()) << "every owned reservation released its work once";
    });
}

}  // namespace
}  // namespace corvane::testing
