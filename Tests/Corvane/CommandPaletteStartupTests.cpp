// The command palette in the whole start-up routine: its hot key shows the
// palette loaded with the active Desktop, the pause row pauses management
// after the palette has faded out, and a Space change hides it at once.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

struct PaletteStartup {
    PaletteStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "PALETTE-DESKTOP"});
        other = app.world()->addSpace(display, {.uuid = "PALETTE-OTHER-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    }
    CommandPaletteWindowController& palette() { return *app.session()->components().commandPalette; }
    // Whatever combination the palette's shortcut has today.
    bool pressPaletteKey() {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::showCommandPalette);
        return binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    }

    StartupHarness app;
    SpaceID other{};
};

TEST(CommandPaletteStartup, ThePaletteHotKeyShowsTheLoadedPaletteAndItsPauseRowPausesManagement) {
    PaletteStartup startup;
    struct Seen {
        bool pressed = false;
        bool panelVisible = false;
        bool inputBelongsToPalette = false;
        bool loaded = false;
        bool hasSession = false;
        bool hiddenAfterRun = false;
    } seen;
    startup.app.at(1, [&] { seen.pressed = startup.pressPaletteKey(); });
    startup.app.at(2, [&] {
        auto& palette = startup.palette();
        seen.panelVisible = palette.panel() && palette.panel()->isVisible();
        seen.inputBelongsToPalette = palette.visibility();
        const auto model = palette.model();
        if (!model) return;
        seen.loaded = !model->snapshot().isLoading;
        seen.hasSession = model->snapshot().session.has_value();
        const auto rows = model->visibleCommands();
        const auto pause = std::find_if(rows.begin(), rows.end(), [](const CommandPaletteDescriptor& row) { return row.id == "pause"; });
        if (pause != rows.end()) palette.runCommand(pause - rows.begin());
    });
    startup.app.at(3, [&] { seen.hiddenAfterRun = startup.palette().panel() && !startup.palette().panel()->isVisible(); });
    startup.app.quitAt(4);
    startup.app.run();

    EXPECT_TRUE(seen.pressed);
    EXPECT_TRUE(seen.panelVisible);
    EXPECT_TRUE(seen.inputBelongsToPalette);
    EXPECT_TRUE(seen.loaded);
    EXPECT_TRUE(seen.hasSession) << "the snapshot is of the active Desktop";
    EXPECT_TRUE(seen.hiddenAfterRun);
    const auto menu = startup.app.messages("menu");
    EXPECT_NE(std::find(menu.begin(), menu.end(), "[palette] Corvane paused."), menu.end()) << ::testing::PrintToString(menu);
    EXPECT_EQ(startup.app.userDefaults().boolValue(ManagementStateController::kManagementPausedKey), true);
}

TEST(CommandPaletteStartup, ASpaceChangeHidesThePaletteAtOnce) {
    PaletteStartup startup;
    bool shown = false;
    bool hidden = false;
    startup.app.at(1, [&] {
        startup.pressPaletteKey();
    });
    startup.app.at(2, [&] {
        shown = startup.palette().presentationLifecycle().isVisible();
        startup.app.world()->showSpace(startup.other);
    });
    startup.app.at(2.5, [&] {
        hidden = startup.palette().presentationLifecycle() == CommandPalettePresentationLifecycle{} && !startup.palette().visibility() &&
                 !startup.palette().panel()->isVisible();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
}

}  // namespace
}  // namespace corvane::testing
