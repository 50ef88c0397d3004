// Clicks in the running program: a click on a window of a background
// application that the system then focuses becomes the model's focus, both
// as the click's intent and from the system's focused-window report.

#include "StartupHarness.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(MouseFocusStartup, AClickOnABackgroundWindowIsReconciledAsTheModelsFocus) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLICK-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    const WindowNumber draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(800, 100, 500, 500), .focused = false});
    const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 500)});
    app.at(1, [&] { app.world()->focusWindow(inbox); });
    // The system raises and focuses the window the user presses on.
    app.at(2, [&] {
        app.world()->focusWindow(draft);
        app.input().click(Point{1050, 400});
    });
    std::optional<std::string> focusedTitle;
    app.at(3, [&] {
        const auto& manager = app.session()->components().layoutManager;
        focusedTitle = app.session()->components().modelRuntime->queue()->syncResult([&]() -> std::optional<std::string> {
            const auto profile = manager->activeProfile();
            const auto& focused = profile->focusedWindowTrackingID();
            if (!focused) return std::nullopt;
            const auto window = profile->runtimeWindowRegistry()->runtimeWindow(*focused);
            return window ? std::optional(window->title()) : std::nullopt;
        });
    });
    app.quitAt(4);

    app.run();

    const auto reconciled = app.traces("workspace.mouse-focus-intent.reconciled");
    ASSERT_EQ(reconciled.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(reconciled[0].find("pid=" + std::to_string(editor)), std::string::npos) << reconciled[0];
    const auto reported = app.traces("workspace.focused-window-change.reconciled");
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.back().find("targetPID=" + std::to_string(editor)), std::string::npos) << reported.back();
    EXPECT_EQ(focusedTitle, "Draft");
}

}  // namespace
}  // namespace corvane::testing
