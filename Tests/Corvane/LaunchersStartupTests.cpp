// The launchers at start-up: the user's launchers file is read into the
// store the window controller and the activation intent tracker ask, and a
// change of the list ends a launcher interaction in flight.

#include "StartupHarness.hpp"

#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(LaunchersStartup, TheUserLaunchersFileDecidesActivationsAndAChangeClearsTheLauncherState) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "launchers.json",
              std::string(R"({"schemaVersion": 1, "launchers": [{"bundleIdentifier": "com.example.menu", "displayName": "Menu"}]})"));
    std::optional<bool> armedBeforeChange;
    std::optional<bool> armedAfterChange;
    bool userLauncher = false;
    bool builtInByName = false;
    app.at(1, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        ASSERT_TRUE(c.launchers && c.activationIntents);
        userLauncher = c.launchers->isLauncher("com.example.menu", "");
        builtInByName = c.launchers->isLauncher("", "Spotlight");
        EXPECT_TRUE(std::holds_alternative<ExternalActivationIntentTracker::Launcher>(
            c.activationIntents->classifyActivation(77, "com.example.menu", "Menu")));
        armedBeforeChange = c.activationIntents->snapshot().launcherActivation.has_value();
        c.launchers->replaceAll({});
    });
    app.at(1.5, [&] { armedAfterChange = app.session()->components().activationIntents->snapshot().launcherActivation.has_value(); });
    app.quitAt(2);

    app.run();

    EXPECT_TRUE(userLauncher);
    EXPECT_TRUE(builtInByName);
    EXPECT_EQ(armedBeforeChange, true);
    EXPECT_EQ(armedAfterChange, false) << "the change notification reached the tracker";
    EXPECT_EQ(readFile(app.settingsFolder() / "launchers.json"), "{\n  \"launchers\": [],\n  \"schemaVersion\": 1\n}");
}

}  // namespace
}  // namespace corvane::testing
