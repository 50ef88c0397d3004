#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/navigation/LogicalWorkAreaFocusStore.hpp"

namespace corvane::testing {
namespace {

TEST(CrossDisplayWindowMove, movesTheFocusedWindowOntoTheOtherDisplaysDesktopAsOneCommit) {
    CrossDisplayMoveWorld world;
    const auto rightRevision = world.rightProfile->revision();
    EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
    EXPECT_TRUE(world.stackOf(*world.profile, 2).empty());
    EXPECT_EQ(world.stackOf(*world.rightProfile, 1), std::vector<Uuid>{world.editor->trackingID()});
    EXPECT_EQ(world.rightProfile->activeLayer()->runtimeWindowRegistry()->focusedTrackingID(1), world.editor->trackingID());
    EXPECT_EQ(world.rightProfile->revision().sequence, rightRevision.sequence + 1);
    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.rightWorkAreaFrame(1), 3));
    ASSERT_TRUE(world.lastUndo.has_value());
    EXPECT_EQ(world.lastUndo->name, "Move Window");
    EXPECT_EQ(world.anchor->anchor()->nativeSpaceID, world.rightSpace.key());
    EXPECT_EQ(world.anchor->anchor()->workAreaID, 1);
    EXPECT_FALSE(world.logicalFocus->focus().has_value());
    const auto traces = world.traces("workspace.window-move.cross-display-completed");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("destinationDesktop=2"), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("sourceWorkArea=2"), std::string::npos) << traces[0];
}

}  // namespace
}  // namespace corvane::testing
