// Focus execution in the running program: the start-up focus restoration
// focuses the selected WorkArea's window through the focus executor, and
// commits nothing when its application refuses to activate. (A restoration
// that must activate its application is ApplicationActivationStartupTests'.)

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// "Editor - Draft" is the one window of the Desktop. Either Editor is the
// active application, or Mail, without a window, is.
void stageDraft(StartupHarness& app, bool editorActive, bool editorAcceptsActivation) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "FOCUS-DESKTOP"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = editorActive});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500), .focused = editorActive});
    if (!editorActive) app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->configureApplication(editor, [&](SimApplication& state) { state.acceptsActivation = editorAcceptsActivation; });
}

bool contains(const std::vector<std::string>& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

TEST(WorkAreaFocusStartup, TheStartupFocusRestorationFocusesTheSelectedWorkAreasWindow) {
    StartupHarness app;
    stageDraft(app, /*editorActive=*/true, /*editorAcceptsActivation=*/true);
    app.quitAt(2);

    app.run();

    const auto committed = app.traces("model.focus.committed");
    ASSERT_EQ(committed.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(committed[0].find("cause=work-area-focus"), std::string::npos) << committed[0];
    EXPECT_TRUE(contains(app.allMessages(), "Focused Desktop 1, WorkArea 1: Editor - Draft.")) << ::testing::PrintToString(app.allMessages());
}

TEST(WorkAreaFocusStartup, AnApplicationRefusingActivationLeavesTheRestorationUncommitted) {
    StartupHarness app;
    stageDraft(app, /*editorActive=*/false, /*editorAcceptsActivation=*/false);
    app.quitAt(2);

    app.run();

    EXPECT_TRUE(contains(app.allMessages(),
                         "Startup focus restoration skipped: Could not confirm focused-window and front-order convergence for Editor - Draft."))
        << ::testing::PrintToString(app.allMessages());
    EXPECT_TRUE(app.traces("model.focus.committed").empty());
}

}  // namespace
}  // namespace corvane::testing
