// The whole program on the X11 vocabulary: the status menu, the Settings
// window's pages, the alerts of the menu's items and the command palette's
// rows say nothing of the platform the simulated desktop stands in for, its
// programs or its key symbols.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/SettingsPage.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/ForeignPlatformWords.hpp"
#include "Support/menubar/RecordingSettingsWindow.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"

namespace corvane::testing {
namespace {

// Runs a whole simulated session with the X11 names in place, gathers the texts it shows and logs
// into plain string lists, and expects none of them to match the foreign-word pattern. Each
// collect overload flattens one kind of model by appending to a list its caller owns, and foreign
// then reduces such a list to its offenders. The test registers callbacks at rising simulated
// times, which fill vectors captured by reference. The checks on those vectors come after run()
// returns, so the vectors must outlive the callbacks.
void collect(const std::vector<StatusMenuItem>& items, std::vector<std::string>& texts) {
    for (const StatusMenuItem& item : items) {
        texts.push_back(item.title);
        texts.push_back(item.toolTip);
        // A submenu's entries follow their parent, whatever the depth; an item with an empty
        // submenu ends the recursion.
        collect(item.submenu, texts);
    }
}

void collect(const SettingsPageModel& page, std::vector<std::string>& texts) {
    texts.push_back(page.title);
    for (const SettingsRow& row : page.rows) {
        // The row is a variant, and the row types have different fields, so the choice has to be
        // made with if constexpr: a plain if would not compile for a type without the field.
        // decay_t strips the const reference from decltype(shown), without which no is_same test
        // would hold. A row type not named here adds no text.
        std::visit(
            [&texts](const auto& shown) {
                using Row = std::decay_t<decltype(shown)>;
                if constexpr (std::is_same_v<Row, SettingsSectionTitle> || std::is_same_v<Row, SettingsNote>) texts.push_back(shown.text);
                if constexpr (std::is_same_v<Row, SettingsCheckBox>) texts.push_back(shown.title);
                if constexpr (std::is_same_v<Row, SettingsStatusRow>) texts.insert(texts.end(), {shown.title, shown.detail});
                if constexpr (std::is_same_v<Row, SettingsButtonRow>) {
                    for (const SettingsButton& button : shown.buttons) texts.push_back(button.title);
                }
            },
            row);
    }
}

// Returns the offending texts whole instead of a yes or no, so that comparing the result with an
// empty vector prints them when an expectation fails.
std::vector<std::string> foreign(const std::vector<std::string>& texts) {
    // Static, so the pattern is compiled on the first call only; regex_search then finds a word
    // anywhere in a text.
    static const std::regex words(kForeignPlatformWords);
    std::vector<std::string> found;
    for (const std::string& text : texts) {
        if (std::regex_search(text, words)) found.push_back(text);
    }
    return found;
}

void collect(const CommandPaletteModel& model, std::vector<std::string>& texts) {
    for (const CommandPaletteDescriptor& descriptor : model.visibleCommands()) {
        const CommandPaletteRowContent row = commandPaletteRowContent(descriptor, std::nullopt);
        texts.push_back(row.title);
        texts.push_back(row.subtitle.value_or(""));
        if (const auto* badge = std::get_if<command_palette_row_accessory::ShortcutBadge>(&row.accessory)) texts.push_back(badge->text);
        if (const auto* subList = std::get_if<command_palette_row_accessory::SubListChevron>(&row.accessory)) {
            // Title and key are joined into one entry so the test can check that they belong
            // together: "Find Window" with the key "Alt+F" gives "Find Window Alt+F". A row
            // without a key ends in "(no key)" and so cannot match that.
            texts.push_back(row.title + " " + subList->shortcut.value_or("(no key)"));
        }
    }
}

TEST(PlatformVocabularyStartup, OnX11TheMenuTheSettingsPagesTheMenusAlertsAndThePaletteNameNoOtherPlatform) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000C44C")});
    // Names and launchers are replaced before run(), as are the window services below, so the
    // callbacks read a session that runs with them.
    app.platform().desktopSystemNames = x11DesktopSystemNames();
    app.platform().launchers = x11PlatformLaunchers();
    const auto alertWindows = std::make_shared<RecordingAlertWindows>();
    app.services().alertWindows = alertWindows;
    RecordingSettingsWindows settingsWindows;
    app.services().makeSettingsWindow = settingsWindows.factory();

    std::vector<std::string> menu;
    std::vector<std::string> pages;
    std::vector<std::string> alerts;
    std::vector<std::string> palette;
    app.at(1, [&] {
        const auto binding = app.session()->components().hotKeyManager->binding(HotKeyCommand::showCommandPalette);
        // A failed ASSERT inside a callback leaves only that lambda, and the run goes on; the
        // check after the run that the palette list is not empty still notices a palette that
        // never opened.
        ASSERT_TRUE(binding);
        std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(binding->keyCode, binding->modifiers);
    });
    app.at(2, [&] {
        if (const auto model = app.session()->components().commandPalette->model()) collect(*model, palette);
    });
    app.at(2.5, [&] {
        const auto& components = app.session()->components();
        collect(components.menuBar->menuItems(), menu);
        components.unifiedSettings->show();
        for (const SettingsPage page : kSettingsPages) {
            // The shown model belongs to the page selected last, so each page has to be shown
            // before its texts are collected.
            components.unifiedSettings->showPage(page);
            if (const auto& shown = components.unifiedSettings->shownPageModel()) collect(*shown, pages);
        }
        // One alert is up at a time: each is read and closed before the next.
        for (const StatusMenuAction action : {StatusMenuAction::showUnexpectedTerminationNotice, StatusMenuAction::openSupport, StatusMenuAction::checkForUpdates}) {
            // The recorder's list keeps growing over the actions, so the size beforehand marks
            // where this action's alerts start: with one alert already recorded, before is 1 and
            // reading begins at index 1.
            const std::size_t before = alertWindows->windows.size();
            components.menuBar->perform(action, "");
            for (std::size_t index = before; index < alertWindows->windows.size(); ++index) {
                const auto& window = alertWindows->windows[index];
                alerts.push_back(window->alert.messageText);
                alerts.push_back(window->alert.informativeText);
                alerts.insert(alerts.end(), window->alert.buttonTitles.begin(), window->alert.buttonTitles.end());
                window->closeByUser();
            }
        }
    });
    // What the session has written to its log by then is read too, by
    // whoever ran `corvane --simulate` at a Linux desktop.
    std::vector<std::string> log;
    // Taken just before the connection is lost at 2.6, so what is later looked up in this copy was
    // logged while the connection was still up.
    app.at(2.55, [&] { log = app.allMessages(); });
    // The display connection lost: the General page and the log say why management is held.
    app.at(2.6, [&] { app.world()->setTrusted(false); });
    app.at(5, [&] {
        const auto& settings = app.session()->components().unifiedSettings;
        settings->showPage(SettingsPage::general);
        // Appended to the same list as the earlier pages, so one vocabulary check covers the
        // General page both before and after the loss.
        if (const auto& shown = settings->shownPageModel()) collect(*shown, pages);
    });
    app.quitAt(5.5);
    app.run();

    // An empty list has no foreign words either, so without these assertions the checks below
    // would pass when nothing had been collected.
    ASSERT_FALSE(menu.empty());
    ASSERT_FALSE(pages.empty());
    ASSERT_GE(alertWindows->windows.size(), 3u);
    ASSERT_FALSE(palette.empty());
    EXPECT_EQ(foreign(palette), std::vector<std::string>{});
    // The keys the README's table names beside the rows they open, in the
    // platform's key names.
    for (const char* keyed : {"Find Window Alt+F", "Edit Layout Alt+R"}) {
        EXPECT_NE(std::ranges::find(palette, keyed), palette.end()) << keyed << " in " << ::testing::PrintToString(palette);
    }
    EXPECT_EQ(foreign(menu), std::vector<std::string>{});
    EXPECT_EQ(foreign(pages), std::vector<std::string>{});
    EXPECT_EQ(foreign(alerts), std::vector<std::string>{});
    // The platform's words there, and its keys as a sentence names them.
    // The log read again after the loss: what failed for want of the
    // connection says so in the platform's words too.
    const std::vector<std::string> lost = app.allMessages();
    // The hyphen limits this to keys written as part of a shortcut: "Command-L" matches, while
    // "Command Palette" does not.
    const std::regex sentenceKeys("\\b(Command|Option)-");
    std::vector<std::string> foreignLog = foreign(lost);
    // Adds to the lines already found, so a line that breaks both rules is listed twice; the
    // expected result is empty either way.
    std::ranges::copy_if(lost, std::back_inserter(foreignLog), [&](const std::string& line) { return std::regex_search(line, sentenceKeys); });
    EXPECT_EQ(foreignLog, std::vector<std::string>{});
    EXPECT_NE(std::ranges::find(log, "Desktop switching is handled by the window manager; Corvane observes native changes to update WorkArea focus."),
              log.end());
    // Searched as a substring, so the sentence may stand inside a longer log line; the
    // std::ranges::find checks around it need an entry that is equal as a whole.
    EXPECT_TRUE(std::ranges::any_of(lost, [](const std::string& line) {
        return line.find("The display connection is lost, so no window can be read or moved.") != std::string::npos;
    })) << ::testing::PrintToString(lost);
    EXPECT_NE(std::ranges::find(lost, "The display connection was lost; management entered a safety pause."), lost.end());
    EXPECT_NE(std::ranges::find(pages, "The display connection is lost"), pages.end()) << ::testing::PrintToString(pages);
    EXPECT_NE(std::find(alerts.begin(), alerts.end(), "The system" + std::string(MenuBarController::kUnexpectedTerminationTextRest)), alerts.end());
}

}  // namespace
}  // namespace corvane::testing
