// Find Window in the whole start-up routine: its hot key opens the palette
// at the window search, which lists the windows of the current Desktop and
// of another one the system has set up, and Return brings the chosen result
// forward.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

struct WindowSearchStartup {
    WindowSearchStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        here = app.world()->addSpace(display, {.uuid = "SEARCH-HERE"});
        there = app.world()->addSpace(display, {.uuid = "SEARCH-THERE"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        app.world()->openWindow({.pid = notes, .title = "Draft", .frame = Rect(200, 100, 600, 500), .spaces = {there}});
    }
    CommandPaletteWindowController& palette() { return *app.session()->components().commandPalette; }
    bool pressFindWindow() {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::findWindow);
        return binding && std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    }

    StartupHarness app;
    SpaceID here{};
    SpaceID there{};
    WindowNumber inbox{};
};

TEST(WindowSearchStartup, FindWindowListsWindowsOfEveryDesktopAndReturnRunsTheChosenResult) {
    WindowSearchStartup startup;
    struct Seen {
        bool pressed = false;
        bool atWindowSearch = false;
        std::vector<std::string> titles;
        std::optional<std::int64_t> draftDesktop;
        bool currentInboxFirst = false;
        bool hiddenAfterReturn = false;
    } seen;
    // The other Desktop is set up when the user has been there once.
    startup.app.at(1, [&] { startup.app.world()->showSpace(startup.there); });
    startup.app.at(3, [&] { startup.app.world()->showSpace(startup.here); });
    startup.app.at(5, [&] { seen.pressed = startup.pressFindWindow(); });
    startup.app.at(6, [&] {
        const auto model = startup.palette().model();
        if (!model) return;
        seen.atWindowSearch = model->level() == CommandPaletteModel::Level::windows && !model->awaitingWindowResults;
        for (const auto& item : model->windowResults) {
            seen.titles.push_back(item.window.title);
            if (item.window.title == "Draft") seen.draftDesktop = item.desktopNumber;
        }
        seen.currentInboxFirst = !model->windowResults.empty() && model->windowResults.front().window.title == "Inbox" &&
                                 model->windowResults.front().isCurrentDesktop;
        const auto rows = model->visibleCommands();
        const auto draft = std::find_if(rows.begin(), rows.end(), [](const CommandPaletteDescriptor& row) { return row.title == "Notes"; });
        if (draft == rows.end()) return;
        model->selectedIndex = draft - rows.begin();
        InputEvent returnKey;
        returnKey.keyCode = 36;
        startup.palette().handleKey({returnKey, ""});
    });
    startup.app.at(7, [&] { seen.hiddenAfterReturn = !startup.palette().visibility() && !startup.palette().presentationLifecycle().isVisible(); });
    startup.app.quitAt(8);
    startup.app.run();

    EXPECT_TRUE(seen.pressed);
    EXPECT_TRUE(seen.atWindowSearch);
    EXPECT_EQ(seen.titles, (std::vector<std::string>{"Inbox", "Draft"})) << ::testing::PrintToString(startup.app.messages("menu"));
    EXPECT_TRUE(seen.currentInboxFirst);
    EXPECT_EQ(seen.draftDesktop, 2);
    EXPECT_TRUE(seen.hiddenAfterReturn);
    // Draft's Desktop has no shortcut of the user's: its application is
    // brought forward instead, and the user is told where they are going.
    const auto menu = startup.app.messages("menu");
    EXPECT_NE(std::find(menu.begin(), menu.end(), "[palette] Going to Desktop 2."), menu.end()) << ::testing::PrintToString(menu);
}

// A retitle is told to what shows titles only while it is open: a title
// taken while the palette is closed is listed when Find Window opens, and one
// taken while it is open shows in its list at once.
TEST(WindowSearchStartup, FindWindowListsTheTitleTakenWhileClosedAndFollowsOneTakenWhileOpen) {
    WindowSearchStartup startup;
    const WindowNumber inbox = startup.inbox;
    int titlesPosted = 0;
    const auto count = startup.app.platform().defaultNotifications->addObserver(std::string(AutoTileController::kTrackedWindowTitleDidChange),
                                                                              [&](const Notification&) { ++titlesPosted; });
    const auto listedTitles = [&] {
        std::vector<std::string> titles;
        const auto model = startup.palette().model();
        if (!model || model->level() != CommandPaletteModel::Level::windows || model->awaitingWindowResults) return titles;
        for (const auto& item : model->windowResults) titles.push_back(item.window.title);
        return titles;
    };
    struct Seen {
        int postedWhileClosed = -1;
        std::vector<std::string> listedAtOpen;
        std::vector<std::string> listedAfterRetitle;
    } seen;
    startup.app.at(1, [&] { startup.app.world()->setWindowTitle(inbox, "Sent (1)"); });
    startup.app.at(2, [&] {
        seen.postedWhileClosed = titlesPosted;
        startup.pressFindWindow();
    });
    startup.app.at(3, [&] {
        seen.listedAtOpen = listedTitles();
        startup.app.world()->setWindowTitle(inbox, "Sent (2)");
    });
    startup.app.at(4, [&] { seen.listedAfterRetitle = listedTitles(); });
    startup.app.quitAt(5);
    startup.app.run();
    startup.app.platform().defaultNotifications->removeObserver(count);

    EXPECT_EQ(seen.postedWhileClosed, 0);
    EXPECT_NE(std::find(seen.listedAtOpen.begin(), seen.listedAtOpen.end(), "Sent (1)"), seen.listedAtOpen.end()) << ::testing::PrintToString(seen.listedAtOpen);
    EXPECT_NE(std::find(seen.listedAfterRetitle.begin(), seen.listedAfterRetitle.end(), "Sent (2)"), seen.listedAfterRetitle.end())
        << ::testing::PrintToString(seen.listedAfterRetitle);
    EXPECT_EQ(seen.listedAfterRetitle.size(), seen.listedAtOpen.size());
}

}  // namespace
}  // namespace corvane::testing
