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

InputEvent typed(std::int64_t code, std::string characters) {
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = code;
    event.charactersIgnoringModifiers = std::move(characters);
    return event;
}

struct ResizeStartup {
    ResizeStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "RESIZE-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    }
    CommandPaletteWindowController& palette() { return *app.session()->components().commandPalette; }
    bool pressEditLayoutKey() {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::resizeWorkArea);
        return binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    }
    bool logged(const std::string& line) const {
        const auto menu = app.messages("menu");
        return std::find(menu.begin(), menu.end(), line) != menu.end();
    }

    StartupHarness app;
};

TEST(ResizeModeStartup, EditLayoutThenLThenReturnCommitsTheResizeAndTheKeysNeverReachTheApplication) {
    ResizeStartup startup;
    bool pressed = false;
    bool open = false;
    bool overlaysKnow = false;
    bool closed = false;
    std::size_t keysDelivered = 0;
    startup.app.at(1, [&] { pressed = startup.pressEditLayoutKey(); });
    startup.app.at(2, [&] {
        open = startup.palette().isResizeSessionOpen() && startup.palette().visibility();
        overlaysKnow = startup.palette().resizePanel() && startup.palette().resizePanel()->isVisible();
        keysDelivered = startup.app.input().keyDownsDeliveredToApplications().size();
        startup.app.input().post(typed(37, "l"));
    });
    startup.app.at(3, [&] {
        startup.app.input().post(typed(36, "\r"));
    });
    startup.app.at(4, [&] {
        closed = !startup.palette().isResizeSessionOpen() && !startup.palette().visibility();
        keysDelivered = startup.app.input().keyDownsDeliveredToApplications().size() - keysDelivered;
    });
    startup.app.quitAt(5);
    startup.app.run();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(open);
    EXPECT_TRUE(overlaysKnow);
    EXPECT_TRUE(closed);
    EXPECT_EQ(keysDelivered, 0u) << "L and Return were swallowed";
    EXPECT_TRUE(startup.logged("[palette] Committed WorkArea resize.")) << ::testing::PrintToString(startup.app.messages("menu"));
}

TEST(ResizeModeStartup, ARefusedKeyboardTapKeepsTheModeClosedWithNothingOnScreen) {
    ResizeStartup startup;
    startup.app.input().setFilterEventTapsRefused(true);
    bool open = true;
    bool anyWindow = true;
    startup.app.at(1, [&] { startup.pressEditLayoutKey(); });
    startup.app.at(2, [&] {
        auto& palette = startup.palette();
        open = palette.isResizeSessionOpen() || palette.visibility();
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
