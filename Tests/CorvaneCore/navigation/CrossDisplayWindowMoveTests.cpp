/*
 * Moves a window from the left display to a WorkArea on the right one in a simulated world, and
 * checks that both Desktop models, the window's frame and the navigation state end in agreement.
 * The window "Draft" starts in WorkArea 2 of the left profile and is headed for WorkArea 1 of the
 * right one. A move writes the frame, confirms the Space and commits the models, with numbered
 * lease checks in between; hooks on those checks inject failures or clicks at a chosen point. The
 * outcome comes back as text, with failures prefixed "error: ", and is compared with stacks,
 * frames and update requests.
 */
#include <gtest/gtest.h>

#include <string>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/navigation/CrossDisplayMoveTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

TEST(CrossDisplayWindowMove, movesTheFocusedWindowOntoTheOtherDisplaysDesktopAsOneCommit) {
    CrossDisplayMoveWorld world;
    // Read before the move, because the later check is relative: whatever sequence the right
    // profile starts with, the move may add exactly one. Writing stack and focus in separate
    // commits would add more.
    const auto rightRevision = world.rightProfile->revision();
    EXPECT_EQ(world.move(WorkAreaFocusDirection::right), "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
    EXPECT_TRUE(world.stackOf(*world.profile, 2).empty());
    EXPECT_EQ(world.stackOf(*world.rightProfile, 1), std::vector<Uuid>{world.editor->trackingID()});
    EXPECT_EQ(world.rightProfile->activeLayer()->runtimeWindowRegistry()->focusedTrackingID(1), world.editor->trackingID());
    EXPECT_EQ(world.rightProfile->revision().sequence, rightRevision.sequence + 1);
    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.rightWorkAreaFrame(1), 3));
    ASSERT_TRUE(world.lastUndo.has_value());
    EXPECT_EQ(world.lastUndo->name, "Move Window");
    // The anchor must follow the window to the right display, so that the next directional step
    // starts from there. No logical focus remains, since that stands for a selected WorkArea
    // without a window, and this one now has one.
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

namespace corvane::testing {
namespace {

TEST(CrossDisplayWindowMove, aFailureAfterTheWritePutsWindowAndModelsBackWhileTheRollbackAuthorityHolds) {
    struct Case {
        const char* name;
        // Called before each Space-lease check, with its count (1 is the last before the write).
        std::function<void(CrossDisplayMoveWorld&, int check)> during;
        std::string error;
        // False turns the check off rather than asserting the opposite: a case with false here
        // says nothing about where the window ends.
        bool windowBack;
        bool modelsBack;
        std::size_t updates;
    };
    const Case cases[] = {
        {"closure work takes the Desktop before the write",
         [](CrossDisplayMoveWorld& w, int check) {
             if (check == 1) w.closure.setFocusOwner(w.profile->nativeSpaceID(), true);
         },
         "A newer focus transition superseded this operation.", true, true, 0},
        {"a newer transition before the write",
         [](CrossDisplayMoveWorld& w, int check) {
             if (check == 1) w.makeFocusTransitionCurrent(2);
         },
         "The active native Space changed while windows were being observed; the observation was discarded.", true, false, 1},
        {"the window ends 4 points off its target",
         [](CrossDisplayMoveWorld& w, int check) {
             // Check 2 comes right after the write, so the window is pushed off a frame the move
             // has already set. At check 1 the write would simply overwrite the shift.
             if (check != 2) return;
             Rect off = w.rightWorkAreaFrame(1);
             // One point past the tolerance: 4 exceeds the 3 points within which a frame counts as
             // reached, while the 2-point shift in a later test is accepted.
             off.origin.x += 4;
             w.world().moveWindow(w.windowNumbers.at("Draft"), off);
         },
         "The active native Space changed while windows were being observed; the observation was discarded.", true, true, 0},
        {"the window disappears",
         [](CrossDisplayMoveWorld& w, int check) {
             if (check == 2) w.world().closeWindow(w.windowNumbers.at("Draft"));
         },
         "The active native Space changed while windows were being observed; the observation was discarded.", false, false, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CrossDisplayMoveWorld world;
        const Rect start = world.frameOf("Draft");
        world.desktopTracking->beforeLeaseCheck = [&](int check) { testCase.during(world, check); };
        EXPECT_EQ(world.crossMove(), "error: " + testCase.error);
        if (testCase.windowBack) {
            EXPECT_EQ(world.frameOf("Draft"), start);
        }
        if (testCase.modelsBack) {
            EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
            EXPECT_TRUE(world.stackOf(*world.rightProfile, 1).empty());
        }
        EXPECT_EQ(world.updateRequests.size(), testCase.updates);
        EXPECT_TRUE(world.traces("workspace.window-move.cross-display-completed").empty());
    }
}

// A click on a window of the left display right after the move key: that
// window takes focus, and a newer focus transition begins for it, which
// removes the move's stored lease. Whatever point of the move it lands at,
// and however the world's threads interleave, both models end where the
// frame is, with no later repair needed to bring them together.
TEST(CrossDisplayWindowMove, aNewerTransitionAtAnyPointLeavesBothModelsWhereTheFrameIs) {
    struct Case {
        const char* name;
        // Lease check 1 comes right before the write, 2 right after it, 3
        // after the Space is confirmed, 4 in the commit.
        LayoutWorld::ClickDuringMove click;
        // Whether the editor ends in the right profile. Losing the transition before the write
        // stops the move; losing it afterwards lets the move finish, unless the commit itself is
        // declined.
        bool moved;
        std::string error;
        std::size_t updates;
    };
    const std::string superseded = "error: A newer focus transition superseded this operation.";
    // The first number of a click is the lease check at which it lands. False in second place
    // leaves the newer transition waiting, and true in third place declines the commit, as the
    // last two cases show.
    const Case cases[] = {
        {"before the frame is written", {1, true, false}, false, superseded, 1},
        {"right after the frame is written", {2, true, false}, true, "", 0},
        {"after the Space is confirmed", {3, true, false}, true, "", 0},
        {"inside the commit", {4, true, false}, true, "", 0},
        {"after the write, its transition still waiting", {2, false, false}, true, "", 0},
        {"after the write, with the commit declined", {3, true, true}, false, superseded, 0},
    };
    for (const Case& testCase : cases) {
        // Each seed can give the threads another order. 6 cases with 3 seeds make 18 runs, each in
        // a new world, and the expected outcome does not depend on the seed.
        for (const std::uint64_t seed : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::string(testCase.name) + ", seed " + std::to_string(seed));
            CrossDisplayMoveWorld world(seed);
            // A second window for the left display, placed in WorkArea 1 while the editor sits in
            // WorkArea 2, gives the click something to land on without touching the editor's
            // stack.
            const auto notes = world.open("Terminal", "Notes", Rect(10, 40, 700, 850));
            world.stack(1, {notes});
            world.world().focusWindow(world.windowNumbers.at("Draft"));
            const Rect start = world.frameOf("Draft");
            // The newer transition ends the move's stored lease.
            world.clickDuringMove(testCase.click, "Notes", world.transition, [&] { world.moveLeases->remove(world.transition); });
            const std::string outcome = world.crossMove();
            // The branch follows where the model really ended, not the expected result. If the two
            // differ, the line below reports it, and the rest still checks that stack, message and
            // frame agree with each other.
            const bool onRightDisplay = world.stackOf(*world.rightProfile, 1) == std::vector<Uuid>{world.editor->trackingID()};
            EXPECT_EQ(onRightDisplay, testCase.moved) << outcome;
            if (onRightDisplay) {
                EXPECT_EQ(outcome, "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
                EXPECT_TRUE(world.stackOf(*world.profile, 2).empty());
                EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.rightWorkAreaFrame(1), 3));
            } else {
                EXPECT_EQ(outcome, testCase.error);
                EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
                EXPECT_EQ(world.frameOf("Draft"), start);
            }
            EXPECT_EQ(world.stackOf(*world.profile, 1), std::vector<Uuid>{notes->trackingID()});
            EXPECT_EQ(world.updateRequests.size(), testCase.updates);
        }
    }
}

TEST(CrossDisplayWindowMove, aWindowWithinThreePointsOfItsTargetCountsAsMoved) {
    CrossDisplayMoveWorld world;
    world.desktopTracking->beforeLeaseCheck = [&](int check) {
        if (check != 2) return;
        Rect near = world.rightWorkAreaFrame(1);
        // 2 points of drift after the write stay below the limit of 3, so the move completes; the
        // 4-point drift in the failure table ends in a rollback.
        near.origin.y += 2;
        world.world().moveWindow(world.windowNumbers.at("Draft"), near);
    };
    EXPECT_EQ(world.crossMove(), "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
}

// Calls the assign step directly with a hand-built request, so that each broken precondition is
// met by the move itself. The refusal has to come before the write, which is why the frame is
// unchanged and no update request is left.
TEST(CrossDisplayWindowMove, refusesBeforeAnythingChangesWhenTheWindowCannotBeProvenOnItsSourceSpace) {
    struct Case {
        const char* name;
        std::function<void(CrossDisplayMoveWorld&)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"reported on two Spaces",
         [](CrossDisplayMoveWorld& w) { w.membership->scriptedSpaces[static_cast<std::int64_t>(w.windowNumbers.at("Draft"))] = {1, 2}; },
         "Could not safely resolve the focused window in the tracked stack: Editor - Draft."},
        {"the Space service answers nothing", [](CrossDisplayMoveWorld& w) { w.membership->silent = true; },
         "Could not safely resolve the focused window in the tracked stack: Editor - Draft."},
        {"the target WorkArea reaches beyond its display",
         [](CrossDisplayMoveWorld& w) {
             auto geometry = *w.geometry->geometry(w.rightDisplay);
             // Narrowing the right display to 100 points leaves the target WorkArea's frame
             // sticking out past the display's edge.
             geometry.accessibilityFrame.size.width = 100;
             w.geometry->overrides[w.rightDisplay] = geometry;
         },
         "The active native Space changed while windows were being observed; the observation was discarded."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CrossDisplayMoveWorld world;
        const Rect start = world.frameOf("Draft");
        // The lease is taken while the world is still intact, before the case breaks it; without
        // one the refusal could have another cause than the one under test.
        ASSERT_TRUE(world.takeLease());
        testCase.arrange(world);
        EXPECT_EQ(world.run([&](const ExplicitWorkspaceOperationCapability& capability) {
                      return world.navigation
                          ->assignFocusedWindowAcrossVisibleSpaces({.observedWindow = world.editor,
                                                                    .resolvedWindow = world.editor,
                                                                    .sourceSpace = world.space,
                                                                    .sourceProfile = world.profile,
                                                                    .sourceWorkArea = world.workArea(2),
                                                                    .targetSpace = world.rightSpace,
                                                                    .targetProfile = world.rightProfile,
                                                                    .targetWorkArea = world.rightProfile->workAreas().at(1)},
                                                                   *world.editor->nativeWindowIdentity(), world.transition, capability)
                          .message;
                  }),
                  "error: " + testCase.error);
        EXPECT_EQ(world.frameOf("Draft"), start);
        EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
        EXPECT_TRUE(world.updateRequests.empty());
    }
}

TEST(CrossDisplayWindowMove, anIneligibleWindowIsIgnoredWithoutAnUndo) {
    CrossDisplayMoveWorld world;
    world.exclusions->setBundleIdentifiers({"com.example.editor"});
    // Compares the first 24 characters, the length of "Ignored Editor - Draft: ", and leaves the
    // text that follows open.
    EXPECT_EQ(world.crossMove().substr(0, 24), "Ignored Editor - Draft: ");
    EXPECT_FALSE(world.lastUndo.has_value());
    EXPECT_EQ(world.stackOf(*world.profile, 2), std::vector<Uuid>{world.editor->trackingID()});
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The editor keeps a width larger than the target WorkArea's: the frame
// mover fits it, centred on the target, and the move accepts the fitted frame.
TEST(CrossDisplayWindowMove, aWindowHeldByItsOwnMinimumSizeCountsAsMovedAtItsFittedFrame) {
    CrossDisplayMoveWorld world;
    const Rect target = world.rightWorkAreaFrame(1);
    // Only the width exceeds the target, by 100 points; the minimum height equals the target's, so
    // the frame mover has one dimension to reconcile.
    world.world().configureWindow(world.windowNumbers.at("Draft"),
                                  [&](SimWindow& window) { window.minimumSize = Size{target.width() + 100, target.height()}; });
    EXPECT_EQ(world.crossMove(), "Assigned Editor - Draft to Desktop 2, WorkArea 1.");
    // A difference of 100 points is far beyond the tolerance of 3, so accepting the move has to
    // rest on the fitted frame and not on closeness to the target.
    EXPECT_FALSE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), target, 3)) << "the window kept its own width";
    EXPECT_EQ(world.frameOf("Draft").width(), target.width() + 100);
    EXPECT_EQ(world.stackOf(*world.rightProfile, 1), std::vector<Uuid>{world.editor->trackingID()});
    EXPECT_TRUE(world.stackOf(*world.profile, 2).empty());
}

}  // namespace
}  // namespace corvane::testing
