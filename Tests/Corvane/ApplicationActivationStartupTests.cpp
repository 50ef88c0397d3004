// Application activations in the running program: the system's notice that
// an application became active reaches the Accessibility controller through
// the activation intake, so a focus that must activate another application
// is confirmed.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

struct ActivationRun {
    StartupHarness app;
    ProcessID editor{}, mail{};

    // "Editor - Draft" is the Desktop's one window; Mail, without a window,
    // is the active application.
    ActivationRun() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "ACTIVATION-DESKTOP"});
        editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
        app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
        mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    }
    bool logged(const std::string& line) const {
        const auto all = app.allMessages();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
};

TEST(ApplicationActivationStartup, TheStartupRestorationActivatesTheWindowsApplicationAndCommits) {
    ActivationRun run;
    run.app.quitAt(2);

    run.app.run();

    EXPECT_TRUE(run.logged("Focused Desktop 1, WorkArea 1: Editor - Draft.")) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(run.app.traces("model.focus.committed").size(), 1u);
    EXPECT_TRUE(run.app.traces("app.activation.unconfirmed").empty());
    const std::string editorPID = "pid=" + std::to_string(run.editor);
    const auto forwarded = run.app.traces("workspace.focus-executor.activation-forwarded");
    EXPECT_TRUE(std::ranges::any_of(forwarded, [&](const std::string& line) { return line.ends_with(editorPID); }))
        << ::testing::PrintToString(forwarded);
}

}  // namespace
}  // namespace corvane::testing
