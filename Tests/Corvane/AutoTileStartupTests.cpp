// Auto-tile in the running program: management starts it, the event source
// reports a window opened after start, and the candidate attempt's outcome
// is logged.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

TEST(AutoTileStartup, AWindowOpenedAfterStartIsAttemptedAndItsOutcomeLogged) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "AUTOTILE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    bool enabled = false;
    app.at(1, [&] { enabled = app.session()->components().autoTile->isEnabled(); });
    app.at(2, [&] { app.world()->openWindow({.pid = notes, .title = "Second", .frame = Rect(300, 150, 600, 500)}); });
    app.quitAt(5);

    app.run();

    EXPECT_TRUE(enabled) << "management started auto-tile";
    const std::vector<std::string> lines = app.messages("autotile");
    const auto attempted = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("[autotile] "); });
    ASSERT_NE(attempted, lines.end()) << ::testing::PrintToString(app.allMessages());
    // The restricted candidate execution is not built yet: its error is the
    // attempt's outcome.
    EXPECT_EQ(*attempted, "[autotile] event-driven enrollment is not available in this build.");
    EXPECT_FALSE(app.traces("autotile.candidate.failed").empty());
    const auto finished = app.traces("autotile.candidate.finished");
    ASSERT_FALSE(finished.empty());
    EXPECT_NE(finished.front().find("triggerKind=windowCreated"), std::string::npos) << finished.front();
}

}  // namespace
}  // namespace corvane::testing
