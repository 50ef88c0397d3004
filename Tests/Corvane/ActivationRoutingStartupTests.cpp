// Activation routing in the running program: an application activated on
// the visible Desktop waits out the grace for a Space change it may cause
// before focus follows it, and a Space change shortly after an activation
// on the Desktop left behind carries that activation to the new Desktop.

#include "StartupHarness.hpp"

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Runs the whole program against one display with two Desktops and checks activation routing by
// the traces and messages the run leaves behind. Each test builds this fixture, schedules world
// events and probes at fixed times with at, sets a quit time and only then calls run. The
// scheduled steps write into locals of the test, which is why these are declared before the steps
// and judged after run returns.
struct ActivationRoutingRun {
    StartupHarness app;
    DisplayID display{};
    SpaceID first{}, second{};
    ProcessID editor{}, mail{};

    // Editor's and Mail's windows share the first Desktop; the second is empty.
    ActivationRoutingRun() {
        display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        first = app.world()->addSpace(display, {.uuid = "ROUTING-DESKTOP-1"});
        second = app.world()->addSpace(display, {.uuid = "ROUTING-DESKTOP-2"});
        editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
        app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
        // Mail is launched last and as the active application, so a later activation of Editor is
        // a real change of the application in front, and a new Mail window belongs to the
        // application already there.
        mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(700, 100, 600, 500)});
    }
};

TEST(ActivationRoutingStartup, AnUnownedActivationWaitsOutThePossibleSpaceChangeBeforeFocusFollowsIt) {
    ActivationRoutingRun run;
    std::size_t awaitingBefore = 0, awaitingAfter = 0, handoffsDuringGrace = 0, handoffsAfterGrace = 0;
    // The count is taken before the activation, so waits traced earlier in the run don't enter
    // into the result.
    run.app.at(3.0, [&] {
        awaitingBefore = run.app.traces("external-activation.awaiting-possible-space-change").size();
        run.app.world()->activateApplication(run.editor);
    });
    // The activation at 3.0 s with a grace of 0.45 s ends at 3.45 s: this probe at 3.3 s falls
    // inside it and the one at 3.6 s after it. The wait must have been traced by now, while the
    // handoff may only be added between the two probes.
    run.app.at(3.3, [&] {
        awaitingAfter = run.app.traces("external-activation.awaiting-possible-space-change").size();
        handoffsDuringGrace = run.app.traces("external-activation.handoff").size();
    });
    run.app.at(3.6, [&] { handoffsAfterGrace = run.app.traces("external-activation.handoff").size(); });
    run.app.quitAt(4);

    run.app.run();

    EXPECT_EQ(awaitingAfter, awaitingBefore + 1) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(handoffsAfterGrace, handoffsDuringGrace + 1) << "handed off once the 0.45 s grace ended";
}

TEST(ActivationRoutingStartup, ASpaceChangeRightAfterAnActivationIsRoutedWithIt) {
    ActivationRoutingRun run;
    std::optional<ExternalActivationIntent> pending;
    run.app.at(3.0, [&] { run.app.world()->activateApplication(run.editor); });
    // 0.1 s after the activation its grace still runs. The pending intent is copied before the
    // Space is shown, because the change itself may use it up.
    run.app.at(3.1, [&] {
        pending = run.app.session()->components().focusEventRouter->sharedRouteState().preSpaceActivationIntent;
        run.app.world()->showSpace(run.second);
    });
    run.app.quitAt(4);

    run.app.run();

    ASSERT_TRUE(pending) << "the activation waited for a possible Space change";
    // No earlier count is subtracted here: one claim is expected in the entire run, start-up
    // included.
    EXPECT_EQ(run.app.traces("external-activation.claim.registered").size(), 1u) << ::testing::PrintToString(run.app.allMessages());
}

TEST(ActivationRoutingStartup, ANewWindowOfTheFocusedApplicationInFrontIsObservedAsItsOwnLaunch) {
    ActivationRoutingRun run;
    WindowNumber created = 0;
    // The window number is known only once this step has run, so the check on the committed trace
    // uses it after the run.
    run.app.at(3.0, [&] { created = run.app.world()->openWindow({.pid = run.mail, .title = "Reply", .frame = Rect(300, 150, 600, 500)}); });
    run.app.quitAt(4);

    run.app.run();

    const auto observed = run.app.traces("workspace.logical-launch-handoff.creation-observed");
    // Stops the test when nothing was observed, since the checks below read the first entry.
    ASSERT_FALSE(observed.empty()) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_NE(observed[0].find("pid=" + std::to_string(run.mail)), std::string::npos) << observed[0];
    EXPECT_NE(observed[0].find("standardWindowAtCreation=true"), std::string::npos) << observed[0];
    EXPECT_FALSE(run.app.traces("workspace.logical-launch-handoff.candidate-authorization-evaluated").empty()) << "staged for its launch";
    // Its own launch, placed where it already is by the launch handoff, which says so instead of the enrollment.
    const auto committed = run.app.traces("workspace.logical-launch-handoff.committed");
    ASSERT_EQ(committed.size(), 1U) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_NE(committed[0].find("result=already-on-destination"), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("windowID=" + std::to_string(created)), std::string::npos) << committed[0];
    // The whole line is compared, its category prefix included, so a message that merely contains
    // these words doesn't count.
    EXPECT_TRUE(std::ranges::any_of(run.app.allMessages(), [](const std::string& line) { return line == "[autotile] Launcher window moved to the selected WorkArea."; }));}

}  // namespace
}  // namespace corvane::testing
