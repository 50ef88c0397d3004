// Clicks in the running program: a click on a window of a background
// application that the system then focuses becomes the model's focus, both
// as the click's intent and from the system's focused-window report. A click
// the model takes at once keeps the directional intent; one it cannot take
// yet ends that intent and is confirmed once the system's focus follows.

#include "StartupHarness.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Mail - Inbox in front with the focus; Editor - Draft behind it, further right.
struct ClickScene {
    ProcessID editor;
    WindowNumber draft;
    WindowNumber inbox;
};

ClickScene stageMailInFrontOfADraft(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLICK-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    const WindowNumber draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(800, 100, 500, 500), .focused = false});
    const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 500)});
    return {editor, draft, inbox};
}

TEST(MouseFocusStartup, AClickOnABackgroundWindowIsReconciledAsTheModelsFocus) {
    StartupHarness app;
    const auto [editor, draft, inbox] = stageMailInFrontOfADraft(app);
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

struct ClickTiming {
    std::string name;
    // Whether the system has focused the clicked window by the time the
    // press reaches Corvane.
    bool focusedBeforeThePress;
    bool directionalIntentCleared;
    // Whether the model first failed to verify the click against the
    // system's focus.
    bool verificationWithheld;
};

class MouseFocusClickTiming : public ::testing::TestWithParam<ClickTiming> {};

TEST_P(MouseFocusClickTiming, TheClickIsTakenAtOnceOrConfirmedWhenTheSystemFocusFollows) {
    const ClickTiming& timing = GetParam();
    StartupHarness app;
    const auto [editor, draft, inbox] = stageMailInFrontOfADraft(app);
    app.at(1, [&] {
        app.world()->focusWindow(inbox);
        // A directional step left the logical focus on a WorkArea.
        app.session()->components().logicalWorkAreaFocus->set({.nativeSpaceID = "CLICK-DESKTOP", .displayIdentifier = "", .workAreaID = 1});
    });
    app.at(2, [&] {
        // The pressed window is in front either way; only the focus may lag.
        app.world()->configure([&](SimDesktopState& state) { sim::bringToFront(state, draft); });
        if (timing.focusedBeforeThePress) app.world()->focusWindow(draft);
        app.input().click(Point{1050, 400});
    });
    app.at(2.05, [&] { app.world()->focusWindow(draft); });
    app.quitAt(4);

    app.run();

    std::size_t pointingClears = 0;
    for (const std::string& line : app.traces("workspace.directional-focus.intent-cleared")) {
        if (line.find("reason=pointing-device-down") != std::string::npos) ++pointingClears;
    }
    EXPECT_EQ(pointingClears, timing.directionalIntentCleared ? 1u : 0u) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(!app.traces("workspace.mouse-focus-intent.verification-withheld").empty(), timing.verificationWithheld);
    const auto reconciled = app.traces("workspace.mouse-focus-intent.reconciled");
    ASSERT_EQ(reconciled.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(reconciled[0].find("pid=" + std::to_string(editor)), std::string::npos) << reconciled[0];
}

INSTANTIATE_TEST_SUITE_P(MouseFocusStartup, MouseFocusClickTiming,
                         ::testing::Values(ClickTiming{"FocusedBeforeThePress", true, false, false},
                                           ClickTiming{"FocusedAfterThePress", false, true, true}),
                         [](const ::testing::TestParamInfo<ClickTiming>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::testing
