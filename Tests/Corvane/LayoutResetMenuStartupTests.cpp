// The status menu's two layout resets in the whole start-up routine. A
// layout file that could not be read pauses management under its store's
// name; the reset picked from the Layouts submenu asks first, and only its
// confirming button rewrites the store and lifts that pause.

#include "SettingsArchiveStartup.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Each row of the case table drives one complete program run with a truncated layout file already
// in the settings folder. The menu item is performed at 2, the state is read again at 5, and the
// program quits at 6. The scheduled callbacks only record into locals of the loop body; nearly all
// checks wait until run() has returned.
struct LayoutResetMenuCase {
    const char* name;
    // Also decides which store storeUnavailable asks, so a row naming another file would be
    // checked against the desktop layout store.
    const char* damagedFile;
    const char* pauseSource;
    const char* itemTitle;
    const char* messageText;
    const char* confirmTitle;
    bool confirms;
};

// The menu item of the Layouts submenu with that title.
std::optional<StatusMenuItem> layoutsSubmenuItem(const MenuBarController& menuBar, const std::string& title) {
    // Looks one level deep and returns a copy of the entry. The result is empty both when there is
    // no Layouts item and when no entry has the title.
    for (const StatusMenuItem& item : menuBar.menuItems()) {
        if (item.title != "Layouts") continue;
        for (const StatusMenuItem& entry : item.submenu)
            if (entry.title == title) return entry;
    }
    return std::nullopt;
}

TEST(LayoutResetMenuStartup, AResetFromTheLayoutsMenuRunsOnlyWhenConfirmedAndLiftsItsStoresPause) {
    const LayoutResetMenuCase cases[] = {
        {"custom layouts, confirmed", "layouts.json", "layouts", "Reset Custom Layouts…", "Reset Custom Layouts?", "Reset Layouts", true},
        {"custom layouts, cancelled", "layouts.json", "layouts", "Reset Custom Layouts…", "Reset Custom Layouts?", "Reset Layouts", false},
        {"desktop layouts, confirmed", "space-layouts.json", "space-layouts", "Reset Desktop Layouts…", "Reset Desktop Layouts?",
         "Reset Desktop Layouts", true},
        {"desktop layouts, cancelled", "space-layouts.json", "space-layouts", "Reset Desktop Layouts…", "Reset Desktop Layouts?",
         "Reset Desktop Layouts", false},
    };
    for (const LayoutResetMenuCase& c : cases) {
        ArchiveStartup startup;
        // The array and the object are never closed, so the text is not valid JSON. It has to be
        // on disk before run() for start-up to meet it.
        writeFile(startup.app.settingsFolder() / c.damagedFile, "{ \"layouts\": [");
        auto alertWindows = std::make_shared<RecordingAlertWindows>();
        startup.app.services().alertWindows = alertWindows;
        const auto storeUnavailable = [&] {
            const auto& components = startup.components();
            // The recovery state is read on the model's queue, and the caller waits for the
            // answer.
            return components.modelRuntime->queue()->syncResult([&] {
                // The field is a char pointer; wrapping it in a string compares the text and not
                // the addresses.
                return std::string(c.damagedFile) == "layouts.json" ? components.layoutStore->recovery().isUnavailable()
                                                                    : components.spaceLayoutStore->recovery().isUnavailable();
            });
        };
        std::optional<std::string> pauseBefore;
        bool unavailableBefore = false;
        bool itemFound = false;
        Alert asked;
        startup.app.at(2, [&] {
            pauseBefore = startup.pause(c.pauseSource);
            unavailableBefore = storeUnavailable();
            const std::optional<StatusMenuItem> item = layoutsSubmenuItem(*startup.components().menuBar, c.itemTitle);
            itemFound = item.has_value();
            // Leaves the callback before the empty optional is dereferenced; the assertion on
            // itemFound reports it after the run.
            if (!item) return;
            startup.components().menuBar->perform(item->action, item->representedID);
            if (alertWindows->windows.empty()) return;
            asked = alertWindows->last().alert;
            // Button 0 confirms and button 1 cancels, the order the buttonTitles check below pins
            // down.
            alertWindows->last().click(c.confirms ? 0 : 1);
        });
        // If the second reading never ran, a cancelled row would still pass on the two flags
        // below, whose starting values match what it expects. This placeholder makes the pause
        // comparison fail instead.
        std::optional<std::string> pauseAfter = "not read";
        bool unavailableAfter = true;
        bool availableAfter = false;
        startup.app.at(5, [&] {
            pauseAfter = startup.pause(c.pauseSource);
            unavailableAfter = storeUnavailable();
            availableAfter = startup.components().layoutManager->effectiveManagementAvailability().isAvailable();
        });
        startup.app.quitAt(6);
        startup.app.run();

        // A failed ASSERT leaves the whole test, so the remaining rows are not run.
        ASSERT_TRUE(itemFound) << c.name;
        ASSERT_TRUE(pauseBefore) << c.name << ": the unreadable file paused management";
        EXPECT_TRUE(unavailableBefore) << c.name;
        EXPECT_EQ(asked.messageText, c.messageText) << c.name;
        EXPECT_EQ(asked.buttonTitles, (std::vector<std::string>{c.confirmTitle, "Cancel"})) << c.name;
        if (c.confirms) {
            EXPECT_FALSE(pauseAfter) << c.name;
            EXPECT_FALSE(unavailableAfter) << c.name << ": the store was rewritten";
            EXPECT_TRUE(availableAfter) << c.name << ": management runs again";
        } else {
            // pauseBefore is known to hold a value here, so equality means the same pause text is
            // still in place.
            EXPECT_EQ(pauseAfter, pauseBefore) << c.name;
            EXPECT_TRUE(unavailableAfter) << c.name << ": nothing was reset";
            EXPECT_FALSE(availableAfter) << c.name;
        }
        for (const std::string& line : startup.app.messages("menu")) EXPECT_EQ(line.find(" failed: "), std::string::npos) << c.name << ": " << line;
    }
}

}  // namespace
}  // namespace corvane::testing
