// WorkArea navigation in the running program: the focus hot keys step
// through every WorkArea on screen, across two displays, resting on empty
// WorkAreas with the logical WorkArea focus and moving the pointer when a
// step lands on the other display.

#include "StartupHarness.hpp"

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace corvane::testing {
namespace {

// Option+H and Option+L, the default "Focus WorkArea left" and "right".
constexpr std::uint32_t kNavigateLeftKey = 4;
constexpr std::uint32_t kNavigateRightKey = 37;
constexpr std::uint32_t kNavigateModifier = 0x800;

// Two displays side by side showing Desktops 1 and 2, each split in two
// halves; "Editor - Draft" fills the left half of Desktop 1 and has focus.
WindowNumber stageTwoDisplays(StartupHarness& app, Rect draftFrame = Rect(40, 60, 600, 700)) {
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000050A1")});
    app.world()->addSpace(right, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000050B2")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    const WindowNumber draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = draftFrame, .focused = true});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    return draft;
}

// The hot keys' messages, in order.
std::vector<std::string> hotKeySteps(const StartupHarness& app) {
    std::vector<std::string> steps;
    std::ranges::copy_if(app.messages("hotkey"), std::back_inserter(steps), [](const std::string& line) { return line.starts_with("[hotkey] "); });
    return steps;
}


// Window moves across visible WorkAreas: Option+Shift+L moves the focused
// window from the left display's right WorkArea onto the right display's
// Desktop, and Option+H then steps back onto the WorkArea it left.
TEST(WorkAreaNavigationStartup, theMoveHotKeyCarriesTheWindowOntoTheOtherDisplaysDesktop) {
    constexpr std::uint32_t kShift = 0x200;
    StartupHarness app;
    const WindowNumber draft = stageTwoDisplays(app, Rect(760, 60, 600, 700));
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::optional<Rect> movedFrame;
    std::vector<OverlayRenderWorkArea> dropTargets;
    app.at(1, [&] {
        // The stack bar's drop targets, asked on main as the overlay host does.
        app.session()->components().stackHUDDropTargetLoader([&](std::vector<OverlayRenderWorkArea> targets) { dropTargets = std::move(targets); });
        EXPECT_TRUE(hotKeys->press(kNavigateRightKey, kNavigateModifier | kShift));
    });
    app.at(2, [&] {
        movedFrame = app.world()->accessibilityFrame(draft);
        EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier));
    });
    std::optional<LogicalWorkAreaFocus> emptied;
    std::optional<Point> pointer;
    app.at(3, [&] {
        emptied = app.session()->components().logicalWorkAreaFocus->focus();
        pointer = app.platform().windowServer->cursorLocation();
    });
    app.quitAt(4);
    app.run();

    EXPECT_EQ(hotKeySteps(app), (std::vector<std::string>{
                         "[hotkey] Assigned Editor - Draft to Desktop 2, WorkArea 1.",
                         "[hotkey] Selected Desktop 1, empty WorkArea 2.",
                     }))
        << ::testing::PrintToString(app.allMessages());
    ASSERT_TRUE(movedFrame.has_value());
    EXPECT_GE(movedFrame->minX(), 1440) << "the window sits on the right display";
    EXPECT_EQ(app.traces("workspace.window-move.cross-display-completed").size(), 1u);
    ASSERT_TRUE(emptied.has_value());
    EXPECT_EQ(emptied->workAreaID, 2);
    ASSERT_TRUE(pointer.has_value());
    EXPECT_NEAR(pointer->x, 1080, 2) << "the pointer rests at the centre of the emptied WorkArea";
    ASSERT_EQ(dropTargets.size(), 4u) << "both WorkAreas of both visible Desktops";
}

// A move within one Desktop: Option+Shift+L carries the focused window into
// the right half of its own Desktop, Option+Shift+H back into the left one.
TEST(WorkAreaNavigationStartup, theMoveHotKeysCarryTheWindowBetweenTheHalvesOfOneDesktop) {
    constexpr std::uint32_t kShift = 0x200;
    StartupHarness app;
    const WindowNumber draft = stageTwoDisplays(app);
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::optional<Rect> inRightHalf, inLeftHalf;
    app.at(1, [&] { EXPECT_TRUE(hotKeys->press(kNavigateRightKey, kNavigateModifier | kShift)); });
    app.at(2, [&] {
        inRightHalf = app.world()->accessibilityFrame(draft);
        EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier | kShift));
    });
    app.at(3, [&] { inLeftHalf = app.world()->accessibilityFrame(draft); });
    app.quitAt(4);
    app.run();

    EXPECT_EQ(hotKeySteps(app), (std::vector<std::string>{
                         "[hotkey] Assigned Editor - Draft to Desktop 1, WorkArea 2.",
                         "[hotkey] Assigned Editor - Draft to Desktop 1, WorkArea 1.",
                     }))
        << ::testing::PrintToString(app.allMessages());
    ASSERT_TRUE(inRightHalf && inLeftHalf);
    EXPECT_GE(inRightHalf->minX(), 720);
    EXPECT_LE(inRightHalf->maxX(), 1440);
    EXPECT_LT(inLeftHalf->minX(), 720);
    EXPECT_LE(inLeftHalf->maxX(), 720);
    EXPECT_TRUE(app.traces("workspace.window-move.cross-display-completed").empty());
}

TEST(WorkAreaNavigationStartup, theFocusHotKeysWalkAcrossDisplaysThroughEmptyWorkAreas) {
    StartupHarness app;
    stageTwoDisplays(app);
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::optional<LogicalWorkAreaFocus> onOtherDisplay;
    std::optional<Point> pointerOnOtherDisplay;
    app.at(1, [&] { EXPECT_TRUE(hotKeys->press(kNavigateRightKey, kNavigateModifier)); });
    app.at(2, [&] { EXPECT_TRUE(hotKeys->press(kNavigateRightKey, kNavigateModifier)); });
    app.at(3, [&] {
        onOtherDisplay = app.session()->components().logicalWorkAreaFocus->focus();
        pointerOnOtherDisplay = app.platform().windowServer->cursorLocation();
        EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier));
    });
    app.at(4, [&] { EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier)); });
    app.at(5, [&] { EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier)); });
    app.quitAt(6);
    app.run();

    EXPECT_EQ(hotKeySteps(app), (std::vector<std::string>{
                         "[hotkey] Selected Desktop 1, empty WorkArea 2.",
                         "[hotkey] Selected Desktop 2, empty WorkArea 1.",
                         "[hotkey] Selected Desktop 1, empty WorkArea 2.",
                         "[hotkey] Focused Desktop 1, WorkArea 1: Editor - Draft.",
                         "[hotkey] No visible WorkArea left of Desktop 1, WorkArea 1.",
                     }))
        << ::testing::PrintToString(app.allMessages());
    ASSERT_TRUE(onOtherDisplay.has_value());
    EXPECT_EQ(onOtherDisplay->workAreaID, 1);
    ASSERT_TRUE(pointerOnOtherDisplay.has_value());
    EXPECT_GT(pointerOnOtherDisplay->x, 1440) << "the pointer followed the step onto the right display";
    const auto completed = app.traces("workspace.directional-focus.completed");
    ASSERT_EQ(completed.size(), 4u);
    EXPECT_NE(completed[1].find("cursorMoved=true"), std::string::npos) << completed[1];
    EXPECT_NE(completed[0].find("cursorMoved=false"), std::string::npos) << completed[0];
}

// As on a desktop of several monitors, the keyboard's move to the other
// display makes its Desktop the active one, told at once (while the step
// that moved it still runs) or a moment later. Option+H pressed while
// Option+L is still crossing waits until the Desktop it reached has been
// taken in and brings the keyboard back from there; each step is answered
// with the window it focused, not superseded by its own arrival.
TEST(WorkAreaNavigationStartup, aKeyPressedWhileTheKeyboardCrossesDisplaysIsServedOnTheDesktopItReached) {
    for (const double noticeDelay : {0.0, 0.03}) {
        SCOPED_TRACE("active-Space change told after " + std::to_string(noticeDelay) + " s");
        StartupHarness app;
        const WindowNumber draft = stageTwoDisplays(app, Rect(760, 60, 600, 700));
        const ProcessID viewer = app.world()->launchApplication({.bundleIdentifier = "com.example.viewer", .name = "Viewer"});
        app.world()->openWindow({.pid = viewer, .title = "Notes", .frame = Rect(1480, 60, 600, 700)});
        for (const ProcessID pid : {viewer, app.world()->frontmostPID().value()}) {
            app.world()->configureApplication(pid, [](SimApplication& activating) { activating.activationDelay = 0.05; });
        }
        app.world()->configure([&](SimDesktopState& state) { state.activeDisplayFollowsKeyboardNoticeDelay = noticeDelay; });
        auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
        std::optional<WindowNumber> keyboard;
        app.at(1, [&] { EXPECT_TRUE(hotKeys->press(kNavigateRightKey, kNavigateModifier)); });
        app.at(1.01, [&] { EXPECT_TRUE(hotKeys->press(kNavigateLeftKey, kNavigateModifier)); });
        app.at(3, [&] {
            const auto frontmost = app.world()->frontmostPID();
            if (frontmost) keyboard = app.world()->focusedWindow(*frontmost);
        });
        app.quitAt(4);
        app.run();

        EXPECT_EQ(hotKeySteps(app), (std::vector<std::string>{
                             "[hotkey] Focused Desktop 2, WorkArea 1: Viewer - Notes.",
                             "[hotkey] Focused Desktop 1, WorkArea 2: Editor - Draft.",
                         }))
            << ::testing::PrintToString(app.messages("desktop"));
        EXPECT_EQ(keyboard, std::optional<WindowNumber>(draft));
    }
}

}  // namespace
}  // namespace corvane::testing
