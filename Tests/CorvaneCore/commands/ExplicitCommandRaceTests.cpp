#include <gtest/gtest.h>

#include <atomic>

#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "ExplicitModelWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// Layout commands and undos from two queues through the real gate, while
// automatic work takes leases and checks them on the model queue: nothing
// deadlocks, no automatic lease is current while a command runs, and after
// every interleaving each window sits in the frame of the WorkArea the
// committed model gives it.
TEST(ExplicitCommandRace, CommandsRacingAutomaticWorkAreAllOrNothing) {
    forEachSeed(24, [](std::uint64_t seed) {
        ExplicitModelWorld world(seed);
        // Every window starts in its WorkArea's frame, so each undo ends there too.
        EXPECT_EQ(world.applyLayout(), "Layout applied for Desktop 1.");
        auto operations = std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &world.operations);
        ExplicitOperationGate gate(world.runtime, operations, world.model);
        gate.setCaptureClosureIntentRevision(world.explicitController->hooks().captureClosureIntentRevision);
        gate.setOnExplicitOperation(world.explicitController->hooks().onExplicitOperation);
        std::atomic<int> leaseCurrentDuringCommand{0};
        const auto commands = [&](std::vector<std::string> layouts) {
            for (const auto& id : layouts) {
                try {
                    gate.setLayout(id, std::nullopt, *world.model);
                } catch (const std::exception&) {
                }
                try {
                    gate.undo(*world.model);
                } catch (const std::exception&) {
                }
            }
        };
        const auto automatic = [&] {
            for (int round = 0; round < 6; ++round) {
                const auto lease = world.operations.automaticOperationLease();
                world.modelRuntime->queue()->sync([&] {
                    const bool commandActive = !world.operations.stateSnapshot().activeExplicitOperations.empty();
                    if (lease && world.operations.isCurrent(*lease) && commandActive) ++leaseCurrentDuringCommand;
                });
            }
        };
        auto workers = world.runtime.makeConcurrentQueue("explicit-command-race", 3, QualityOfService::userInteractive);
        workers->async([&] { commands({"full", "split-30-70"}); });
        workers->async([&] { commands({"split-50-50", "full"}); });
        workers->async(automatic);
        ASSERT_TRUE(world.runtime.runUntilIdle(120));
        EXPECT_TRUE(world.runtime.faults().empty());
        EXPECT_EQ(leaseCurrentDuringCommand.load(), 0);
        EXPECT_TRUE(world.operations.stateSnapshot().activeExplicitOperations.empty());
        world.modelRuntime->queue()->sync([&] {
            for (const auto& [id, workArea] : world.profile->workAreas()) {
                for (const auto& window : workArea->windows()) EXPECT_EQ(world.frameOf(window->title()), world.workAreaFrame(id)) << window->title();
            }
        });
    });
}

}  // namespace
}  // namespace corvane
