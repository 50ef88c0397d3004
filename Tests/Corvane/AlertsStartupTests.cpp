// The program's alerts in the whole start-up routine: the support dialog of
// the status menu is an alert window of its own, its copy puts the build's
// support address on the clipboard, and the main menu's Quit and About go
// through the application's quit and the same alerts.

#include "StartupHarness.hpp"

#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/MainMenu.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"
#include "Support/shell/RecordingPasteboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Replaces the alert windows, the pasteboard and the main menu host with recorders, then works the
// program's menus from timed steps and checks what the recorders hold. The fixture installs them
// before run is called, so start-up already meets them. A step triggers a menu action, reads the
// newest alert and clicks its buttons by index. The recorders belong to the fixture too, so their
// contents can still be read once the run has ended.
class StartupRecordingMainMenuHost final : public MainMenuHost {
public:
    void setMainMenu(MainMenu menu, MainMenuApplicationActions installed) override {
        // Menus pile up while the actions are overwritten, so the number of menus tells how often
        // one was installed and the actions are those of the latest call.
        menus.push_back(std::move(menu));
        actions = std::move(installed);
    }
    std::vector<MainMenu> menus;
    MainMenuApplicationActions actions;
};

struct AlertsStartup {
    // The recorders are declared below this constructor but initialised before its body runs, so
    // the pointers handed over here are already set.
    AlertsStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000C33C")});
        app.services().alertWindows = alertWindows;
        app.services().pasteboard = pasteboard;
        app.services().mainMenuHost = mainMenu;
    }
    const CorvaneAppSession::Components& components() { return app.session()->components(); }

    StartupHarness app;
    std::shared_ptr<RecordingAlertWindows> alertWindows = std::make_shared<RecordingAlertWindows>();
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::shared_ptr<StartupRecordingMainMenuHost> mainMenu = std::make_shared<StartupRecordingMainMenuHost>();
};

TEST(AlertsStartup, TheStatusMenusSupportDialogCopiesTheSupportAddress) {
    AlertsStartup startup;
    startup.app.services().supportEmailAddress = "help@corvane.example";
    std::vector<std::string> titles;
    std::vector<std::string> buttons;
    // The step relies on each alert being recorded before the call that raises it returns. Titles
    // and buttons are read before the click, because afterwards last() gives the confirmation:
    // click(1) picks the second button, "Copy Email Address", and click(0) then closes the
    // confirmation.
    startup.app.at(2, [&] {
        startup.components().menuBar->perform(StatusMenuAction::openSupport, "");
        titles.push_back(startup.alertWindows->last().alert.messageText);
        buttons = startup.alertWindows->last().alert.buttonTitles;
        startup.alertWindows->last().click(1);
        titles.push_back(startup.alertWindows->last().alert.messageText);
        startup.alertWindows->last().click(0);
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(titles, (std::vector<std::string>{"Contact Corvane Support", "Support Email Copied"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Open Email App", "Copy Email Address", "Cancel"}));
    // Comparing the complete list also shows that the address was copied exactly once.
    EXPECT_EQ(startup.pasteboard->texts, std::vector<std::string>{"help@corvane.example"});
    // No sheet host means the alert stood as a window of its own, and both alerts must be gone by
    // the end.
    EXPECT_TRUE(std::all_of(startup.alertWindows->windows.begin(), startup.alertWindows->windows.end(),
                            [](const auto& window) { return window->sheetHost == nullptr && window->isDestroyed; }));
}

TEST(AlertsStartup, TheMainMenuIsInstalledOnceAndItsQuitEndsTheRunInOrder) {
    AlertsStartup startup;
    std::string aboutText;
    // The About text is copied out before terminate is called. No quit time is set in this test,
    // so the end of the run comes from the menu's own action.
    startup.app.at(2, [&] {
        startup.mainMenu->actions.orderFrontStandardAboutPanel();
        aboutText = startup.alertWindows->last().alert.messageText + " " + startup.alertWindows->last().alert.informativeText;
        startup.mainMenu->actions.terminate();
    });
    const int status = startup.app.run();

    EXPECT_EQ(status, CorvaneApp::kExitedNormally);
    ASSERT_EQ(startup.mainMenu->menus.size(), 1u);
    EXPECT_EQ(startup.mainMenu->menus[0], MainMenu::corvane());
    // A search backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the version itself open.
    EXPECT_EQ(aboutText.rfind("Corvane Version ", 0), 0u) << aboutText;
    EXPECT_EQ(startup.app.messages("app").back(), "Corvane stopped.");
    EXPECT_FALSE(std::filesystem::exists(startup.app.settingsFolder() / "run-in-progress.json"));
}

}  // namespace
}  // namespace corvane::testing
