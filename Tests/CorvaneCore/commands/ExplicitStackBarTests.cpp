/*
 * Drives clicks and drops on stack bar chips through the model and watches recording fakes for
 * what got through. Chips are built from the world's live windows, so a test can pass one on as it
 * is or alter it first. A returned message and a thrown error both come back from the select
 * helper as text, which lets one expected string describe success or refusal.
 */
#include <gtest/gtest.h>

#include "ExplicitModelWorld.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// The stack bar's operations run through the gate the layout manager holds.
struct StackBarWorld : ExplicitModelWorld {
    StackHUDItem chipOf(const std::shared_ptr<ManagedWindow>& window) const {
        return StackHUDItem{.trackingID = window->trackingID(),
                            .pid = window->pid(),
                            .bundleIdentifier = window->bundleIdentifier(),
                            .appName = window->appName(),
                            .title = window->title(),
                            .isActive = false};
    }
    std::string select(const StackHUDItem& item, std::int64_t workAreaID, std::optional<std::string> key = std::nullopt) {
        try {
            return model->selectStackHUDItem(item, workAreaID, key);
        } catch (const std::exception& error) {
            return error.what();
        }
    }
};

TEST(ExplicitStackBar, AClickFocusesTheChipsOwnWindowOnly) {
    const std::string gone = "Could not safely resolve the focused window in the tracked stack: selected HUD window is no longer available.";
    const struct Case {
        const char* name;
        // A function, because a chip needs a window of the world that the loop below builds afresh
        // for each case.
        std::function<StackHUDItem(StackBarWorld&)> chip;
        std::int64_t workAreaID;
        // The last row differs from the first only in this key, yet it must be refused with the
        // Desktop message: a matching chip and WorkArea are not enough.
        std::optional<std::string> key;
        std::string expected;
    } cases[] = {
        {"the chip's window", [](StackBarWorld& w) { return w.chipOf(w.inbox); }, 1, std::nullopt, "Focused."},
        {"the window moved to the other WorkArea", [](StackBarWorld& w) { return w.chipOf(w.inbox); }, 2, std::nullopt, gone},
        {"a relaunched process under the same tracking id",
         [](StackBarWorld& w) {
             StackHUDItem chip = w.chipOf(w.inbox);
             // Only the pid changes. The tracking id still matches the live window, so the refusal
             // shows that the id alone does not select it.
             chip.pid += 1000;
             return chip;
         },
         1, std::nullopt, gone},
        {"a Desktop the user has left", [](StackBarWorld& w) { return w.chipOf(w.inbox); }, 1, std::string("display:any|space-uuid:SPACE-2"),
         "The active Desktop changed while the command palette was open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackBarWorld world;
        EXPECT_EQ(world.select(c.chip(world), c.workAreaID, c.key), c.expected);
        // A refusal has to come before the focus executor is reached, so the refused rows expect
        // zero calls, not a failed one.
        EXPECT_EQ(world.focusExecutor->calls.size(), c.expected == "Focused." ? 1u : 0u);
        EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "the transition is finished either way";
    }
}

TEST(ExplicitStackBar, ADropWithoutAnUndoRecordLeavesNothingToUndo) {
    StackBarWorld world;
    // The slot is filled first. Otherwise the last check would pass on a slot that had been empty
    // all along.
    world.explicitController->storedUndo = testing::namedUndo("Earlier");
    const StackHUDMoveRequest request{world.chipOf(world.inbox), 1, Rect{}, 2, Rect{}};
    EXPECT_EQ(world.model->moveStackHUDItem(request), "Moved.");
    EXPECT_EQ(world.navigation->calls, (std::vector<std::string>{"drop 2"}));
    EXPECT_EQ(world.undo(), "There is no window operation to undo.");
}

}  // namespace
}  // namespace corvane
