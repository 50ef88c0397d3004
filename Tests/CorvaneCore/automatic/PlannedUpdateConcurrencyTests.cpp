#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/automatic/LayoutManagerAutomaticModel.hpp"
#include "PlannedUpdateWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

// Full updates race explicit operations on another queue and closure work
// taking and giving up the Desktop's focus: whatever the interleaving,
// nothing deadlocks or fails, every update ends committed or withheld, and
// once the races are over the next update leaves every enrolled window at
// its WorkArea's frame, so no update left a half-applied proposal behind.
TEST(PlannedUpdateConcurrency, UpdatesRacingExplicitOperationsAndClosureWorkCommitWholeOrNotAtAll) {
    forEachSeed(24, [](std::uint64_t seed) {
        PlannedUpdateWorld world({}, seed);
        world.stackedWindow("Inbox", 1, 3);
        world.stackedWindow("Draft", 2, 4);
        const auto fresh = world.openOnDesktop("Notes");
        world.settleOwnership();
        auto& runtime = world.runtime;
        AutomaticWorkspaceCoordinator coordinator(
            {runtime, world.log, std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &world.operations), world.capturing, false});
        const auto events = runtime.makeSerialQueue("corvane.workspace-events");
        const auto commands = runtime.makeSerialQueue("corvane.hotkeys.commands");
        const auto closureWork = runtime.makeSerialQueue("corvane.window-closure");

        int failures = 0;
        int updates = 0;
        for (int index = 0; index < 3; ++index) {
            events->asyncAfter(0.02 * index, [&, index] {
                try {
                    coordinator.performAutomaticUpdate({static_cast<std::uint64_t>(50 + index), WorkspaceEventKind::windowServer, Date{700'000'000}},
                                                       world.manager->automaticModel());
                } catch (...) {
                    ++failures;
                }
                ++updates;
            });
        }
        for (int step = 0; step < 8; ++step) {
            commands->asyncAfter(0.007 * step, [&] {
                if (const auto token = world.operations.beginExplicitOperation()) world.operations.endExplicitOperation(*token);
            });
            closureWork->asyncAfter(0.011 * step, [&, step] { world.closure.setFocusOwner(world.profile->nativeSpaceID(), step % 2 == 0); });
        }

        EXPECT_TRUE(runtime.runUntilIdle(5.0));
        EXPECT_TRUE(runtime.faults().empty()) << runtime.faults().front();
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(updates, 3);

        world.closure.setFocusOwner(world.profile->nativeSpaceID(), false);
        world.eventID = 60;
        world.update();
        for (const auto& [title, workAreaID] : std::vector<std::pair<std::string, std::int64_t>>{{"Inbox", 1}, {"Draft", 2}}) {
            EXPECT_EQ(world.frameOf(title), world.target(workAreaID)) << title;
        }
        const auto enrolled = world.assignedWorkArea(*fresh);
        ASSERT_TRUE(enrolled);
        EXPECT_EQ(world.frameOf("Notes"), world.target(*enrolled));
    });
}

}  // namespace
}  // namespace corvane::testing
