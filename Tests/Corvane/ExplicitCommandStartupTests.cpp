// User commands in the whole start-up routine: a layout hot key pressed on
// the simulated desktop reaches the layout manager's explicit model through
// the gate, and the undo that follows puts the windows back.

#include "StartupHarness.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Control+Option+1 for the "50/50" layout.
constexpr std::uint32_t kLayoutKeyCode = 18;
constexpr std::uint32_t kControlOption = 0x1800;
// Option+H and Option+L, "Focus WorkArea left" and "right".
constexpr std::uint32_t kKeyH = 4;
constexpr std::uint32_t kKeyL = 37;
constexpr std::uint32_t kOption = 0x800;

struct CommandRun {
    StartupHarness app;
    WindowNumber inbox{}, notes{};

    CommandRun() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D0A1")});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 400)});
        notes = app.world()->openWindow({.pid = editor, .title = "Notes", .frame = Rect(800, 150, 500, 400)});
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layout-hotkeys.json",
                  std::string(R"({"split-50-50": {"keyCode": 18, "modifiers": 6144, "display": "Control+Option+1"}})"));
    }
    Rect frameOf(WindowNumber window) { return app.world()->accessibilityFrame(window); }
};

// The Desktop starts with the one full-screen WorkArea; the hot key gives
// it the two halves, and its windows (both in the first WorkArea) the left one.
TEST(ExplicitCommandStartup, ALayoutHotKeySetsTheDesktopsLayoutAndTilesItsWindows) {
    CommandRun run;
    Rect inboxAfterLayout, notesAfterLayout;
    std::vector<WorkAreaDefinition> workAreas;
    run.app.at(1, [&] {
        auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(run.app.platform().hotKeys);
        EXPECT_TRUE(hotKeys->press(kLayoutKeyCode, kControlOption));
    });
    run.app.at(2, [&] {
        inboxAfterLayout = run.frameOf(run.inbox);
        notesAfterLayout = run.frameOf(run.notes);
        const auto& components = run.app.session()->components();
        workAreas = components.modelRuntime->queue()->syncResult([&] {
            const auto& profiles = components.profileStore->profilesBySpaceID();
            return profiles.empty() ? std::vector<WorkAreaDefinition>{} : profiles.begin()->second->activeLayer()->desktopConfiguration().workAreas;
        });
    });
    run.app.quitAt(3);
    run.app.run();

    const auto lines = run.app.messages("hotkey");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[hotkey] Set Desktop 1 layout to 50/50."), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(workAreas, (std::vector<WorkAreaDefinition>{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}));
    // The left half of the display, less the gaps.
    for (const Rect& frame : {inboxAfterLayout, notesAfterLayout}) {
        EXPECT_LT(frame.minX(), 20);
        EXPECT_GT(frame.width(), 600);
        EXPECT_LT(frame.maxX(), 720);
    }
}

// After the layout, Option+L rests on the empty right half and Option+H
// brings the focus back to the left half's window.
TEST(ExplicitCommandStartup, TheFocusHotKeysStepBetweenTheNewHalves) {
    CommandRun run;
    const auto hotKeys = [&] { return std::dynamic_pointer_cast<SimHotKeys>(run.app.platform().hotKeys); };
    run.app.at(1, [&] { EXPECT_TRUE(hotKeys()->press(kLayoutKeyCode, kControlOption)); });
    run.app.at(2, [&] { EXPECT_TRUE(hotKeys()->press(kKeyL, kOption)); });
    run.app.at(3, [&] { EXPECT_TRUE(hotKeys()->press(kKeyH, kOption)); });
    run.app.quitAt(4);
    run.app.run();

    std::vector<std::string> steps;
    for (const std::string& line : run.app.messages("hotkey")) {
        if (line.starts_with("[hotkey] ")) steps.push_back(line);
    }
    ASSERT_EQ(steps.size(), 3u) << ::testing::PrintToString(run.app.allMessages());
    EXPECT_EQ(steps[0], "[hotkey] Set Desktop 1 layout to 50/50.");
    EXPECT_EQ(steps[1], "[hotkey] Selected Desktop 1, empty WorkArea 2.");
    EXPECT_TRUE(steps[2].starts_with("[hotkey] Focused Desktop 1, WorkArea 1: ")) << steps[2];
}

TEST(ExplicitCommandStartup, UndoAfterTheHotKeyRestoresTheFramesFromBefore) {
    CommandRun run;
    Rect inboxBefore, inboxAfterUndo;
    std::string undone;
    run.app.at(1, [&] {
        inboxBefore = run.frameOf(run.inbox);
        std::dynamic_pointer_cast<SimHotKeys>(run.app.platform().hotKeys)->press(kLayoutKeyCode, kControlOption);
    });
    run.app.at(2, [&] {
        // The menu bar's undo path, off the main thread as the menu runs it.
        undone = run.app.session()->components().layoutManager->undoLastWindowOperation();
        inboxAfterUndo = run.frameOf(run.inbox);
    });
    run.app.quitAt(3);
    run.app.run();

    EXPECT_EQ(undone, "Undid Change Layout.");
    EXPECT_EQ(inboxAfterUndo, inboxBefore);
}

}  // namespace
}  // namespace corvane::testing
