// Stack focus cycling in the whole start-up routine: with "Editor - Draft"
// and "Editor - Notes" stacked in WorkArea 1, Option+N focuses the next
// window through the explicit-operation gate and the focus executor, and
// leaves the stack's order as it was.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Option+N, recorded for "Focus next window in active WorkArea".
constexpr std::uint32_t kCycleNextKeyCode = 45;
// Hexadecimal 0x800 is 2048, the "modifiers" number that both staging functions write into
// hotkeys.json, and key code 45 stands there as well. The simulated press and the recorded
// shortcut have to agree, so a change to either constant needs the same change in both JSON
// strings.
constexpr std::uint32_t kCycleNextModifiers = 0x800;

struct StackCycleStartupStage {
    WindowNumber draft = 0;
    WindowNumber notes = 0;
};

// Both windows are Editor's, so the cycle needs no other application to
// activate.
StackCycleStartupStage stageStack(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000C1C1")});
    StackCycleStartupStage stage;
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    // Notes is opened first and Draft last with the focus, so the cycle starts from Draft. With
    // two windows in the stack, the next one after Draft can only be Notes.
    stage.notes = app.world()->openWindow({.pid = editor, .title = "Notes", .frame = Rect(300, 150, 500, 400)});
    stage.draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 500, 400), .focused = true});
    // The folder has to exist before the file can be written into it, and both steps come before
    // the test calls run(), so the shortcut is on disk when the program starts.
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"3": {"keyCode": 45, "modifiers": 2048, "display": "Option+N"}})"));
    return stage;
}

// The titles are collected inside a block run on the model runtime's queue and handed back as
// plain strings, so the tests can compare them after the run without touching the model again.
// Only the first profile is read, which is enough because each stage here adds a single Desktop.
// With no profile yet the result is empty, and the size check in the tests then fails.
std::vector<std::string> stackOrder(const CorvaneAppSession::Components& components) {
    return components.modelRuntime->queue()->syncResult([&] {
        std::vector<std::string> titles;
        const auto& profiles = components.profileStore->profilesBySpaceID();
        if (profiles.empty()) return titles;
        for (const auto& window : profiles.begin()->second->workAreas().at(1)->windows()) titles.push_back(window->title());
        return titles;
    });
}

// Asks the simulated world, not the program's model, so the tests see where the focus really went.
// It takes two steps: the frontmost process, then that process's focused window. With no frontmost
// process the result is empty, which equals no window number.
std::optional<WindowNumber> systemFocus(StartupHarness& app) {
    const auto front = app.world()->frontmostPID();
    return front ? app.world()->focusedWindow(*front) : std::nullopt;
}

// Compares whole lines, so the expected text must include the "[hotkey] " prefix and the final
// full stop.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

TEST(StackCycleStartup, OptionNFocusesTheNextWindowOfTheStackWithoutReorderingIt) {
    StartupHarness app;
    const auto stage = stageStack(app);
    // The scheduled callbacks fill these by reference while run() executes, so they are declared
    // ahead of the callbacks and checked only after run() has returned.
    std::vector<std::string> before, after;
    std::optional<WindowNumber> focused;
    app.at(1, [&] {
        // The order is read before the press in the same callback, so it shows the stack as it was
        // before the cycle could act on it.
        before = stackOrder(app.session()->components());
        EXPECT_TRUE(std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(kCycleNextKeyCode, kCycleNextModifiers));
    });
    app.at(2, [&] {
        after = stackOrder(app.session()->components());
        focused = systemFocus(app);
    });
    app.quitAt(3);
    app.run();

    const auto lines = app.messages("hotkey");
    EXPECT_TRUE(hasLine(lines, "[hotkey] Focused Editor - Notes in Desktop 1, WorkArea 1.")) << ::testing::PrintToString(lines);
    EXPECT_EQ(focused, stage.notes);
    // The size is asserted first because two empty lists would also be equal, and the order check
    // would then pass without any stack.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(after, before) << "cycling never reorders";
}

// "Editor - Draft" in front of "Viewer - Notes": the cycle must activate
// another application.
struct TwoApplicationStack {
    WindowNumber draft = 0;
    WindowNumber notes = 0;
    ProcessID viewer = 0;
};

// Same frames and shortcut as the stage with one application, but Notes belongs to Viewer. Only
// Editor is launched with activation and Draft takes the focus, so reaching Notes means bringing a
// different process to the front.
TwoApplicationStack stageTwoApplicationStack(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000C2C2")});
    TwoApplicationStack stage;
    stage.viewer = app.world()->launchApplication({.bundleIdentifier = "com.example.viewer", .name = "Viewer"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    stage.notes = app.world()->openWindow({.pid = stage.viewer, .title = "Notes", .frame = Rect(300, 150, 500, 400)});
    stage.draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 500, 400), .focused = true});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"3": {"keyCode": 45, "modifiers": 2048, "display": "Option+N"}})"));
    return stage;
}

TEST(StackCycleStartup, OptionNActivatesTheNextWindowsApplicationOrSaysItCouldNot) {
    // Each pass builds its own harness and stage, so the refusal configured in the second pass
    // can't affect the first. The trace names the case when a check fails.
    for (const bool viewerActivates : {true, false}) {
        SCOPED_TRACE(viewerActivates ? "Viewer activates" : "Viewer refuses activation");
        StartupHarness app;
        const auto stage = stageTwoApplicationStack(app);
        // Clearing the delay is how this test makes Viewer refuse activation. It is done before
        // run(), so the refusal already holds when the shortcut is pressed at second 1.
        if (!viewerActivates) app.world()->configureApplication(stage.viewer, [](SimApplication& viewer) { viewer.activationDelay.reset(); });
        std::vector<std::string> before, after;
        std::optional<WindowNumber> focused;
        app.at(1, [&] {
            before = stackOrder(app.session()->components());
            EXPECT_TRUE(std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(kCycleNextKeyCode, kCycleNextModifiers));
        });
        // The result is read two seconds after the press, so a refused activation has that long to
        // be given up and reported.
        app.at(3, [&] {
            after = stackOrder(app.session()->components());
            focused = systemFocus(app);
        });
        app.quitAt(4);
        app.run();

        const auto lines = app.messages("hotkey");
        const std::string expected = viewerActivates ? "[hotkey] Focused Viewer - Notes in Desktop 1, WorkArea 1."
                                                     : "[hotkey] Could not confirm focused-window and front-order convergence for Viewer - Notes.";
        EXPECT_TRUE(hasLine(lines, expected)) << ::testing::PrintToString(lines);
        // When Viewer refuses, the focus must still be on Draft, and the order check below applies
        // to both cases: a failed cycle may not reorder the stack either.
        EXPECT_EQ(focused, viewerActivates ? stage.notes : stage.draft);
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(after, before) << "cycling never reorders";
    }
}

}  // namespace
}  // namespace corvane::testing
