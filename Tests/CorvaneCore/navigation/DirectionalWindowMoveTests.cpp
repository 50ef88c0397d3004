/*
 * Drives directional window moves through the shared cross-display world and checks the text each
 * attempt returns together with what it leaves behind. Every case builds its own world, bends one
 * condition, then calls move and reads the stacks, the lease store, the undo slot or the recorder
 * of same-Desktop requests. Draft starts in WorkArea 2 of Desktop 1, so a move right has to cross
 * to Desktop 2 on the other display, while a move left stays inside Desktop 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

TEST(DirectionalWindowMove, answersWithAMessageAndMovesNothingWhenNoWorkAreaCanTakeTheWindow) {
    {
        SCOPED_TRACE("a wall");
        CrossDisplayMoveWorld world;
        // Only the left Space remains current, so the right display contributes no WorkArea and
        // the edge of Desktop 1 acts as a wall.
        world.spaces->setSnapshot({.allSpaces = {world.space}, .currentSpaces = {world.space}, .selectedSpace = world.space});
        EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "No visible WorkArea right of Desktop 1, WorkArea 2.");
        EXPECT_FALSE(world.lastUndo.has_value());
        EXPECT_FALSE(world.moveLeases->lease(world.transition).has_value());
    }
    {
        SCOPED_TRACE("the other display's Desktop is unmanaged");
        CrossDisplayMoveWorld world;
        // The right Space is still current, so the answer names Desktop 2 instead of reporting
        // that nothing lies to the right.
        world.managementStore->setMode(DesktopManagementMode::unmanaged, *world.rightSpace.desktopManagementKey());
        EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "The visible Desktop 2 right is not currently available for management.");
        EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
    }
}

TEST(DirectionalWindowMove, refusesAWindowItCannotPlaceOnExactlyOneVisibleDesktop) {
    {
        SCOPED_TRACE("tracked by both visible Desktops");
        CrossDisplayMoveWorld world;
        world.manager->setEnrollmentServices({});
        // The editor also stays in Desktop 1's stack, so both visible Desktops now claim the same
        // tracking ID and neither can be picked as the source.
        world.rightProfile->runtimeWindowRegistry()->replaceStack({world.editor}, 0, {}, 2, world.rightProfile->nativeSpaceID());
        EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "error: Could not safely resolve the focused window in the tracked stack: Editor - Draft.");
    }
    {
        SCOPED_TRACE("on two Spaces: the active Desktop's source, which cannot cross displays");
        CrossDisplayMoveWorld world;
        // The selected WorkArea 1 holds a window, so the source is where the focused window is.
        world.stack(1, {world.open("Notes", "Errands", Rect(10, 40, 700, 850))});
        // Draft needs the focus while the selected WorkArea holds Notes; otherwise selection and
        // focus would agree and the case would not show which one decides the source.
        world.world().activateApplication(world.desktop.pid("Editor"));
        world.membership->scriptedSpaces[static_cast<std::int64_t>(world.windowNumbers.at("Draft"))] = {1, 2};
        EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "error: Could not safely resolve the focused window in the tracked stack: Editor - Draft.");
        EXPECT_TRUE(world.stackOf(*world.rightProfile, 1).empty());
    }
    {
        SCOPED_TRACE("two current Spaces on one display");
        CrossDisplayMoveWorld world;
        // The twin shares the display identifier of the first Space, so the display has no single
        // current Space and the move stops before it looks at any window.
        NativeSpaceInfo twin = nativeSpace(3, "SPACE-3", world.space.displayIdentifier);
        world.spaces->setSnapshot({.allSpaces = {world.space, twin}, .currentSpaces = {world.space, twin}, .selectedSpace = world.space});
        EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "error: SkyLight could not resolve the current native Space.");
    }
}

TEST(DirectionalWindowMove, withinTheDesktopTheFocusModelMovesTheWindowAndTheAnchorFollows) {
    CrossDisplayMoveWorld world;
    EXPECT_EQ(world.move(WorkAreaFocusDirection::left), "Assigned within the Desktop.");
    ASSERT_EQ(world.sameDesktop->requests.size(), 1u);
    EXPECT_EQ(world.sameDesktop->requests[0].workAreaID, 1);
    // A directional move names no window in advance, whereas a Stack Bar drop fills this field
    // with the dragged one.
    EXPECT_FALSE(world.sameDesktop->requests[0].expectedTrackingID.has_value());
    ASSERT_TRUE(world.anchor->anchor().has_value());
    EXPECT_EQ(world.anchor->anchor()->nativeSpaceID, world.space.key());
    EXPECT_FALSE(world.logicalFocus->focus().has_value());
}

TEST(DirectionalWindowMove, aFailedMoveLeavesItsLeaseUntilTheTransitionEnds) {
    CrossDisplayMoveWorld world;
    world.desktopTracking->beforeLeaseCheck = [&](int check) {
        // The first two checks pass untouched, so the move is already under way when Draft is
        // shifted 4 points off the frame of the target WorkArea.
        if (check != 3) return;
        Rect off = world.rightWorkAreaFrame(1);
        off.origin.x += 4;
        world.world().moveWindow(world.windowNumbers.at("Draft"), off);
    };
    EXPECT_EQ(world.move(WorkAreaFocusDirection::right),
              "error: The active native Space changed while windows were being observed; the observation was discarded.");
    // Failure does not remove the lease; that happens when the transition ends.
    EXPECT_TRUE(world.moveLeases->lease(world.transition).has_value());
}

}  // namespace
}  // namespace corvane::testing
