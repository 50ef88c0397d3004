// The command palette in the whole start-up routine: its hot key shows the
// palette loaded with the active Desktop, the pause row pauses management
// after the palette has faded out, its Corvane Menu row opens the status
// menu in the palette's place, and a Space change hides it at once.

#include "StartupHarness.hpp"

#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutEventSnapshotStore.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace corvane::testing {
namespace {

// Every test builds its own world through this: one 1440 by 900 display with two Spaces and an
// activated application owning one window, so the palette has something to load. The constructor
// only describes the world; callbacks queued with at() act on it once run() is called.
struct PaletteStartup {
    PaletteStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "PALETTE-DESKTOP"});
        other = app.world()->addSpace(display, {.uuid = "PALETTE-OTHER-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    }
    // Dereferences the session and the palette component unchecked, so call it only from an at()
    // callback, while the started session exists.
    CommandPaletteWindowController& palette() { return *app.session()->components().commandPalette; }
    // Whatever combination the palette's shortcut has today.
    bool pressPaletteKey() {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::showCommandPalette);
        // False means that the command has no binding or that the press was not taken. The cast
        // relies on the harness's platform holding a SimHotKeys.
        return binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    }

    StartupHarness app;
    SpaceID other{};
};

TEST(CommandPaletteStartup, ThePaletteHotKeyShowsTheLoadedPaletteAndItsPauseRowPausesManagement) {
    PaletteStartup startup;
    // Filled in by the timed callbacks and checked after run() returns. Every field starts false,
    // so a step that never got to its assignment fails its expectation instead of passing
    // unnoticed.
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
        // Leaving early keeps loaded and hasSession false, so a missing model shows up as failed
        // expectations rather than as a null dereference.
        if (!model) return;
        seen.loaded = !model->snapshot().isLoading;
        seen.hasSession = model->snapshot().session.has_value();
        const auto rows = model->visibleCommands();
        const auto pause = std::find_if(rows.begin(), rows.end(), [](const CommandPaletteDescriptor& row) { return row.id == "pause"; });
        // runCommand takes a position among the visible rows, not an id: a pause row found third
        // gives 3rd minus begin, which is 2. The position must come from the same list the palette
        // is showing.
        if (pause != rows.end()) palette.runCommand(pause - rows.begin());
    });
    // Read one step after the command ran, to leave time for the fade. The panel must still exist
    // and be hidden; a null panel leaves the flag false.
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
    // The log line alone would not show that the pause was stored, so the saved setting is checked
    // as well.
    EXPECT_EQ(startup.app.userDefaults().boolValue(ManagementStateController::kManagementPausedKey), true);
}

// The status item of a desktop without a tray: it only records what it
// was asked to show.
class TraylessStatusItem final : public StatusItem {
public:
    void setIcon(const StatusItemIcon&) override {}
    void setMenu(const std::vector<StatusMenuItem>& items) override { menu = items; }
    // Stores a copy of the items set at that moment. A later setMenu replaces menu but leaves the
    // recorded entry as it was, which lets the test compare the two.
    void popUpMenu(const std::optional<Rect>& place) override { poppedUp.push_back({place, menu}); }
    std::vector<StatusMenuItem> menu;
    std::vector<std::pair<std::optional<Rect>, std::vector<StatusMenuItem>>> poppedUp;
};

// Gives the first item with exactly this title, or null. The pointer refers into items, so it is
// good only while that vector lives unchanged.
const StatusMenuItem* menuItemTitled(const std::vector<StatusMenuItem>& items, const std::string& title) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const StatusMenuItem& item) { return item.title == title; });
    return found == items.end() ? nullptr : &*found;
}

TEST(CommandPaletteStartup, TheCorvaneMenuRowOpensTheTrayMenuOverThePaletteInEveryManagementState) {
    enum class State { heldByGettingStarted, pausedByUser, running };
    // Each row pairs a starting state with the titles the menu must then carry. The pause item is
    // disabled only while Getting Started holds management; a user's pause keeps it enabled as the
    // way to resume.
    const struct {
        const char* name;
        State state;
        const char* pauseTitle;
        bool pauseEnabled;
        const char* gettingStartedTitle;
    } cases[] = {
        {"held by Getting Started", State::heldByGettingStarted, "Management Paused", false, "Continue Getting Started…"},
        {"paused by the user", State::pausedByUser, "Resume Corvane", true, "Getting Started…"},
        {"running", State::running, "Pause Corvane", true, "Getting Started…"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PaletteStartup startup;
        // Without this value the start counts as a first launch, which is what puts management on
        // hold. It has to go before run(), when the start-up routine reads its settings.
        if (test.state == State::heldByGettingStarted) startup.app.userDefaults().removeValue("onboardingCompletedVersion");
        auto statusItem = std::make_shared<TraylessStatusItem>();
        // Replaced before run() so that the session gets this item when it asks for one. The
        // lambda and the test share ownership, so the recorded menus can still be read after the
        // run.
        startup.app.services().makeStatusItem = [statusItem](std::weak_ptr<StatusItemDelegate>) { return statusItem; };
        std::optional<bool> rowEnabled;
        std::optional<Rect> paletteFrame;
        std::vector<StatusMenuItem> trayMenu;
        startup.app.at(1, [&] {
            auto& components = startup.app.session()->components();
            // Getting Started opens by itself on a first launch; this is about the palette.
            if (test.state == State::heldByGettingStarted) components.menuBar->closeWindows();
            // A toggle pauses here because management is running at this point. It comes before
            // the hot key so that the palette opens with management already paused.
            if (test.state == State::pausedByUser) components.menuBar->perform(StatusMenuAction::toggleManagement, "");
            startup.pressPaletteKey();
        });
        startup.app.at(2, [&] {
            auto& palette = startup.palette();
            const auto model = palette.model();
            if (!model || !palette.panel()) return;
            const auto rows = model->visibleCommands();
            const auto row = std::find_if(rows.begin(), rows.end(), [](const CommandPaletteDescriptor& row) { return row.title == "Corvane Menu"; });
            if (row == rows.end()) return;
            rowEnabled = row->isEnabled;
            // Taken before the command runs, because that hides the palette and the menu is
            // expected at the place it had while open.
            paletteFrame = palette.panel()->frame();
            palette.runCommand(row - rows.begin());
        });
        startup.app.at(3, [&] {
            // The tray's icon opening its menu at the same moment.
            startup.app.session()->components().menuBar->menuNeedsUpdate();
            // Captured after the refresh, so it holds what the tray itself would show, to be
            // compared with the copy recorded when the palette's row opened the menu.
            trayMenu = statusItem->menu;
        });
        startup.app.quitAt(4);
        startup.app.run();

        // An empty optional also fails here, so this covers a row that was never found. Since
        // paletteFrame is set right after rowEnabled, a pass also means that the place comparison
        // below has a real frame to compare with.
        EXPECT_EQ(rowEnabled, true);
        // Has to stop the test on failure, since front() on an empty vector is undefined. Exactly
        // one entry also rules out the menu opening twice.
        ASSERT_EQ(statusItem->poppedUp.size(), 1u);
        const auto& [place, shown] = statusItem->poppedUp.front();
        EXPECT_EQ(place, paletteFrame) << "the menu opens where the palette was";
        EXPECT_EQ(shown, trayMenu) << "the same items, in the same order, with the same enabled states";
        const StatusMenuItem* pause = menuItemTitled(shown, test.pauseTitle);
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(pause->isEnabled, test.pauseEnabled);
        EXPECT_NE(menuItemTitled(shown, test.gettingStartedTitle), nullptr);
        EXPECT_NE(menuItemTitled(shown, "Quit Corvane"), nullptr);
    }
}

TEST(CommandPaletteStartup, ASpaceChangeHidesThePaletteAtOnce) {
    PaletteStartup startup;
    bool shown = false;
    bool hidden = false;
    startup.app.at(1, [&] {
        startup.pressPaletteKey();
    });
    startup.app.at(2, [&] {
        // Recorded before the switch, so that the hidden check cannot pass merely because the
        // palette never opened.
        shown = startup.palette().presentationLifecycle().isVisible();
        startup.app.world()->showSpace(startup.other);
    });
    startup.app.at(2.5, [&] {
        // Comparing with a default-constructed lifecycle asks for more than isVisible() being
        // false: the whole presentation state must be back at its start, with input released and
        // the panel off screen.
        hidden = startup.palette().presentationLifecycle() == CommandPalettePresentationLifecycle{} && !startup.palette().visibility() &&
                 !startup.palette().panel()->isVisible();
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
}

// The selection monitor notices a switch to another Desktop of the same
// display before the system's Space notice arrives. That change needs no
// focus route: the palette stays open, the automatic side is not told, and
// only the shortcut router's snapshot is refreshed. The Space notice that
// follows hides the palette.
TEST(CommandPaletteStartup, ASameDisplaySelectionChangeLeavesThePaletteOpenUntilTheSpaceNoticeArrives) {
    PaletteStartup startup;
    // The key code and modifier for Control-Right; bit 18 is 0x40000.
    constexpr std::int64_t kRightArrow = 124;
    constexpr std::uint64_t kControl = 1ull << 18;
    struct Seen {
        bool shown = false;
        bool openAfterSelectionChange = false;
        std::optional<std::string> monitoredSpace;
        std::optional<std::string> snapshotSpace;
        std::size_t selectedDesktopChanges = 0;
        bool hiddenAfterSpaceNotice = false;
    } seen;
    startup.app.at(1, [&] { startup.pressPaletteKey(); });
    startup.app.at(2, [&] {
        seen.shown = startup.palette().visibility();
        // The display shows the other Desktop; the notice is still to come.
        startup.app.world()->configure([&](SimDesktopState& state) { state.displays.front().currentSpace = startup.other; });
        // The state was edited in place, where the previous test used showSpace, and a key press
        // follows it. The monitor is expected to pick up the new selection although no Space
        // notice has been posted yet.
        startup.app.input().keyDown(kRightArrow, kControl);
    });
    startup.app.at(2.5, [&] {
        const auto& components = startup.app.session()->components();
        seen.openAfterSelectionChange = startup.palette().visibility() && startup.palette().panel()->isVisible();
        if (const auto& selection = components.desktopSelection->lastSelection()) seen.monitoredSpace = selection->descriptor;
        if (const auto space = components.desktopShortcutSnapshots->snapshot().selectedSpace) seen.snapshotSpace = space->key();
        // Counted before the notice below is posted, so that anything the notice itself sets off
        // cannot add to the number.
        seen.selectedDesktopChanges = startup.app.traces("workspace.selected-desktop.changed").size();
        startup.app.platform().workspaceNotifications->post({std::string(workspace_notification::kActiveSpaceDidChange)});
    });
    startup.app.at(3, [&] { seen.hiddenAfterSpaceNotice = !startup.palette().visibility() && !startup.palette().panel()->isVisible(); });
    startup.app.quitAt(3.5);
    startup.app.run();

    EXPECT_TRUE(seen.shown);
    // Stops here if empty, both because the next line dereferences it and because two empty
    // optionals would compare equal in the snapshot check further down.
    ASSERT_TRUE(seen.monitoredSpace.has_value()) << "the monitor saw the change";
    EXPECT_NE(seen.monitoredSpace->find("PALETTE-OTHER-DESKTOP"), std::string::npos) << *seen.monitoredSpace;
    EXPECT_TRUE(seen.openAfterSelectionChange);
    EXPECT_EQ(seen.snapshotSpace, seen.monitoredSpace) << "the shortcut router's snapshot was refreshed";
    EXPECT_EQ(seen.selectedDesktopChanges, 0u) << "the route ran nothing else";
    EXPECT_TRUE(seen.hiddenAfterSpaceNotice);
}

}  // namespace
}  // namespace corvane::testing
