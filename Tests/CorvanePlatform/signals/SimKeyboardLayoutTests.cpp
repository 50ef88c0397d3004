/*
 * Switches a simulated keyboard layout and checks that lookups in both directions follow the new
 * key table and that each switch is announced through the distributed centre.
 */
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SimKeyboardLayout, aSwitchedLayoutIsAnnouncedAndMovesCharactersToOtherKeys) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    auto centers = SimNotificationCenters::make(runtime);
    int changes = 0;
    centers.distributed->addObserver(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged), [&](const std::string&) { ++changes; });
    SimKeyboardLayout layout(centers.distributed);
    EXPECT_EQ(layout.keyCode("H"), 0x04u);
    EXPECT_EQ(layout.keyCode("/"), 0x2Cu);

    // The keys of a layout where H sits on the US J key and "/" needs Shift.
    layout.selectLayout(SimKeyTable{{0x04, "d"}, {0x26, "h"}});
    runtime.runUntilIdle();
    // The announcement is counted after draining the runtime, since the observer runs on the
    // centre's queue.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(layout.characters(0x04), "d");
    EXPECT_EQ(layout.keyCode("h"), 0x26u);
    // The table replaces the previous one and is not merged with it: "/" had a key before the
    // switch and has none now.
    EXPECT_EQ(layout.keyCode("/"), std::nullopt);

    // With no table, lookups answer nullopt, but the switch is still announced.
    layout.selectLayout(std::nullopt);
    runtime.runUntilIdle();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(layout.characters(0x26), std::nullopt);
    EXPECT_EQ(layout.keyCode("h"), std::nullopt);
}

}  // namespace
}  // namespace corvane
