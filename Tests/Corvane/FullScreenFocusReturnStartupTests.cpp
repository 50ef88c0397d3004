// The return of focus after a full-screen Space in the running program:
// entering the focused window's full-screen Space reserves the way back,
// and coming back to the Desktop gives the window focus in its WorkArea.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

TEST(FullScreenFocusReturnStartup, ARoundTripThroughFullScreenReturnsFocusToTheWindowsWorkArea) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const SpaceID desktop = app.world()->addSpace(display, {.uuid = "RETURN-DESKTOP"});
    const SpaceID fullScreen = app.world()->addSpace(display, {.type = kSpaceTypeFullScreen});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    const WindowNumber draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
    app.at(1, [&] {
        app.world()->moveWindowToSpaces(draft, {fullScreen});
        app.world()->showSpace(fullScreen);
    });
    app.at(2, [&] {
        app.world()->moveWindowToSpaces(draft, {desktop});
        app.world()->showSpace(desktop);
    });
    app.quitAt(3);

    app.run();

    const std::vector<std::string> lines = app.allMessages();
    EXPECT_EQ(app.traces("fullscreen.return.reserved").size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(app.traces("fullscreen.return.claimed").size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[desktop] Returned from full screen to Desktop 1, WorkArea 1."), lines.end())
        << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace corvane::testing
