// Moving the focused window into another WorkArea of its own Desktop: the
// refusals that change nothing, the move with its undo, and what a failure
// after the checks puts back.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneCore/focus/LayoutManagerFocusedWindowAssignment.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 in halves; "Editor - Draft" sits in the left half and has focus.
struct AssignmentWorld : LayoutWorld {
    // The steps build on one another: the halves must exist before the window is stacked, and the
    // window must be open before its application can be activated. The update handler goes in
    // last, so requests made synchronously by the set-up itself do not end up in updateRequests.
    AssignmentWorld() {
        // The undo record's lease needs the Desktop among all Spaces.
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        layout(halves());
        profile->setInitialized(true);
        editor = open("Editor", "Draft", Rect(40, 40, 600, 800));
        stack(1, {editor});
        // Gives the window system focus as well as its place in the stack. The move looks up the
        // focused window itself, so stacking alone would leave it nothing to act on.
        world().activateApplication(desktop.pid("Editor"));
        // assign() hands this transition to the move as its authority. When a newer one takes over
        // before the frame is written, the move ends with the "superseded" error instead.
        transition = makeFocusTransitionCurrent(1);
        modelRuntime->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
    }

    // Inside an explicit operation on the model queue, as the directional
    // move runs it; an error becomes its text after "error: ".
    std::string assign(std::int64_t workAreaID, std::optional<Uuid> expectedTrackingID = std::nullopt) {
        // Filled from inside two nested closures and read after both have returned. Should they
        // not run, it stays empty, which matches no outcome the tests expect.
        std::string outcome;
        explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // Blocks until the model queue has run the move, so the references captured here stay
            // valid and the tests can look at the model as soon as assign() returns.
            outcome = modelRuntime->queue()->syncResult([&] {
                try {
                    auto result = assignment.assignFocusedWindow(workAreaID, profile, transition, capability, expectedTrackingID);
                    // Reached when the move did not throw, so after an error the member keeps its
                    // initial empty value. An ignored window also gets here, but its result
                    // carries no undo.
                    undo = std::move(result.undo);
                    return result.message;
                } catch (const std::exception& error) {
                    return std::string("error: ") + error.what();
                }
            });
        });
        return outcome;
    }
    // Keeps the order of the stack, so a comparison with a list of ids checks the order of the
    // windows as well as which ones are there.
    std::vector<Uuid> stackOf(std::int64_t workAreaID) const {
        std::vector<Uuid> ids;
        for (const auto& window : workArea(workAreaID)->windows()) ids.push_back(window->trackingID());
        return ids;
    }
    // The frame the applier itself would give a window in this WorkArea, so the expected position
    // follows the layout and no test has to spell out coordinates.
    Rect workAreaFrame(std::int64_t id) const { return applier().accessibilityFrameForWorkArea(*workArea(id), displayIdentifier); }

    // Takes the manager of the base world, which is complete by the time the members of this
    // struct are initialized.
    LayoutManagerFocusedWindowAssignment assignment{manager};
    std::shared_ptr<ManagedWindow> editor;
    FocusTransitionID transition{};
    std::optional<ExplicitUndoOperation> undo;
    std::vector<WorkspaceEventKind> updateRequests;
};

TEST(FocusedWindowAssignment, movesTheFocusedWindowIntoTheOtherHalfWithItsUndo) {
    AssignmentWorld world;
    // Taken before the move, so that a sequence one higher afterwards shows the move as a single
    // commit and not as separate ones for stack, focus and selection.
    const auto revision = world.profile->revision();
    EXPECT_EQ(world.assign(2), "Assigned Editor - Draft to Desktop " + std::to_string(world.profile->id()) + ", WorkArea 2.");
    EXPECT_TRUE(world.stackOf(1).empty());
    EXPECT_EQ(world.stackOf(2), std::vector<Uuid>{world.editor->trackingID()});
    // The model holds the result in three places: the stacks, the focused window remembered for
    // WorkArea 2, and the selected WorkArea. A move that updated the stacks alone would leave
    // later focus commands working on the left half.
    EXPECT_EQ(world.profile->activeLayer()->runtimeWindowRegistry()->focusedTrackingID(2), world.editor->trackingID());
    EXPECT_EQ(world.profile->activeLayer()->selectedWorkAreaID(), 2);
    EXPECT_EQ(world.profile->revision().sequence, revision.sequence + 1);
    // A written frame is compared with a tolerance of 3, while the refusal tests compare exactly,
    // because there the window must not have been touched at all.
    EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.workAreaFrame(2), 3));
    ASSERT_TRUE(world.undo.has_value());
    EXPECT_EQ(world.undo->name, "Move Window");
    EXPECT_TRUE(world.updateRequests.empty());
}

TEST(FocusedWindowAssignment, refusalsBeforeTheMoveChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(AssignmentWorld&)> arrange;
        std::int64_t workAreaID;
        // When true, the call names tracking ID 99 as the window it expects. The focused window is
        // the editor, which has another ID, so the move has to refuse rather than take whatever
        // has focus.
        bool expectsOtherWindow;
        std::string outcome;
    };
    // In the first row both things are wrong: 9 is not one of the two halves, and hiding the
    // application takes the focused window away. The error names the work area, which pins the
    // order of the two checks. The second row arranges nothing and fails on the expected ID alone.
    const Case cases[] = {
        // The destination is checked before the focused window is read.
        {"an unknown destination without any focused window",
         [](AssignmentWorld& w) { w.world().setApplicationHidden(w.desktop.pid("Editor"), true); }, 9, false, "error: Unknown work area: 9."},
        {"a dragged window that lost focus", [](AssignmentWorld&) {}, 2, true,
         "error: Could not safely resolve the focused window in the tracked stack: dragged HUD window is no longer focused."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssignmentWorld world;
        // Read before the row's arrangement, so a frame changed by either the arrangement or the
        // refused move would show up in the comparison below.
        const Rect start = world.frameOf("Draft");
        testCase.arrange(world);
        EXPECT_EQ(world.assign(testCase.workAreaID, testCase.expectsOtherWindow ? std::optional(trackingIDNumber(99)) : std::nullopt), testCase.outcome);
        EXPECT_FALSE(world.undo.has_value());
        EXPECT_EQ(world.frameOf("Draft"), start);
        EXPECT_EQ(world.stackOf(1), std::vector<Uuid>{world.editor->trackingID()});
        EXPECT_EQ(world.profile->activeLayer()->selectedWorkAreaID(), 1);
    }
}

TEST(FocusedWindowAssignment, anIneligibleWindowIsIgnoredWithoutAnUndo) {
    AssignmentWorld world;
    // The exclusion comes after the window was opened and stacked, so the window is tracked in the
    // left half and is still turned down at the time of the move.
    world.exclusions->setBundleIdentifiers({"com.example.editor"});
    const std::string outcome = world.assign(2);
    // An ineligible window gives a normal message, not an exception, so the text lacks the "error:
    // " prefix. The reason between prefix and full stop is left open here.
    EXPECT_TRUE(outcome.starts_with("Ignored Editor - Draft: ")) << outcome;
    EXPECT_TRUE(outcome.ends_with(".")) << outcome;
    EXPECT_FALSE(world.undo.has_value());
    EXPECT_EQ(world.stackOf(1), std::vector<Uuid>{world.editor->trackingID()});
}

TEST(FocusedWindowAssignment, aFailureAfterTheChecksPutsTheModelBack) {
    struct Case {
        const char* name;
        // Called before each Space-lease check, with its count (2 is the
        // last before the write, 3 the first after it).
        std::function<void(AssignmentWorld&, int check)> during;
        // Empty means that any text after "error: " will do, as for the failed write. Otherwise
        // the whole outcome must match.
        std::string error;
        bool frameBack;
        std::size_t updates;
    };
    // In the first row the size write reports failure although the window does change, so finding
    // the old frame afterwards means that it was put back. In the second row the Desktop is taken
    // before anything is written, and the old frame shows that the write never left a trace.
    const Case cases[] = {
        {"the write fails after moving the window",
         [](AssignmentWorld& w, int check) {
             // Armed at check 2 and not earlier, so the checks that open the move still see a
             // healthy window and the failure falls on the write itself.
             if (check == 2) {
                 w.world().injectWindowFault(w.windowNumbers.at("Draft"),
                                             SimAXFault{.call = AXCall::write, .name = "AXSize", .stillPerforms = true, .remainingUses = -1});
             }
         },
         "", true, 0},
        {"closure work takes the Desktop before the write",
         [](AssignmentWorld& w, int check) {
             // A Desktop owned by closure work is reported with the same error as a newer focus
             // transition, so a caller cannot tell the two apart by the text.
             if (check == 2) w.closure.setFocusOwner(w.profile->nativeSpaceID(), true);
         },
         "error: A newer focus transition superseded this operation.", true, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssignmentWorld world;
        const Rect start = world.frameOf("Draft");
        const auto revision = world.profile->revision();
        // Installed after the world is built, so checks are counted towards the row from here on.
        // The closure refers to the row and the world, and both outlive the call to assign().
        world.desktopTracking->beforeLeaseCheck = [&](int check) { testCase.during(world, check); };
        const std::string outcome = world.assign(2);
        if (testCase.error.empty()) {
            EXPECT_TRUE(outcome.starts_with("error: ")) << outcome;
        } else {
            EXPECT_EQ(outcome, testCase.error);
        }
        EXPECT_EQ(world.stackOf(1), std::vector<Uuid>{world.editor->trackingID()});
        EXPECT_TRUE(world.stackOf(2).empty());
        EXPECT_EQ(world.profile->activeLayer()->selectedWorkAreaID(), 1);
        // Compares the whole revision, not just its sequence. A failed move must not look like a
        // change to anyone who compares revisions, so restoring the stacks under a new revision
        // would not be enough.
        EXPECT_EQ(world.profile->revision(), revision);
        if (testCase.frameBack) {
            EXPECT_EQ(world.frameOf("Draft"), start);
        } else {
            EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.workAreaFrame(2), 3));
        }
        EXPECT_EQ(world.updateRequests.size(), testCase.updates);
    }
}

// A click on the other window of the left half, as the user makes it right
// after the move key: that window takes focus, and a newer focus transition
// begins for it. Whatever point of the move it lands at, the model ends
// where the frames are, with no later repair needed to bring them together.
TEST(FocusedWindowAssignment, aNewerTransitionAtAnyPointLeavesTheModelWhereTheFramesAre) {
    struct Case {
        const char* name;
        // Lease check 1 opens the move, 2 comes right before the write, 3
        // right after it, 4 in the commit.
        LayoutWorld::ClickDuringMove click;
        // The frame write is the dividing line: a click at check 1 or 2 stops the move, one at
        // check 3 or 4 lets it stand. The exception is a declined commit, where the move is taken
        // back even though the frame was already written.
        bool moved;
    };
    // The three values of a click are the lease check it lands at, whether its transition begins
    // at once, and whether the commit is declined. So {3, true, false} keeps the move, and {3,
    // true, true} at the same point undoes it.
    const Case cases[] = {
        {"before the move begins", {1, true, false}, false},
        {"before the frame is written", {2, true, false}, false},
        {"right after the frame is written", {3, true, false}, true},
        {"inside the commit", {4, true, false}, true},
        {"after the write, its transition still waiting", {3, false, false}, true},
        {"after the write, with the commit declined", {3, true, true}, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssignmentWorld world;
        const auto notes = world.open("Terminal", "Notes", Rect(60, 60, 600, 800));
        world.stack(1, {world.editor, notes});
        // Notes was opened after Draft, so Draft is given focus again. The move acts on the
        // focused window and would otherwise depend on what opening a window does to focus.
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        const Rect start = world.frameOf("Draft");
        world.clickDuringMove(testCase.click, "Notes", world.transition);
        const std::string outcome = world.assign(2);
        // Taken from the model and then used to choose which frame to expect, so each branch
        // checks that model and frame agree, even in a row whose expected result was missed.
        const bool inRightHalf = world.stackOf(2) == std::vector<Uuid>{world.editor->trackingID()};
        EXPECT_EQ(inRightHalf, testCase.moved) << outcome;
        if (inRightHalf) {
            EXPECT_TRUE(outcome.starts_with("Assigned Editor - Draft")) << outcome;
            EXPECT_EQ(world.stackOf(1), std::vector<Uuid>{notes->trackingID()});
            EXPECT_TRUE(LayoutManager::approximatelySameFrame(world.frameOf("Draft"), world.workAreaFrame(2), 3));
        } else {
            EXPECT_EQ(outcome, "error: A newer focus transition superseded this operation.");
            // The order counts here: the editor must return to its old place before Notes, not
            // merely to the same WorkArea.
            EXPECT_EQ(world.stackOf(1), (std::vector<Uuid>{world.editor->trackingID(), notes->trackingID()}));
            EXPECT_EQ(world.frameOf("Draft"), start);
        }
        EXPECT_TRUE(world.updateRequests.empty());
    }
}

}  // namespace
}  // namespace corvane::testing
