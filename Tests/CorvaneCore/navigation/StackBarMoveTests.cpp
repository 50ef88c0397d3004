/*
 * Covers dragging a window chip from the Stack Bar onto another WorkArea, from the offered drop
 * targets to the finished or refused move. A request carries the window's identity and the source
 * and destination frames as they were when the drag was made, and the move compares them with the
 * present state before it transfers anything. Drops on the other display run the cross-display
 * move, and drops inside the Desktop are handed to the focus model. The tests start from a request
 * that matches the world and alter only the fields under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane::testing {
namespace {

// Extends the cross-display world with a valid drop request for Draft and a way to carry it out,
// so a test only has to spoil what it examines.
struct StackBarMoveWorld : CrossDisplayMoveWorld {
    // Uses the same conversion the drop targets are compared with, so frames built here match
    // exactly; the WorkArea id must exist in the given Desktop.
    Rect appKitFrame(const DesktopProfile& desktop, const NativeSpaceInfo& on, std::int64_t id) const {
        return applier().appKitFrameForWorkArea(*desktop.workAreas().at(id), on.displayIdentifier);
    }
    // Both frames are computed from the current layout at the time of the call, so a request built
    // before a layout change would carry old frames. The destination id refers to the right
    // Desktop, not to the one the window comes from.
    StackHUDMoveRequest dropOnRight(std::int64_t destination = 1) const {
        return {.item = {.trackingID = editor->trackingID(), .pid = editor->pid(), .bundleIdentifier = "com.example.editor", .appName = "Editor",
                         .title = "Draft", .isActive = true},
                .sourceWorkAreaID = 2,
                .sourceFrame = appKitFrame(*profile, space, 2),
                .destinationWorkAreaID = destination,
                .destinationFrame = appKitFrame(*rightProfile, rightSpace, destination)};
    }
    std::string drop(const StackHUDMoveRequest& request) {
        return run([&](const ExplicitWorkspaceOperationCapability& capability) {
            auto result = navigation->moveStackHUDItemAcrossVisibleWorkAreas(request, transition, capability);
            // The undo is kept aside in the world because only the message is returned to the
            // test.
            lastUndo = std::move(result.undo);
            return result.message;
        });
    }
};

TEST(StackBarDropTargets, listEveryWorkAreaOfEveryVisibleManagedDesktopInDesktopOrder) {
    StackBarMoveWorld world;
    const auto targets = world.navigation->stackHUDDropTargets();
    // Two visible Desktops with two WorkAreas each give four targets: indexes 0 and 1 belong to
    // Desktop 1, 2 and 3 to Desktop 2.
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0].id, 1);
    EXPECT_EQ(targets[1].id, 2);
    EXPECT_EQ(targets[1].frame, world.appKitFrame(*world.profile, world.space, 2));
    EXPECT_TRUE(targets[1].hasPresentableWindows);
    EXPECT_FALSE(targets[1].isModelEmpty);
    EXPECT_TRUE(targets[0].isModelEmpty);
    EXPECT_EQ(targets[2].frame, world.appKitFrame(*world.rightProfile, world.rightSpace, 1));
    EXPECT_EQ(targets[3].displayNumber, std::optional<std::int64_t>(2));

    NativeSpaceInfo fullScreen = world.rightSpace;
    // The right Space stays in the current list and loses only its Desktop number, so its two
    // targets vanish for that reason and 4 becomes 2.
    fullScreen.desktopIndex = 0;
    world.spaces->setSnapshot({.allSpaces = {world.space}, .currentSpaces = {world.space, fullScreen}, .selectedSpace = world.space});
    EXPECT_EQ(world.navigation->stackHUDDropTargets().size(), 2u) << "a Space without a Desktop number offers nothing";
    world.managementState->setPaused(true);
    EXPECT_TRUE(world.navigation->stackHUDDropTargets().empty());
}

TEST(StackBarMove, movesTheDroppedWindowOntoTheOtherDisplayWithoutAFocusStepWhenItHasFocus) {
    StackBarMoveWorld world;
    EXPECT_EQ(world.drop(world.dropOnRight()), "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
    // Draft already has the focus, so the move goes ahead without first cycling focus to the
    // dragged window.
    EXPECT_TRUE(world.executor->cycledTargets.empty());
    EXPECT_EQ(world.stackOf(*world.rightProfile, 1), std::vector<Uuid>{world.editor->trackingID()});
    EXPECT_TRUE(world.moveLeases->lease(world.transition).has_value());
}

TEST(StackBarMove, refusesADropThatNoLongerMatchesWhatTheStackBarSaw) {
    struct Case {
        const char* name;
        // Takes the world because the frames and identity in a request have to come from the very
        // world it is dropped in.
        std::function<StackHUDMoveRequest(StackBarMoveWorld&)> request;
        std::string error;
    };
    const Case cases[] = {
        {"dropped on its own WorkArea",
         [](StackBarMoveWorld& w) {
             auto request = w.dropOnRight();
             request.destinationWorkAreaID = 2;
             // WorkArea id 2 exists on both Desktops, so the source frame is copied as well to
             // make the destination the window's own WorkArea.
             request.destinationFrame = request.sourceFrame;
             return request;
         },
         "HUD drag destination or window changed"},
        {"the source frame changed during the drag",
         [](StackBarMoveWorld& w) {
             auto request = w.dropOnRight();
             // A shift of a single point is enough to refuse the drop.
             request.sourceFrame.origin.x += 1;
             return request;
         },
         "HUD drag destination or window changed"},
        {"the chip's window belongs to another process now",
         [](StackBarMoveWorld& w) {
             auto request = w.dropOnRight();
             // The tracking ID still matches a tracked window, which shows that the process id is
             // compared too.
             request.item.pid += 1;
             return request;
         },
         "HUD drag destination or window changed"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StackBarMoveWorld world;
        EXPECT_EQ(world.drop(testCase.request(world)), "error: Could not safely resolve the focused window in the tracked stack: " + testCase.error + ".");
        EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
    }
}

TEST(StackBarMove, aDraggedWindowThatIsNotTheOneTheMoveResolvesStaysWhereItIs) {
    StackBarMoveWorld world;
    const auto notes = world.open("Notes", "Errands", Rect(730, 40, 700, 850));
    world.stack(2, {world.editor, notes});
    world.world().activateApplication(world.desktop.pid("Editor"));
    // The focus step reports the dragged window focused, but the system's focus stays on Draft.
    world.executor->onCycle = [&](const Uuid&) { return notes; };
    auto request = world.dropOnRight();
    // Tracking ID and process id both change to Notes; altering just one would be refused by the
    // earlier identity comparison and never reach the focus step.
    request.item.trackingID = notes->trackingID();
    request.item.pid = notes->pid();
    EXPECT_EQ(world.drop(request), "error: Could not safely resolve the focused window in the tracked stack: dragged HUD window changed before transfer.");
    // One focus attempt for Notes was made, so the refusal came after the focus step and before
    // the transfer.
    EXPECT_EQ(world.executor->cycledTargets, std::vector<Uuid>{notes->trackingID()});
    EXPECT_TRUE(world.stackOf(*world.rightProfile, 1).empty());
}

TEST(StackBarMove, aDropWithinTheDesktopGoesToTheFocusModelWithTheDraggedWindowExpected) {
    StackBarMoveWorld world;
    auto request = world.dropOnRight();
    request.destinationWorkAreaID = 1;
    // Id and frame must change together, because the frame tells WorkArea 1 of this Desktop from
    // WorkArea 1 on the other display.
    request.destinationFrame = world.appKitFrame(*world.profile, world.space, 1);
    EXPECT_EQ(world.drop(request), "Assigned within the Desktop.");
    ASSERT_EQ(world.sameDesktop->requests.size(), 1u);
    EXPECT_EQ(world.sameDesktop->requests[0].expectedTrackingID, world.editor->trackingID());
}

}  // namespace
}  // namespace corvane::testing
