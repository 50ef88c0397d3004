#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

// Directional focus and its intent are written from the hot-key queue, the
// main queue, the model queue and a concurrent queue at once; under every
// interleaving all of them finish, and the intent's generation only grows.
TEST(NavigationRaces, intentWritersOnEveryQueueNeverDeadlock) {
    forEachSeed(24, [](std::uint64_t seed) {
        CrossDisplayMoveWorld world(seed);
        const std::uint64_t before = world.logicalFocus->generation().value();
        std::atomic<int> finished{0};
        const auto commands = world.runtime.makeSerialQueue("corvane.hotkeys.commands");
        const auto writers = world.runtime.makeConcurrentQueue("corvane.test.intent-writers", 2);
        commands->async([&] {
            world.run([&](const ExplicitWorkspaceOperationCapability& capability) {
                return world.navigation->directionalFocusWorkArea(WorkAreaFocusDirection::right, world.transition, capability, std::nullopt);
            });
            ++finished;
        });
        world.runtime.mainQueue()->async([&] {
            world.intent->clearAllDirectionalIntent("race-main");
            ++finished;
        });
        world.modelRuntime->queue()->async([&] {
            world.intent->rebaseDirectionalIntentAfterLayoutChange(*world.profile);
            ++finished;
        });
        writers->async([&] {
            world.intent->clearLogicalWorkAreaFocus("race-global", false);
            ++finished;
        });
        ASSERT_TRUE(world.runtime.runUntilIdle(60)) << "a writer never finished";
        EXPECT_TRUE(world.runtime.faults().empty());
        EXPECT_EQ(finished.load(), 4);
        EXPECT_GE(world.logicalFocus->generation().value(), before);
    });
}

// A window move across displays racing a Space change on the target display
// either completes or leaves both Desktops as they were, with the window put
// back or its repair requested: the window is never lost from both stacks
// nor kept in both.
TEST(NavigationRaces, aMoveRacingASpaceChangeCompletesOrRestores) {
    int completed = 0;
    int restored = 0;
    forEachSeed(24, [&](std::uint64_t seed) {
        CrossDisplayMoveWorld world(seed);
        const Rect start = world.frameOf("Draft");
        std::string outcome;
        const auto commands = world.runtime.makeSerialQueue("corvane.hotkeys.commands");
        commands->async([&] { outcome = world.move(WorkAreaFocusDirection::right); });
        const auto changeSpaces = [&] {
            world.spaces->show(nativeSpace(3, "SPACE-3", world.rightDisplay));
            world.desktopShortcutAuthority->currentGeneration += 1;
        };
        // The change is sent to main before the move begins or as the move
        // reaches one of its Space-lease checks, and lands whenever main
        // runs it.
        const int trigger = static_cast<int>(seed % 4);
        if (trigger == 0) world.runtime.mainQueue()->async(changeSpaces);
        world.desktopTracking->beforeLeaseCheck = [&](int check) {
            if (check == trigger) world.runtime.mainQueue()->async(changeSpaces);
        };
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        const bool inSource = world.stackOf(*world.profile, 2) == std::vector<Uuid>{world.editor->trackingID()};
        const bool inTarget = world.stackOf(*world.rightProfile, 1) == std::vector<Uuid>{world.editor->trackingID()};
        EXPECT_NE(inSource, inTarget) << "seed " << seed << ": " << outcome;
        if (outcome == "Assigned Editor - Draft to Desktop 2, WorkArea 1.") {
            EXPECT_TRUE(inTarget);
            ++completed;
        } else {
            EXPECT_TRUE(inSource) << outcome;
            // Once the Space changed the move may no longer write the frame
            // back itself; it then asks the window server's state to be
            // reconciled.
            const bool frameBack = world.frameOf("Draft") == start;
            const bool repairRequested = std::ranges::count(world.updateRequests, WorkspaceEventKind::windowServer) == 1;
            EXPECT_TRUE(frameBack || repairRequested) << "seed " << seed << ": " << outcome;
            ++restored;
        }
    });
    if (sweepsEverySeed()) {
        EXPECT_GT(restored, 0) << "the change never beat the move";
        EXPECT_GT(completed, 0) << "the move never beat the change";
    }
}

}  // namespace
}  // namespace corvane::testing
