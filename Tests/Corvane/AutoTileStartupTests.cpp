// Auto-tile in the running program: management starts it, the event source
// reports a window opened after start, and the candidate attempt enrols the
// window into the selected WorkArea and writes its frame.

#include "StartupHarness.hpp"

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/autotile/AutoTileController.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

TEST(AutoTileStartup, AWindowOpenedAfterStartIsEnrolledIntoTheSelectedWorkArea) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "AUTOTILE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    WindowNumber second = 0;
    bool enabled = false;
    app.at(1, [&] { enabled = app.session()->components().autoTile->isEnabled(); });
    app.at(2, [&] { second = app.world()->openWindow({.pid = notes, .title = "Second", .frame = Rect(300, 150, 600, 500)}); });
    app.quitAt(5);

    app.run();

    EXPECT_TRUE(enabled) << "management started auto-tile";
    // A new window of the application in front is its own launch: enrolled,
    // then confirmed where it is by the launch handoff, whose message replaces the enrollment's.
    const std::vector<std::string> lines = app.allMessages();
    const auto attempted = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("[autotile] "); });
    ASSERT_NE(attempted, lines.end()) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(*attempted, "[autotile] Launcher window moved to the selected WorkArea.");
    EXPECT_FALSE(app.traces("autotile.candidate.committed").empty());
    const auto handedOff = app.traces("workspace.logical-launch-handoff.committed");
    ASSERT_EQ(handedOff.size(), 1U);
    EXPECT_NE(handedOff[0].find("windowID=" + std::to_string(second)), std::string::npos) << handedOff[0];
    EXPECT_TRUE(app.traces("autotile.candidate.failed").empty());
    // The one WorkArea of the Desktop: the visible frame below the menu bar,
    // inset by the window gap.
    EXPECT_EQ(app.world()->accessibilityFrame(second), Rect(8, 32, 1424, 860));
    const auto finished = app.traces("autotile.candidate.finished");
    ASSERT_FALSE(finished.empty());
    EXPECT_NE(finished.front().find("triggerKind=windowCreated"), std::string::npos) << finished.front();
}

// Closing the focused window: auto-tile reserves its destruction for closure
// focus with the accepted focus as its baseline and notes it for
// retirement, closure focus claims it, and the window leaves the model once.
TEST(AutoTileStartup, ClosingTheFocusedWindowIsReservedAndNotedForRetirement) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "AUTOTILE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "Kept", .frame = Rect(100, 100, 600, 500)});
    const WindowNumber closing = app.world()->openWindow({.pid = notes, .title = "Closing", .frame = Rect(300, 150, 600, 500)});
    app.at(2, [&] { app.world()->closeWindow(closing); });
    app.quitAt(6);

    app.run();

    const auto reserved = app.traces("workspace.window-closure.reserved");
    ASSERT_EQ(reserved.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(reserved[0].find("windowID=" + std::to_string(closing)), std::string::npos) << reserved[0];
    EXPECT_NE(reserved[0].find("baselineFocusedWindowID=" + std::to_string(closing)), std::string::npos)
        << "the closing window was the accepted focus: " << reserved[0];
    EXPECT_FALSE(app.traces("window.retirement.suspected").empty());
    // The closure is claimed once window retirement accepts the window as
    // gone; with no closure transaction to run, its lease is given back, the
    // reservation ends and its held-back work (the window's retirement) runs
    // once. Meanwhile the background path leaves the focused window alone.
    EXPECT_EQ(app.traces("workspace.window-closure.claimed").size(), 1u) << ::testing::PrintToString(app.allMessages());
    for (const auto& declined : app.traces("workspace.window-closure.declined")) {
        EXPECT_NE(declined.find("terminalReason=focus-authorization-unavailable"), std::string::npos) << declined;
    }
    const auto retired = app.traces("window.retirement.committed");
    ASSERT_EQ(retired.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(retired[0].find("windowID=" + std::to_string(closing)), std::string::npos) << retired[0];
}

// Switching Spaces arms a Space-transfer discovery session, whose captures
// then run against the shown Desktops.
TEST(AutoTileStartup, ASpaceSwitchArmsTransferDiscoveryAndItsCapturesRun) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "AUTOTILE-DESKTOP"});
    const SpaceID second = app.world()->addSpace(display, {.uuid = "AUTOTILE-SECOND"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    app.at(2, [&] { app.world()->showSpace(second); });
    app.quitAt(6);

    app.run();

    const auto armed = app.traces("autotile.space-transfer-discovery.armed");
    ASSERT_EQ(armed.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(armed[0].find("sessionID=none"), std::string::npos) << armed[0];
    // The first attempt ran: it captured, or found Space ownership moved on
    // or a focus transition busy.
    std::vector<std::string> ended = app.traces("autotile.space-transfer-discovery.captured");
    for (const char* event : {"autotile.space-transfer-discovery.superseded", "autotile.space-transfer-discovery.retry",
                              "autotile.space-transfer-discovery.deferred"}) {
        const auto more = app.traces(event);
        ended.insert(ended.end(), more.begin(), more.end());
    }
    ASSERT_FALSE(ended.empty()) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(ended[0].find("attempt=1"), std::string::npos) << ended[0];
}

// The user clicks into the other display's Desktop while the discovery
// session of a Space switch still waits: the selection change reaches the
// automatic side, whose generations move, and the session is rebased.
TEST(AutoTileStartup, ASelectedDesktopChangeRebasesThePendingTransferDiscovery) {
    StartupHarness app;
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = "AUTOTILE-LEFT"});
    const SpaceID leftSecond = app.world()->addSpace(left, {.uuid = "AUTOTILE-LEFT-SECOND"});
    app.world()->addSpace(right, {.uuid = "AUTOTILE-RIGHT"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    app.at(2, [&] { app.world()->showSpace(leftSecond); });
    app.at(2.1, [&] {
        app.world()->setActiveDisplay(right);
        app.input().click(Point(2000, 400));
    });
    app.quitAt(4);

    app.run();

    const auto changed = app.traces("workspace.selected-desktop.changed");
    ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(changed[0].find("AUTOTILE-RIGHT"), std::string::npos) << changed[0];
    const auto rebased = app.traces("autotile.space-transfer-discovery.rebased");
    EXPECT_TRUE(std::ranges::any_of(rebased, [](const std::string& line) { return line.find("reason=selectedDesktopConvergence") != std::string::npos; }))
        << ::testing::PrintToString(rebased);
}

// An application activation reaches auto-tile: full updates settle for the
// activation's 2.25 s, and the activated application's window is looked at
// as an activation event of its own.
TEST(AutoTileStartup, AnApplicationActivationIsNotedByAutoTile) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "AUTOTILE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
    app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(200, 120, 600, 500)});
    double activatedAt = 0;
    std::optional<AutomaticSpaceOwnershipCoordinator::PendingActivation> pending;
    app.at(2, [&] {
        activatedAt = app.runtime().uptime();
        app.world()->activateApplication(mail);
    });
    app.at(2.1, [&] { pending = app.session()->components().spaceOwnership->state().pendingActivation; });
    app.quitAt(4);

    app.run();

    ASSERT_TRUE(pending.has_value()) << ::testing::PrintToString(app.allMessages());
    EXPECT_DOUBLE_EQ(pending->suppressedUntil - activatedAt, 2.25);
    const auto finished = app.traces("autotile.candidate.finished");
    EXPECT_TRUE(std::ranges::any_of(finished, [](const std::string& line) { return line.find("triggerKind=applicationActivated") != std::string::npos; }))
        << ::testing::PrintToString(finished);
}

}  // namespace
}  // namespace corvane::testing
