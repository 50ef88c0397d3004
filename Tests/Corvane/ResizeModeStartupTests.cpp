// Resize mode in the whole start-up routine: the Edit Layout hot key opens
// it over the active Desktop, its keys are taken from the focused
// application by the suppressing tap, Return commits the edited layout, and
// without that tap the mode never appears.

#include "StartupHarness.hpp"

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Sets the key code and the characters together, because the event carries both; a caller must
// pass a matching pair, such as 37 with "l" or 36 with "\r". It is a key press alone, with no
// modifiers and no key-up to follow.
InputEvent typed(std::int64_t code, std::string characters) {
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = code;
    event.charactersIgnoringModifiers = std::move(characters);
    return event;
}

// The constructor stages the whole world before the run starts, so the steps scheduled later find
// a Desktop with one window and an empty second Desktop to switch to.
struct ResizeStartup {
    ResizeStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "RESIZE-DESKTOP"});
        other = app.world()->addSpace(display, {.uuid = "RESIZE-OTHER-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    }
    // Looks the palette up through the session on each call. The tests call it from scheduled
    // steps and copy what they see into locals, which they check after the run.
    CommandPaletteWindowController& palette() { return *app.session()->components().commandPalette; }
    // Asks the manager for the current binding and presses exactly that, so the tests hold no key
    // code of their own for the command. An unbound command gives false without any press.
    bool pressEditLayoutKey() {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::resizeWorkArea);
        return binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    }
    // Compares whole lines, so an expected text needs its "[palette] " prefix and its final full
    // stop.
    bool logged(const std::string& line) const {
        const auto menu = app.messages("menu");
        return std::find(menu.begin(), menu.end(), line) != menu.end();
    }

    StartupHarness app;
    SpaceID other{};
};

// The steps lie a second apart, so each can look at what the previous key caused. The flags start
// false, so a step that never ran fails its expectation.
TEST(ResizeModeStartup, EditLayoutThenLThenReturnCommitsTheResizeAndTheKeysNeverReachTheApplication) {
    ResizeStartup startup;
    bool pressed = false;
    bool open = false;
    bool overlaysKnow = false;
    bool closed = false;
    bool movedDivider = false;
    std::size_t keysDelivered = 0;
    startup.app.at(1, [&] { pressed = startup.pressEditLayoutKey(); });
    startup.app.at(2, [&] {
        open = startup.palette().isResizeSessionOpen() && startup.palette().visibility();
        overlaysKnow = startup.palette().resizePanel() && startup.palette().resizePanel()->isVisible();
        // The count before L is posted is the baseline; key-downs delivered earlier in the run
        // must not count against the mode.
        keysDelivered = startup.app.input().keyDownsDeliveredToApplications().size();
        // The Desktop starts as one WorkArea: the guide's "Right →" splits
        // it, so that L has a divider to move.
        startup.palette().editLayout(WorkAreaEditAction::split(WorkAreaFocusDirection::right));
        // Posted after the split in the same step: with a single WorkArea there would be no
        // divider for L to act on.
        startup.app.input().post(typed(37, "l"));
    });
    startup.app.at(3, [&] {
        const auto& preview = startup.palette().editPreview();
        // The size check comes first, as it proves the split and guards the index. The comparison
        // is strict, so a first WorkArea still at 0.5 counts as not moved.
        movedDivider = preview && preview->configuration.workAreas.size() == 2 && preview->configuration.workAreas[0].widthRatio > 0.5;
        // Return goes last, since it ends the session whose preview has just been read.
        startup.app.input().post(typed(36, "\r"));
    });
    startup.app.at(4, [&] {
        closed = !startup.palette().isResizeSessionOpen() && !startup.palette().visibility();
        // Turns the baseline into a difference: 3 delivered before L and 3 now gives 0, while one
        // leaked key would give 1.
        keysDelivered = startup.app.input().keyDownsDeliveredToApplications().size() - keysDelivered;
    });
    startup.app.quitAt(5);
    startup.app.run();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(open);
    EXPECT_TRUE(overlaysKnow);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(movedDivider) << "L moved the divider right";
    EXPECT_EQ(keysDelivered, 0u) << "L and Return were swallowed";
    EXPECT_TRUE(startup.logged("[palette] Committed WorkArea resize.")) << ::testing::PrintToString(startup.app.messages("menu"));
}

// Two rounds in one run: the second press also shows that the mode can be opened again after the
// Space change closed it.
TEST(ResizeModeStartup, ASpaceChangeAndSleepCancelTheMode) {
    ResizeStartup startup;
    bool openBeforeSpaceChange = false;
    bool closedBySpaceChange = false;
    bool openBeforeSleep = false;
    bool closedBySleep = false;
    startup.app.at(1, [&] { startup.pressEditLayoutKey(); });
    startup.app.at(2, [&] {
        // Read before the Desktop changes; otherwise a mode that never opened would look like one
        // that was cancelled.
        openBeforeSpaceChange = startup.palette().isResizeSessionOpen();
        startup.app.world()->showSpace(startup.other);
    });
    startup.app.at(2.5, [&] { closedBySpaceChange = !startup.palette().isResizeSessionOpen() && !startup.palette().visibility(); });
    startup.app.at(3, [&] { startup.pressEditLayoutKey(); });
    startup.app.at(4, [&] {
        openBeforeSleep = startup.palette().isResizeSessionOpen();
        startup.app.world()->systemWillSleep();
    });
    startup.app.at(4.5, [&] { closedBySleep = !startup.palette().isResizeSessionOpen(); });
    startup.app.quitAt(5);
    startup.app.run();

    EXPECT_TRUE(openBeforeSpaceChange);
    EXPECT_TRUE(closedBySpaceChange);
    EXPECT_TRUE(openBeforeSleep);
    EXPECT_TRUE(closedBySleep);
    // The Space change supersedes the open session's explicit authority
    // before the palette releases it, so only the sleep's release cancels.
    const auto menu = startup.app.messages("menu");
    // Each ending leaves its own line, and exact counts of one keep the two apart: a second
    // "Cancelled" line would fail just as a missing one would.
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "[palette] Could not cancel resize mode: A newer focus transition superseded this operation."), 1)
        << ::testing::PrintToString(menu);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "[palette] Cancelled WorkArea resize."), 1) << ::testing::PrintToString(menu);
}

TEST(ResizeModeStartup, ARefusedKeyboardTapKeepsTheModeClosedWithNothingOnScreen) {
    ResizeStartup startup;
    // Set before the run, so the tap is already refused when the hot key arrives at second 1.
    startup.app.input().setFilterEventTapsRefused(true);
    // Both flags start true and must be turned false by the step, so the test cannot pass if that
    // step is skipped.
    bool open = true;
    bool anyWindow = true;
    startup.app.at(1, [&] { startup.pressEditLayoutKey(); });
    startup.app.at(2, [&] {
        auto& palette = startup.palette();
        open = palette.isResizeSessionOpen() || palette.visibility();
        // Tests for null rather than for visibility: a panel that was created and then hidden
        // would fail too.
        anyWindow = palette.resizePanel() != nullptr || palette.resizeGuidePanel() != nullptr || palette.editBackdropPanel() != nullptr;
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_FALSE(open);
    EXPECT_FALSE(anyWindow);
    EXPECT_TRUE(startup.logged("[palette] Could not install suppressing resize input monitor.")) << ::testing::PrintToString(startup.app.messages("menu"));
    EXPECT_EQ(startup.app.traces("resize-mode.event-tap.unavailable").size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
