// The launch handoff in the running program: a new window of the
// application in front, opened on the other display, is carried into the
// WorkArea the user was in, focused and presented, and its placement
// latency is kept for the diagnostics; a program started from a launcher
// whose window shows before it activates is handed off once it does, by
// the activation's own attempt when the window is already settled.

#include "StartupHarness.hpp"

#include "CorvaneCore/archive/BoundedLaunchPlacementLatencyTracker.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

// Option+L, the default "Focus WorkArea right".
constexpr std::uint32_t kHandoffFocusRightKey = 37;
constexpr std::uint32_t kHandoffFocusModifier = 0x800;

// When each trace line of the event was written, as its uptime text.
std::vector<std::string> handoffTraceUptimes(const StartupHarness& app, const std::string& event) {
    std::vector<std::string> uptimes;
    const std::string marker = " trace event=" + event;
    for (const std::string& message : app.allMessages()) {
        const auto found = message.find(marker);
        const auto end = found + marker.size();
        if (found == std::string::npos || !message.starts_with("uptime=") || (end != message.size() && message[end] != ' ')) continue;
        uptimes.push_back(message.substr(7, found - 7));
    }
    return uptimes;
}

// Desktop "HANDOFF-DESKTOP" split in halves, Editor - Draft on the left.
// Option+L at 1.0 s gives the focus to the empty right WorkArea, a launcher
// panel opens at 1.5 s, Return is pressed in it at 2.0 s (the launch starts
// from the right WorkArea) and the panel goes at 2.2 s.
void stageLauncherReturnFromTheEmptyRightWorkArea(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "HANDOFF-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    app.at(1.0, [hotKeys] { EXPECT_TRUE(hotKeys->press(kHandoffFocusRightKey, kHandoffFocusModifier)); });
    auto spotlight = std::make_shared<ProcessID>(0);
    app.at(1.5, [&app, spotlight] {
        *spotlight = app.world()->launchApplication(
            {.bundleIdentifier = "com.apple.Spotlight", .name = "Spotlight", .activationPolicy = ActivationPolicy::accessory});
        app.world()->openWindow({.pid = *spotlight, .title = "Search", .frame = Rect(420, 200, 600, 60), .layer = 8, .focused = false});
    });
    app.at(2.0, [&app] { app.input().pressKey(36, 0); });
    app.at(2.2, [&app, spotlight] { app.world()->setApplicationHidden(*spotlight, true); });
}

TEST(LaunchHandoffStartup, aWindowOpenedOnTheOtherDisplayIsCarriedIntoTheWorkAreaItWasLaunchedFrom) {
    StartupHarness app;
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = "HANDOFF-DESKTOP-1"});
    app.world()->addSpace(right, {.uuid = "HANDOFF-DESKTOP-2"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(2200, 100, 600, 500), .focused = true});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    // Option+L three times: WorkArea 2 of the left display, then the right
    // display's WorkArea 1 and 2, where Inbox is and the launch starts from.
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    for (const double at : {1.0, 1.3, 1.6}) app.at(at, [&] { EXPECT_TRUE(hotKeys->press(kHandoffFocusRightKey, kHandoffFocusModifier)); });
    WindowNumber reply = 0;
    app.at(2, [&] { reply = app.world()->openWindow({.pid = mail, .title = "Reply", .frame = Rect(100, 150, 600, 500), .focused = true}); });
    std::size_t placements = 0;
    app.at(4, [&] { placements = app.session()->components().placementLatency->snapshot().durations.size(); });
    app.quitAt(5);

    app.run();

    const auto committed = app.traces("workspace.logical-launch-handoff.committed");
    ASSERT_EQ(committed.size(), 1U) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(committed[0].find("result=relocated"), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("destinationWorkArea=2"), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("HANDOFF-DESKTOP-2"), std::string::npos) << committed[0];
    const auto presented = app.traces("workspace.logical-launch-handoff.presentation-completed");
    ASSERT_EQ(presented.size(), 1U);
    EXPECT_NE(presented[0].find("windowID=" + std::to_string(reply)), std::string::npos) << presented[0];
    // In the right half of the right display, and focused.
    const Rect frame = app.world()->accessibilityFrame(reply);
    EXPECT_GE(frame.minX(), 1440 + 720) << frame.minX();
    EXPECT_LE(frame.maxX(), 2880) << frame.maxX();
    EXPECT_EQ(app.world()->focusedWindow(mail), reply);
    EXPECT_EQ(placements, 1U) << "the handoff's placement latency is kept";
}

// A launched application that shows its window before it comes to the
// front: the window cannot be bound to the launch until its process is, so
// it waits; the activation is withheld for the launch and binds the
// process, and the window is handed off into the WorkArea that had the
// focus when the launcher was used, and keeps the focus there.
TEST(LaunchHandoffStartup, aWindowShownBeforeItsApplicationActivatesWaitsForTheActivationAndIsHandedOffThen) {
    StartupHarness app;
    stageLauncherReturnFromTheEmptyRightWorkArea(app);
    ProcessID terminal = 0;
    WindowNumber shell = 0;
    app.at(2.2, [&] {
        terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal"});
        shell = app.world()->openWindow({.pid = terminal, .title = "Shell", .frame = Rect(60, 80, 600, 500)});
    });
    std::size_t withheldBeforeActivation = 0;
    std::size_t committedBeforeActivation = 0;
    app.at(2.9, [&] {
        withheldBeforeActivation = app.traces("workspace.logical-launch-handoff.activation-withheld").size();
        committedBeforeActivation = app.traces("workspace.logical-launch-handoff.committed").size();
    });
    app.at(3.0, [&] { app.world()->activateApplication(terminal); });
    app.quitAt(4);

    app.run();

    EXPECT_EQ(withheldBeforeActivation, 0U);
    EXPECT_EQ(committedBeforeActivation, 0U) << "the window waited for its process to be bound";
    const auto withheld = app.traces("workspace.logical-launch-handoff.activation-withheld");
    ASSERT_EQ(withheld.size(), 1U) << ::testing::PrintToString(app.traces(""));
    EXPECT_NE(withheld[0].find("pid=" + std::to_string(terminal)), std::string::npos) << withheld[0];
    const auto committed = app.traces("workspace.logical-launch-handoff.committed");
    ASSERT_EQ(committed.size(), 1U);
    EXPECT_NE(committed[0].find("destinationWorkArea=2"), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("windowID=" + std::to_string(shell)), std::string::npos) << committed[0];
    EXPECT_EQ(app.traces("workspace.logical-launch-handoff.presentation-completed").size(), 1U);
    // In the right half, where the focus was, and focused.
    const Rect frame = app.world()->accessibilityFrame(shell);
    EXPECT_GE(frame.minX(), 720) << frame.minX();
    EXPECT_LE(frame.maxX(), 1440) << frame.maxX();
    EXPECT_EQ(app.world()->focusedWindow(terminal), shell);
    EXPECT_EQ(app.world()->frontmostPID(), terminal);
}

// The same launch, but the terminal opens its window only once it runs, so
// the window is seen being created as a standard window and counts as
// settled from its creation. The activation binds the process and withholds
// itself for the launch; its second handoff attempt, 0.1 s later, finds the
// window enrolled meanwhile and hands it off, ahead of auto-tile's own check
// 0.1 s after the enrollment.
TEST(LaunchHandoffStartup, aWindowSeenBeingCreatedIsHandedOffByTheWithheldActivationsSecondAttempt) {
    StartupHarness app;
    stageLauncherReturnFromTheEmptyRightWorkArea(app);
    ProcessID terminal = 0;
    app.at(2.2, [&] {
        terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal"});
    });
    WindowNumber shell = 0;
    app.at(2.3, [&] { shell = app.world()->openWindow({.pid = terminal, .title = "Shell", .frame = Rect(60, 80, 600, 500)}); });
    app.at(3.0, [&] { app.world()->activateApplication(terminal); });
    app.quitAt(4);

    app.run();

    EXPECT_THAT(handoffTraceUptimes(app, "workspace.logical-launch-handoff.activation-withheld"), ElementsAre("3.000000"))
        << ::testing::PrintToString(app.traces(""));
    // Auto-tile's own handoff checks come 0.1 s after the enrollment, at 3.125.
    EXPECT_THAT(handoffTraceUptimes(app, "autotile.candidate.committed"), ElementsAre("3.025000"));
    EXPECT_THAT(handoffTraceUptimes(app, "workspace.logical-launch-handoff.committed"), ElementsAre("3.100000"));
    const auto committed = app.traces("workspace.logical-launch-handoff.committed");
    ASSERT_EQ(committed.size(), 1U);
    EXPECT_NE(committed[0].find("destinationWorkArea=2"), std::string::npos) << committed[0];
    EXPECT_NE(committed[0].find("windowID=" + std::to_string(shell)), std::string::npos) << committed[0];
    EXPECT_EQ(app.traces("workspace.logical-launch-handoff.presentation-completed").size(), 1U);
    const Rect frame = app.world()->accessibilityFrame(shell);
    EXPECT_GE(frame.minX(), 720) << frame.minX();
    EXPECT_LE(frame.maxX(), 1440) << frame.maxX();
    EXPECT_EQ(app.world()->focusedWindow(terminal), shell);
}

}  // namespace
}  // namespace corvane::testing
