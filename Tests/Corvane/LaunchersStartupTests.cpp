// The launchers at start-up: the user's launchers file is read into the
// store the window controller and the activation intent tracker ask, and a
// change of the list ends a launcher interaction in flight.

#include "StartupHarness.hpp"

#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// The list is questioned and then emptied at 1 s, and the tracker is read again at 1.5 s, all
// within one run.
TEST(LaunchersStartup, TheUserLaunchersFileDecidesActivationsAndAChangeClearsTheLauncherState) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {});
    std::filesystem::create_directories(app.settingsFolder());
    // The file has to be in place before run(), because the launchers are read at start-up.
    writeFile(app.settingsFolder() / "launchers.json",
              std::string(R"({"schemaVersion": 1, "launchers": [{"bundleIdentifier": "com.example.menu", "displayName": "Menu"}]})"));
    // An optional tells a callback that did not run (empty) from one that saw no armed launcher
    // (false).
    std::optional<bool> armedBeforeChange;
    std::optional<bool> armedAfterChange;
    bool userLauncher = false;
    bool builtInByName = false;
    app.at(1, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        // A failed ASSERT here leaves just this lambda; the test body goes on, and the
        // expectations after run() then fail on the untouched values.
        ASSERT_TRUE(c.launchers && c.activationIntents);
        // Each of the two lookups passes one empty argument, so the first must match by bundle
        // identifier alone and the second by display name alone. Spotlight is not in the file
        // written above, so its match shows that the file adds to the built-in launchers and does
        // not replace them.
        userLauncher = c.launchers->isLauncher("com.example.menu", "");
        builtInByName = c.launchers->isLauncher("", "Spotlight");
        // Classifying is more than a query: it also arms the launcher activation that the snapshot
        // below reports. No process 77 is launched by this test; the number just goes in with the
        // bundle identifier and name.
        EXPECT_TRUE(std::holds_alternative<ExternalActivationIntentTracker::Launcher>(
            c.activationIntents->classifyActivation(77, "com.example.menu", "Menu")));
        armedBeforeChange = c.activationIntents->snapshot().launcherActivation.has_value();
        c.launchers->replaceAll({});
    });
    // Read in a later callback, so a change notification that arrives after replaceAll has
    // returned still counts.
    app.at(1.5, [&] { armedAfterChange = app.session()->components().activationIntents->snapshot().launcherActivation.has_value(); });
    app.quitAt(2);

    app.run();

    EXPECT_TRUE(userLauncher);
    EXPECT_TRUE(builtInByName);
    EXPECT_EQ(armedBeforeChange, true);
    EXPECT_EQ(armedAfterChange, false) << "the change notification reached the tracker";
    // The emptied list is written back to disk too. The comparison is exact, so key order,
    // two-space indentation and the lack of a final newline all matter.
    EXPECT_EQ(readFile(app.settingsFolder() / "launchers.json"), "{\n  \"launchers\": [],\n  \"schemaVersion\": 1\n}");
}

// A launcher's modal panel: a Return in it is reserved and proven; once the
// panel is hidden without being destroyed, a Return long after reserves
// nothing and the launch destination stays.
TEST(LaunchersStartup, AReturnInALauncherPanelIsProvenAndAHiddenPanelLetsNoLaterReturnThrough) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
    ProcessID spotlight = 0;
    bool registered = false;
    std::optional<Uuid> destinationBeforeLateReturn;
    std::optional<Uuid> destinationAfterLateReturn;
    std::size_t reservedBeforeLateReturn = 0;
    app.at(1, [&] {
        spotlight = app.world()->launchApplication(
            {.bundleIdentifier = "com.apple.Spotlight", .name = "Spotlight", .activationPolicy = ActivationPolicy::accessory});
        // The panel is opened at layer 8 and without focus, and the proven interaction must later
        // report that same layer.
        app.world()->openWindow({.pid = spotlight, .title = "Search", .frame = Rect(420, 200, 600, 60), .layer = 8, .focused = false});
    });
    app.at(2, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        // The process and its panel hint must both be known before Return is pressed at 2 s, one
        // second after the panel opened.
        registered = !c.launcherRegistry->snapshot().processes.empty() && !c.launcherRegistry->snapshot().panelHints.empty();
        app.input().pressKey(36, 0);
    });
    app.at(3, [&] {
        // Hiding the application leaves its window in existence, so no window destruction tells
        // the program that the panel is gone.
        app.world()->setApplicationHidden(spotlight, true);
        app.world()->activateApplication(editor);
    });
    // Eleven seconds after the panel was hidden, the count and the revision are taken before the
    // key press, as the baseline for the late Return.
    app.at(14, [&] {
        reservedBeforeLateReturn = app.traces("workspace.logical-launch-handoff.interaction-reserved").size();
        const auto destination = app.session()->components().launchArbiter->currentDestination();
        if (destination) destinationBeforeLateReturn = destination->revision;
        app.input().pressKey(36, 0);
    });
    // One second is left for the late Return to take effect before the destination is read again.
    app.at(15, [&] {
        const auto destination = app.session()->components().launchArbiter->currentDestination();
        if (destination) destinationAfterLateReturn = destination->revision;
    });
    app.quitAt(16);

    app.run();

    EXPECT_TRUE(registered) << "the launcher and its panel are known";
    const auto reserved = app.traces("workspace.logical-launch-handoff.interaction-reserved");
    ASSERT_FALSE(reserved.empty()) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(reserved[0].find("provenance=launcherReturn"), std::string::npos) << reserved[0];
    const auto proven = app.traces("workspace.logical-launch-handoff.interaction-proven");
    // The count covers the whole run, so the first Return must be proven once and the late one
    // must add nothing.
    ASSERT_EQ(proven.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(proven[0].find("bundleIdentifier=com.apple.Spotlight"), std::string::npos) << proven[0];
    EXPECT_NE(proven[0].find("layer=8"), std::string::npos) << proven[0];
    // The traces are fetched again after the run, so a reservation made by the late Return would
    // raise this count above the baseline.
    EXPECT_EQ(app.traces("workspace.logical-launch-handoff.interaction-reserved").size(), reservedBeforeLateReturn);
    // Without this check, two empty optionals would compare equal below and the test would pass
    // with no destination at all.
    ASSERT_TRUE(destinationBeforeLateReturn);
    EXPECT_EQ(destinationAfterLateReturn, destinationBeforeLateReturn);
}

}  // namespace
}  // namespace corvane::testing
