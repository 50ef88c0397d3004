// The window manager's own fallback after the focused window closed: an
// activation it makes while the closure is in flight is withheld when the
// user pressed nothing since the close, and the closure focuses its
// successor; a key pressed since the close, another client's request for
// that activation (a pager, a script), or a fallback on another Desktop, is
// the user's working place and wins.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

struct FallbackCase {
    const char* name;
    // Put the fallback window on a Desktop of a second display.
    bool fallbackOnOtherDesktop;
    // Press a key after the close, before the window manager's activation.
    bool userPressesKey;
    // Another client asks for the activation after the close.
    bool anotherClientAsksForIt;
    bool closureWins;
};

// "Kept" and "Closing" share the first column of the shown Desktop, each an
// application of its own; "Fallback" is the one the window manager picks.
TEST(ClosureWindowManagerFallbackStartup, theWindowManagersActivationIsWithheldOnlyWithoutUserInputOnTheClosingDesktop) {
    const std::vector<FallbackCase> cases{
        {"no user input, same Desktop", false, false, false, true},
        {"a key pressed since the close", false, true, false, false},
        {"another client asked for it since the close", false, false, true, false},
        {"the fallback on another Desktop", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness app;
        auto requested = std::make_shared<std::atomic<std::uint64_t>>(0);
        app.platform().requestedActivationRevision = [requested] { return requested->load(); };
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "CLOSING-DESKTOP"});
        if (c.fallbackOnOtherDesktop) {
            const DisplayID second = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
            app.world()->addSpace(second, {.uuid = "OTHER-DESKTOP"});
        }
        std::filesystem::create_directories(app.settingsFolder());
        std::ofstream(app.settingsFolder() / "layouts.json")
            << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
               R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
        const auto launch = [&](const std::string& name) {
            return app.world()->launchApplication({.bundleIdentifier = "com.example." + name, .name = name, .activates = true});
        };
        const ProcessID keptApp = launch("kept");
        const ProcessID fallbackApp = launch("fallback");
        const ProcessID closingApp = launch("closing");
        const WindowNumber kept = app.world()->openWindow({.pid = keptApp, .title = "Kept", .frame = Rect(60, 80, 500, 500)});
        const double fallbackX = c.fallbackOnOtherDesktop ? 1440 + 200 : 800;
        const WindowNumber fallback = app.world()->openWindow({.pid = fallbackApp, .title = "Fallback", .frame = Rect(fallbackX, 80, 500, 500)});
        const WindowNumber closing = app.world()->openWindow({.pid = closingApp, .title = "Closing", .frame = Rect(120, 120, 500, 500)});

        std::optional<ProcessID> frontmostAfter;
        // The window manager reports its fallback once the close is known,
        // as the live backend holds it back.
        app.at(2, [&] { app.world()->closeWindow(closing); });
        // A press within the ordering tolerance of the close may be the one
        // that closed it, taken in late; this one comes clearly after.
        if (c.userPressesKey) app.at(2.06, [&] { app.input().keyDown(0, 0); });
        if (c.anotherClientAsksForIt) app.at(2.06, [&] { ++*requested; });
        app.at(2.07, [&] { app.world()->focusWindow(fallback); });
        app.at(4, [&] { frontmostAfter = app.world()->frontmostPID(); });
        app.quitAt(5);

        app.run();

        const auto withheld = app.traces("workspace.window-closure.fallback-activation-withheld");
        const auto verified = app.traces("workspace.window-closure.focus-verified");
        if (c.closureWins) {
            EXPECT_EQ(frontmostAfter, keptApp) << "the window manager's fallback was " << fallback << "\n" << ::testing::PrintToString(app.allMessages());
            EXPECT_EQ(app.world()->focusedWindow(keptApp), kept);
            EXPECT_FALSE(withheld.empty()) << ::testing::PrintToString(app.allMessages());
            ASSERT_FALSE(verified.empty()) << ::testing::PrintToString(app.allMessages());
            // Verified at the sample (which names the successor) and at the drain's end.
            EXPECT_EQ(verified.size(), 2u) << ::testing::PrintToString(verified);
            EXPECT_NE(verified.front().find(" successorPID=" + std::to_string(keptApp)), std::string::npos) << verified.front();
            EXPECT_TRUE(app.traces("workspace.window-closure.failed").empty()) << ::testing::PrintToString(app.traces("workspace.window-closure.failed"));
        } else {
            EXPECT_EQ(frontmostAfter, fallbackApp) << ::testing::PrintToString(app.allMessages());
            EXPECT_TRUE(withheld.empty()) << ::testing::PrintToString(withheld);
            EXPECT_TRUE(verified.empty()) << ::testing::PrintToString(verified);
        }
    }
}

}  // namespace
}  // namespace corvane::testing
