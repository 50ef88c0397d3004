#include <gtest/gtest.h>

#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ObservedFocusTestWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {
namespace {

using testing::ObservedWorld;

// When the user clicks, against the report of the window manager's
// activation of Editor's Draft.
enum class Click { none, beforeTheReport, seenAfterTheReport, onTheActivatedWindow, beforeTheSwitch };

void switchDesktop(ObservedWorld& world) {
    auto& transitions = world.model->modelFocusTransitions();
    transitions.finishFocusTransition(transitions.beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id);
}

void clickOn(ObservedWorld& world, const std::string& title) {
    for (const auto& row : DebugWindows::snapshots(*world.platform.windowServer)) {
        if (row.windowID != static_cast<std::int64_t>(world.windowNumbers.at(title))) continue;
        const Rect bounds = row.bounds.rect();
        const Point centre{bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2};
        ASSERT_TRUE(world.model->mouseFocusIntent().noteMouseFocusIntentEvidence(
            {.eventType = 1, .buttonNumber = 0, .location = centre, .eventTimestampUptime = world.now(), .callbackReceivedAtUptime = world.now()}));
        return;
    }
    FAIL() << "no row for " << title;
}

// The user switched Desktops and clicked Mail's Inbox there; the window
// manager then gave the keyboard to its own pick, Editor's Draft, and that
// is reported. Right after the switch the click wins: Mail gets the
// activation back, also when the input taps report the click only after the
// activation; without a click, long after the switch, for a click on Draft
// itself or one from before the switch, the activation is followed, and so
// it is when a key (Alt+Tab) followed the click: the user's latest input.
TEST(ObservedFocusAfterDesktopSwitch, TheWindowManagersActivationOverAClickSinceTheSwitchGoesBackToTheClickedWindow) {
    struct Case {
        const char* name;
        Click click;
        double reportedAfterTheSwitch;
        bool givenBack;
        bool keyAfterTheClick = false;
    };
    const Case cases[] = {
        {"a click noted before the report", Click::beforeTheReport, 0.05, true},
        {"a click the taps report after the activation", Click::seenAfterTheReport, 0.05, true},
        {"no click", Click::none, 0.05, false},
        {"long after the switch", Click::beforeTheReport, 3.0, false},
        {"the click on the activated window", Click::onTheActivatedWindow, 0.05, false},
        {"a click before the switch", Click::beforeTheSwitch, 0.05, false},
        {"a key after the click", Click::beforeTheReport, 0.05, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedWorld world;
        if (c.click == Click::beforeTheSwitch) {
            clickOn(world, "Inbox");
            world.runtime.advance(1.0);
        }
        switchDesktop(world);
        world.runtime.advance(c.reportedAfterTheSwitch - 0.01);
        if (c.click == Click::beforeTheReport) clickOn(world, "Inbox");
        if (c.click == Click::onTheActivatedWindow) clickOn(world, "Draft");
        world.runtime.advance(0.005);
        if (c.keyAfterTheClick) world.model->mouseFocusIntent().mouseFocusIntentEvidence().noteKeyPress(world.now());
        world.runtime.advance(0.005);

        const bool followed = world.report(world.hintFor(world.draftIdentity()));
        if (c.click == Click::seenAfterTheReport) clickOn(world, "Inbox");
        world.inputSeen();
        world.runtime.advance(0.01);

        EXPECT_EQ(world.world().frontmostPID(), world.desktop.pid(c.givenBack ? "Mail" : "Editor"));
        EXPECT_EQ(world.traces("workspace.focused-window-change.yielded-to-user-click").size(), c.givenBack ? 1u : 0u);
        // A click known at the report keeps Draft out of the model; Inbox's
        // own report follows the activation given back.
        const bool clickKnownAtTheReport = c.givenBack && c.click == Click::beforeTheReport;
        EXPECT_EQ(followed, !clickKnownAtTheReport);
        EXPECT_EQ(world.focusedInModel(world.draft), !clickKnownAtTheReport);
    }
}

}  // namespace
}  // namespace corvane
