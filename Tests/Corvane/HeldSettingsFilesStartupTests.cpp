// Settings files whose damage holds management, in the whole start-up
// routine: the log names each file, Settings › General shows it beside the
// held management with the ways back, and a layout store's reset picked
// there lifts its pause once it succeeded. The window rules are a folder
// where their file should be, which is the user's and is never moved aside.

#include "SettingsArchiveStartup.hpp"

#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace corvane::testing {
namespace {

// The buttons that follow the General page's note that starts with `text`;
// absent when no such note shows.
std::optional<std::vector<SettingsButton>> waysBackAfterNote(const SettingsPageModel& page, const std::string& text) {
    for (std::size_t index = 0; index + 1 < page.rows.size(); ++index) {
        const auto* note = std::get_if<SettingsNote>(&page.rows[index]);
        if (!note || !note->text.starts_with(text)) continue;
        const auto* buttons = std::get_if<SettingsButtonRow>(&page.rows[index + 1]);
        return buttons ? buttons->buttons : std::vector<SettingsButton>{};
    }
    return std::nullopt;
}

std::vector<std::string> titles(const std::vector<SettingsButton>& buttons) {
    std::vector<std::string> result;
    for (const SettingsButton& button : buttons) result.push_back(button.title);
    return result;
}

TEST(HeldSettingsFilesStartup, GeneralNamesEachDamagedFileWithItsWayBackAndADesktopLayoutsResetThereLiftsItsPause) {
    ArchiveStartup startup;
    for (const char* file : {"space-layouts.json", "space-layouts.json.backup"}) {
        writeFile(startup.app.settingsFolder() / file, "{ \"damaged\": [");
    }
    std::filesystem::create_directories(startup.app.settingsFolder() / "window-rules.json");
    auto alertWindows = std::make_shared<RecordingAlertWindows>();
    startup.app.services().alertWindows = alertWindows;

    std::optional<SettingsPageModel> before;
    Alert asked;
    startup.app.at(2, [&] {
        auto& settings = *startup.components().unifiedSettings;
        settings.show();
        before = settings.shownPageModel();
        settings.perform(SettingsAction::resetDesktopLayouts, false);
        if (alertWindows->windows.empty()) return;
        asked = alertWindows->last().alert;
        alertWindows->last().click(0);
    });
    std::optional<SettingsPageModel> after;
    std::optional<std::string> rulesPause;
    std::optional<std::string> layoutsPause = "not read";
    startup.app.at(5, [&] {
        rulesPause = startup.pause("window-rules");
        layoutsPause = startup.pause("space-layouts");
        after = startup.components().unifiedSettings->shownPageModel();
    });
    startup.app.quitAt(6);
    startup.app.run();

    ASSERT_TRUE(before && after);
    const auto rulesWays = waysBackAfterNote(*before, "window-rules.json: Window Rules could not be read.");
    ASSERT_TRUE(rulesWays) << "the rules' damage is shown";
    EXPECT_EQ(titles(*rulesWays), (std::vector<std::string>{"Restore Settings from Backup…", "Import Settings…"}));
    const auto layoutWays = waysBackAfterNote(*before, "space-layouts.json: ");
    ASSERT_TRUE(layoutWays) << "the Desktop layouts' damage is shown";
    EXPECT_EQ(titles(*layoutWays), (std::vector<std::string>{"Reset Desktop Layouts…", "Restore Settings from Backup…", "Import Settings…"}));
    EXPECT_EQ(layoutWays->front().action, SettingsAction::resetDesktopLayouts);

    EXPECT_EQ(asked.messageText, "Reset Desktop Layouts?") << "asked first, as from the menu";
    EXPECT_FALSE(layoutsPause) << "the reset lifted the Desktop layouts' pause";
    EXPECT_TRUE(rulesPause) << "and no other";
    EXPECT_FALSE(waysBackAfterNote(*after, "space-layouts.json: "));
    EXPECT_TRUE(waysBackAfterNote(*after, "window-rules.json: "));

    const auto logged = startup.app.allMessages();
    const auto namesRules = std::ranges::any_of(logged, [](const std::string& line) {
        return line.find("Window rules: ") != std::string::npos && line.find("window-rules.json is a link, not a regular file") != std::string::npos &&
               line.find("it had no backup, and nothing was restored.") != std::string::npos;
    });
    EXPECT_TRUE(namesRules) << "the log names the damaged rules file";
}

}  // namespace
}  // namespace corvane::testing
