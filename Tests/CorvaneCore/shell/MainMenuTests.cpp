/*
 * Compares the application's main menu with the expected rows and checks that configuring it
 * passes menu and actions to the host. Submenus are flattened into comparable rows, and a
 * recording host keeps what it is given so that the test can call an action back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/MainMenu.hpp"

namespace corvane {
namespace {

// One menu item reduced to what the tests compare. The defaulted equality lets whole submenus be
// checked in one expectation, order included.
struct MainMenuRow {
    std::string title;
    std::optional<MainMenuAction> action;
    std::string key;
    bool operator==(const MainMenuRow&) const = default;
};

std::vector<MainMenuRow> mainMenuRows(const MainMenuSubmenu& submenu) {
    std::vector<MainMenuRow> rows;
    // A separator is written as "-" whatever its own title is; its action and key are still
    // copied, so the expected rows require both to be empty.
    for (const auto& item : submenu.items) rows.push_back({item.isSeparator() ? "-" : item.title, item.action, item.keyEquivalent});
    return rows;
}

TEST(MainMenu, HoldsTheApplicationAndEditMenusInOrder) {
    const MainMenu menu = MainMenu::corvane();
    using enum MainMenuAction;
    // An assertion rather than an expectation, since both submenus are indexed below.
    ASSERT_EQ(menu.submenus.size(), 2u);
    EXPECT_EQ(menu.submenus[0].title, "Corvane");
    EXPECT_EQ(mainMenuRows(menu.submenus[0]), (std::vector<MainMenuRow>{
                                                   {"About Corvane", orderFrontStandardAboutPanel, ""},
                                                   {"-", std::nullopt, ""},
                                                   {"Quit Corvane", terminate, "q"},
                                               }));
    EXPECT_EQ(menu.submenus[1].title, "Edit");
    EXPECT_EQ(mainMenuRows(menu.submenus[1]), (std::vector<MainMenuRow>{
                                                   {"Cut", cut, "x"},
                                                   {"Copy", copy, "c"},
                                                   {"Paste", paste, "v"},
                                                   {"-", std::nullopt, ""},
                                                   {"Select All", selectAll, "a"},
                                               }));
}

class RecordingMainMenuHost final : public MainMenuHost {
public:
    void setMainMenu(MainMenu menu, MainMenuApplicationActions actions) override {
        menus.push_back(std::move(menu));
        installed = std::move(actions);
    }
    // A list instead of a single menu, so that a second installation would show up as a second
    // entry.
    std::vector<MainMenu> menus;
    MainMenuApplicationActions installed;
};

TEST(MainMenu, ConfiguringInstallsItOnceWithTheApplicationsActions) {
    RecordingMainMenuHost host;
    int terminations = 0;
    CorvaneApp::configureMainMenu(host, {.orderFrontStandardAboutPanel = {}, .terminate = [&] { ++terminations; }});

    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0], MainMenu::corvane());
    // Calls the stored action to prove that the host received the caller's own function; the count
    // goes from 0 to 1.
    host.installed.terminate();
    EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace corvane
