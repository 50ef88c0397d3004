// A platform that lost its display for good ends the whole routine: one
// error line naming the display, the orderly quit, and a failure status;
// after the process was asked to quit, an info line and a normal end. A
// window a layer hides is shown again when the platform still answers, and
// otherwise stays named in the saved hidden set for the next launch to
// adopt, as after a crash.

#include "StartupHarness.hpp"

#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvanePlatform/Notifications.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

constexpr const char* kLostDisplayLine = "The connection to the display :7 was lost; Corvane quits.";
constexpr const char* kLostDisplayAsAskedLine = "The connection to the display :7 was lost as Corvane quits.";

void postDisplayLoss(StartupHarness& app) {
    app.platform().defaultNotifications->post(std::string(default_notification::kDisplayConnectionWasLost),
                                              {{std::string(default_notification::kDisplayNameKey), std::string(":7")}});
}

struct LossCase {
    const char* name;
    bool isDisplayLost;
    // Whether the process was asked to quit before the display went.
    bool wasAskedToQuit;
    // Whether the platform still reads and writes windows while the routine quits.
    bool platformAnswers;
    int status;
    bool inboxMinimisedAfter;
    bool inboxSavedAsHidden;
};

TEST(DisplayConnectionLossStartup, TheRoutineQuitsInOrderWithAFailureAndLeavesNoLayerHiddenWindowUnaccountedFor) {
    const LossCase cases[] = {
        {"a quit shows the hidden window", false, false, true, CorvaneApp::kExitedNormally, false, false},
        {"a lost display whose windows still answer shows it", true, false, true, CorvaneApp::kExitedWithoutDisplay, false, false},
        {"a lost display that answers nothing keeps it saved", true, false, false, CorvaneApp::kExitedWithoutDisplay, true, true},
        {"a display lost after the quit was asked for ends it normally", true, true, false, CorvaneApp::kExitedNormally, true, true},
    };
    for (const LossCase& row : cases) {
        SCOPED_TRACE(row.name);
        StartupHarness app;
        bool askedToQuit = false;
        app.services().hasBeenAskedToQuit = [&askedToQuit] { return askedToQuit; };
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "LAYERS-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        bool hiddenByTheLayer = false;
        app.at(1, [&] {
            // A new layer hides the window of the layer it replaces.
            app.session()->components().layerCommands->createLayer("Work", std::nullopt);
            hiddenByTheLayer = app.world()->snapshot().windows.at(inbox).minimized;
        });
        if (row.isDisplayLost) {
            app.at(2, [&] {
                app.world()->setTrusted(row.platformAnswers);
                // The quit asked for has not reached the session yet.
                askedToQuit = row.wasAskedToQuit;
                // Each of the platform's connections tells its loss.
                postDisplayLoss(app);
                postDisplayLoss(app);
            });
        } else {
            app.quitAt(2);
        }

        EXPECT_EQ(app.run(), row.status);

        EXPECT_TRUE(hiddenByTheLayer);
        EXPECT_EQ(app.world()->snapshot().windows.at(inbox).minimized, row.inboxMinimisedAfter);
        const auto saved = app.userDefaults().stringArrayValue(LayerHiddenWindowStore::kDefaultsKey).value_or(std::vector<std::string>{});
        EXPECT_EQ(std::ranges::count(saved, LayerHiddenWindowStore::entry(mail, inbox)), row.inboxSavedAsHidden ? 1 : 0)
            << ::testing::PrintToString(saved);
        const auto lines = app.messages("app");
        EXPECT_EQ(std::ranges::count(lines, std::string(kLostDisplayLine)), row.isDisplayLost && !row.wasAskedToQuit ? 1 : 0)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(std::ranges::count(lines, std::string(kLostDisplayAsAskedLine)), row.wasAskedToQuit ? 1 : 0) << ::testing::PrintToString(lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Corvane stopped.");
    }
}

}  // namespace
}  // namespace corvane::testing
