/*
 * Drives the settings window's controller through its public calls and checks what arrives at a
 * recording window and a set of fakes. SettingsWorld wires the controller to simulated user
 * defaults and login items and to a deterministic runtime, so a test advances the refresh timer by
 * running the main loop for a chosen number of seconds. Shown content piles up in the recording
 * window, and the tests compare its length before and after a step to see whether the page was
 * rebuilt. Callbacks that have no fake of their own append a line to a shared call list. Tests
 * call show before they read the window, because reading goes through the window made last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/SettingsInfoPages.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/archive/FakeSettingsArchiveController.hpp"
#include "Support/menubar/RecordingSettingsWindow.hpp"
#include "Support/shell/RecordingSupportPresenter.hpp"

namespace corvane {
namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;

// Several callbacks built in the constructor capture this, so a world has to stay at one address
// for as long as its controller can call back. Each test therefore creates it as a local and never
// moves it.
struct SettingsWorld {
    SettingsWorld() {
        // The default member initialisers have already run when this body starts, so the defaults,
        // login items and log are ready for use. Starting from Mode::disabled lets the login check
        // box test observe a real change to registered.
        preferences = std::make_shared<LaunchAtLoginPreferenceStore>(defaults, Mode::disabled);
        // The launch-at-login controller is real and only the login items beneath it are
        // simulated. A tick in the window can thus be followed both into the stored preference and
        // into the count of register calls.
        launchAtLogin = std::make_shared<LaunchAtLoginController>(preferences, std::make_shared<MainAppLaunchAtLoginService>(loginItems),
                                                                  LaunchAtLoginEligibility::automatic(), Logger(runtime, "app"));
        // The two restart-restore callbacks stay empty in this shared setup. The test that needs
        // them builds a second controller with a journal of its own.
        controller = UnifiedSettingsController::make({
            .runtime = runtime,
            .makeWindow = windows.factory(),
            .launchAtLogin = launchAtLogin,
            .settingsArchive = archive,
            .diagnostics = diagnostics,
            .support = support,
            .managementState = managementState,
            .isAccessibilityTrusted = [] { return true; },
            .requestAccessibilityPermission = [this] { calls.push_back("request accessibility"); },
            .nativeSpaceUnavailableMessage = [] { return std::nullopt; },
            .retryNativeSpaceDetection = [this] { calls.push_back("retry spaces"); },
            .isRestartRestoreEnabled = {},
            .setRestartRestoreEnabled = {},
            .userDefaults = defaults,
            .openURL = [this](const std::string& url) { calls.push_back("open " + url); },
            .loginItemsSettingsURL = [] { return std::string("file:///autostart"); },
            .bundleInfo = {},
            .operatingSystemDescription = "Debian GNU/Linux 12 (bookworm)",
            .makeAppearanceController =
                [this] {
                    // Counting inside the factory shows how often the controller asks for a new
                    // appearance pane, which the recorded pages alone would not tell.
                    ++appearanceControllersMade;
                    return std::make_shared<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
                        .store = std::make_shared<AppearanceSettingsStore>(),
                        .performExplicitly = [](const std::function<void()>& body) { body(); },
                        .applyLayout = [] {},
                        .isManagementAvailable = [] { return true; },
                        .invalidateUndoOperation = [] {},
                        .feedbackPresenter = nullptr,
                    });
                },
            .makeHotKeySettingsPage = {},
            .makeLayoutSettingsController =
                [] {
                    // One layout with a single area at 0,0 of width and height 1 is enough for the
                    // editor. Its id equals the default layout id, so the Layouts page opens with
                    // "full" selected.
                    return LayoutSettingsController::make({
                        .layoutDefinitions = [] { return std::vector<LayoutDefinition>{{"full", "Full", 1, {{1, 0, 0, 1, 1}}}}; },
                        .defaultLayoutID = [] { return std::string("full"); },
                        .isCustomLayout = [](const std::string&) { return false; },
                    });
                },
            .makeLayerSettingsController = [] { return LayerSettingsController::make({}); },
            .changelogURL = "https://corvane.app/changelog",
        });
        // The controller leaves pausing to this hook. It flips only the user's own pause; safety
        // pauses are set separately on the same state object and are not changed here.
        controller->onToggleManagement = [this] { managementState->setPaused(!managementState->isUserPaused()); };
        // Showing the selected page again is how a change in the archive gets on screen. While the
        // archive is busy this brings up the placeholder, and once it is idle the page that is
        // selected by then.
        archive->onChange = [this] { controller->showPage(controller->selectedPage()); };
    }

    // This is the newest window, so after a close and a second show it no longer refers to the one
    // the test started with.
    std::shared_ptr<testing::RecordingSettingsWindow> window() const { return windows.last(); }
    // A page hosted as a pane has no model to take a title from. The fixed text makes a title
    // check on such a page fail with a readable value instead of dereferencing null.
    std::string shownTitle() const {
        const auto* model = window()->lastModel();
        return model ? model->title : std::string("(pane)");
    }
    // The count belongs to one window and includes the first showing, so tests compare differences
    // taken on the same window rather than absolute numbers.
    std::size_t rebuilds() const { return window()->shown.size(); }

    // Members are initialised in declaration order and destroyed in reverse. The runtime and
    // session health come first because the log is constructed from them, and the log in turn
    // comes before the management state that takes it.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    // The preference store and the controller share this one object, so a test can read back a key
    // the controller wrote.
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<SimLoginItems> loginItems = std::make_shared<SimLoginItems>();
    std::shared_ptr<LaunchAtLoginPreferenceStore> preferences;
    std::shared_ptr<LaunchAtLoginController> launchAtLogin;
    std::shared_ptr<testing::FakeSettingsArchiveController> archive = std::make_shared<testing::FakeSettingsArchiveController>();
    std::shared_ptr<testing::FakeDiagnosticsExporter> diagnostics = std::make_shared<testing::FakeDiagnosticsExporter>();
    std::shared_ptr<testing::RecordingSupportPresenter> support = std::make_shared<testing::RecordingSupportPresenter>();
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, log);
    testing::RecordingSettingsWindows windows;
    // Declared after the fakes, windows and runtime it works with, so this reference is released
    // before theirs.
    std::shared_ptr<UnifiedSettingsController> controller;
    std::vector<std::string> calls;
    int appearanceControllersMade = 0;
};

TEST(SettingsWindow, ListsTenPagesInSidebarOrder) {
    std::vector<std::string> titles;
    // The position in kSettingsPages is also the sidebar row, as the next test relies on: row 0 is
    // General and row 9 is About. Reordering the pages therefore changes what a row selects.
    for (const auto page : kSettingsPages) titles.emplace_back(settingsPageTitle(page));
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Appearance", "Layouts", "Layers", "Hotkeys", "Rules", "Excluded Apps", "Launchers",
                                                "Backup & Diagnostics", "About"}));
}

TEST(SettingsWindow, SelectingARowShowsItsPageAndAnOutOfRangeRowNothing) {
    SettingsWorld world;
    world.controller->show();
    for (int row = 0; row < 10; ++row) {
        world.controller->sidebarSelectionChanged(row);
        EXPECT_EQ(world.controller->selectedPage(), kSettingsPages[static_cast<std::size_t>(row)]);
    }
    // Taken after the loop, when row 9 is selected. Row 10 is one past the end and -1 is before
    // the start; neither may index the page table, add a showing or move the selection away from
    // About.
    const auto shown = world.rebuilds();
    world.controller->sidebarSelectionChanged(10);
    world.controller->sidebarSelectionChanged(-1);
    EXPECT_EQ(world.rebuilds(), shown);
    EXPECT_EQ(world.controller->selectedPage(), SettingsPage::about);
}

TEST(SettingsWindow, OnlyOneTimerRunsAfterTwoShowsAndItRebuildsGeneral) {
    SettingsWorld world;
    world.controller->show();
    world.controller->show();
    // The second show brings the same window forward, giving one window made and two
    // presentations.
    EXPECT_EQ(world.windows.made.size(), 1u);
    EXPECT_EQ(world.window()->presentations, 2);
    const auto before = world.rebuilds();
    // Two seconds cover one tick. A second timer left over from the second show would add two
    // rebuilds here instead of one.
    world.runtime.runMainLoopFor(2.0);
    EXPECT_EQ(world.rebuilds(), before + 1) << "one tick of one timer";
    // Four more seconds bring two more ticks, three in total since the count was taken, which
    // shows that the timer repeats.
    world.runtime.runMainLoopFor(4.0);
    EXPECT_EQ(world.rebuilds(), before + 3);
}

TEST(SettingsWindow, TheTimerRebuildsOnlyGeneralAndAbout) {
    SettingsWorld world;
    world.controller->show();
    for (const auto& [page, rebuilt] : std::vector<std::pair<SettingsPage, bool>>{
             {SettingsPage::general, true}, {SettingsPage::about, true}, {SettingsPage::appearance, false}, {SettingsPage::backup, false}}) {
        world.controller->showPage(page);
        // Showing the page adds an entry of its own, so the count is taken after it and only the
        // timer's tick can change the result.
        const auto before = world.rebuilds();
        world.runtime.runMainLoopFor(2.0);
        EXPECT_EQ(world.rebuilds(), before + (rebuilt ? 1 : 0)) << settingsPageTitle(page);
    }
    // The tick that passed while Appearance was selected must not have called the factory again.
    EXPECT_EQ(world.appearanceControllersMade, 1) << "a pane's controller is made once";
}

TEST(SettingsWindow, ABusyArchiveReplacesEveryPageUntilItsCallbackRestoresIt) {
    SettingsWorld world;
    world.controller->show();
    world.controller->showPage(SettingsPage::appearance);
    // No page is requested here. The placeholder appears because the archive's change callback
    // shows the selected page again.
    world.archive->setBusy(true);
    EXPECT_EQ(world.shownTitle(), "Updating Settings");
    // The request is remembered although the placeholder stays up, which is why About and not
    // Appearance appears once the archive is idle.
    world.controller->showPage(SettingsPage::about);
    EXPECT_EQ(world.shownTitle(), "Updating Settings");
    world.controller->refresh();
    world.archive->setBusy(false);
    EXPECT_EQ(world.shownTitle(), "About");
}

TEST(SettingsWindow, ClosingStopsTheTimerIgnoresLateCallsAndReopensOnTheLastPage) {
    SettingsWorld world;
    world.controller->show();
    world.controller->showPage(SettingsPage::rules);
    world.controller->windowWillClose();
    EXPECT_FALSE(world.controller->isOpen());
    EXPECT_FALSE(world.controller->hasRefreshTimer());
    // Calls that arrive while closed do nothing.
    world.controller->showPage(SettingsPage::general);
    // A timer that survived the close would tick twice in this time.
    world.runtime.runMainLoopFor(4.0);
    world.controller->show();
    // Closing drops the window, so showing again makes a second one instead of reviving the first.
    EXPECT_EQ(world.windows.made.size(), 2u);
    // Rules is the only row the new window was told to select. The request for General made while
    // closed was neither shown nor kept for later.
    EXPECT_EQ(world.window()->selectedRows, std::vector<SettingsPage>{SettingsPage::rules});
    EXPECT_EQ(world.shownTitle(), "Rules") << "the new window shows the page left open";
}

TEST(SettingsWindow, BackupShowsRecoveryOnlyWhileRequiredAndUpdatesOnRefresh) {
    SettingsWorld world;
    // Choosing the page before show decides which one the window opens on.
    world.controller->setSelectedPage(SettingsPage::backup);
    world.controller->show();
    // The lambda fetches the last model on each call, because a refresh records a new one. Rows of
    // other kinds are skipped, and each matching title adds one.
    const auto restoreButtons = [&] {
        int count = 0;
        for (const auto& row : world.window()->lastModel()->rows) {
            if (const auto* buttons = std::get_if<SettingsButtonRow>(&row)) {
                for (const auto& button : buttons->buttons) count += button.title == "Restore Settings from Backup…";
            }
        }
        return count;
    };
    EXPECT_EQ(restoreButtons(), 0);
    // This sets the flag directly, without a change callback, so the button can only appear
    // through the refresh that follows.
    world.archive->recovering = true;
    world.controller->refresh();
    EXPECT_EQ(restoreButtons(), 1);
}

TEST(SettingsWindow, AboutNamesTheBuildAndTheSystem) {
    SettingsWorld world;
    world.controller->setSelectedPage(SettingsPage::about);
    world.controller->show();
    const auto& rows = world.window()->lastModel()->rows;
    // With no bundle information, both the version and the build fall back to "development".
    EXPECT_EQ(std::get<SettingsNote>(rows[0]).text, "Corvane development (development)");
    EXPECT_EQ(std::get<SettingsNote>(rows[1]).text, "Debian GNU/Linux 12 (bookworm)");
    // The version is text and is used, while the build is given as the number 1400 and is not, so
    // the build still reads "development".
    EXPECT_EQ(aboutVersionLine({{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 1400}}), "Corvane 1.4 (development)");
}

TEST(SettingsWindow, ActionsReachTheirServices) {
    SettingsWorld world;
    world.controller->show();
    // Each fake keeps its own list, so the order of calls is checked within one service and not
    // across services. The four callbacks that write to the shared list are checked in the order
    // they appear here.
    for (const auto action : {SettingsAction::exportSettings, SettingsAction::importSettings, SettingsAction::restoreSettingsFromBackup,
                              SettingsAction::copyDiagnostics, SettingsAction::exportDiagnostics, SettingsAction::openChangelog,
                              SettingsAction::contactSupport, SettingsAction::openLoginItemsSettings, SettingsAction::retryNativeSpaceDetection,
                              SettingsAction::requestAccessibilityPermission}) {
        world.controller->perform(action, false);
    }
    // Import and restore both end in the archive's import; only the restore asks for the
    // recovering variant.
    EXPECT_EQ(world.archive->calls, (std::vector<std::string>{"export", "import", "import recovering"}));
    EXPECT_EQ(world.diagnostics->calls, (std::vector<std::string>{"copy", "export on window"}));
    EXPECT_EQ(world.support->presentations, 1);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"open https://corvane.app/changelog", "open file:///autostart", "retry spaces",
                                                     "request accessibility"}));
}

TEST(SettingsWindow, PauseOnTheGeneralPageTogglesAndRebuilds) {
    SettingsWorld world;
    world.controller->show();
    // The test shows no page itself after this call, so the new button title must come from a
    // rebuild made by perform.
    world.controller->perform(SettingsAction::toggleManagement, false);
    EXPECT_TRUE(world.managementState->isUserPaused());
    bool resumeShown = false;
    for (const auto& row : world.window()->lastModel()->rows) {
        // Using |= keeps a match found in one row when later button rows carry other titles.
        if (const auto* buttons = std::get_if<SettingsButtonRow>(&row)) resumeShown |= buttons->buttons.front().title == "Resume Corvane";
    }
    EXPECT_TRUE(resumeShown);
}

TEST(SettingsWindow, WhileGettingStartedHoldsManagementTheGeneralPageOffersToContinueIt) {
    SettingsWorld world;
    int gettingStartedShown = 0;
    world.controller->onShowGettingStarted = [&] { ++gettingStartedShown; };
    // The row is recognised by the action of its first button, since that button's title changes
    // between pausing and resuming.
    const auto managementButtons = [&] {
        std::vector<std::string> titles;
        for (const auto& row : world.window()->lastModel()->rows) {
            const auto* buttons = std::get_if<SettingsButtonRow>(&row);
            if (!buttons || buttons->buttons.front().action != SettingsAction::toggleManagement) continue;
            for (const auto& button : buttons->buttons) titles.push_back(button.title);
        }
        return titles;
    };
    world.managementState->setSafetyPause(safety_pause_source::kOnboarding, "Finish Getting Started before window management begins");
    world.controller->show();
    // A safety pause is not the user's pause, so the first button still offers to pause while the
    // second leads back to Getting Started.
    EXPECT_EQ(managementButtons(), (std::vector<std::string>{"Pause Corvane", "Continue Getting Started…"}));
    world.controller->perform(SettingsAction::continueGettingStarted, false);
    EXPECT_EQ(gettingStartedShown, 1);

    // Another hold has another way out: the button belongs to Getting Started's.
    world.managementState->setSafetyPause(safety_pause_source::kOnboarding, std::nullopt);
    // The onboarding hold was cleared by passing no reason, and another source now holds
    // management. The page is shown again because changing the state directly does not go through
    // the controller.
    world.managementState->setSafetyPause("accessibility", "Accessibility permission is not enabled");
    world.controller->showPage(SettingsPage::general);
    EXPECT_EQ(managementButtons(), (std::vector<std::string>{"Pause Corvane"}));
}

TEST(SettingsWindow, TheLoginCheckBoxStoresTheWishAndRebuilds) {
    SettingsWorld world;
    world.controller->show();
    const auto before = world.rebuilds();
    // The second argument is the new tick. It has to reach the stored preference and lead to
    // exactly one registration, not just change the page.
    world.controller->perform(SettingsAction::launchAtLoginToggled, true);
    EXPECT_EQ(world.preferences->preference().mode, Mode::registered);
    EXPECT_EQ(world.loginItems->script().registerCalls, 1);
    EXPECT_EQ(world.rebuilds(), before + 1);
}

TEST(SettingsWindow, UntickingRestoreWritesFalseAndDoesNotRebuild) {
    SettingsWorld world;
    // The callbacks below capture these locals by reference, so they are declared before the
    // controller and outlive it.
    bool journalEnabled = true;
    std::vector<bool> journalWrites;
    // A world whose layout manager has a journal.
    auto controller = UnifiedSettingsController::make({
        .runtime = world.runtime,
        .makeWindow = world.windows.factory(),
        .launchAtLogin = world.launchAtLogin,
        .settingsArchive = world.archive,
        .diagnostics = world.diagnostics,
        .support = world.support,
        .managementState = world.managementState,
        .isAccessibilityTrusted = [] { return true; },
        .requestAccessibilityPermission = {},
        .nativeSpaceUnavailableMessage = {},
        .retryNativeSpaceDetection = {},
        .isRestartRestoreEnabled = [&] { return journalEnabled; },
        .setRestartRestoreEnabled =
            [&](bool enabled) {
                journalEnabled = enabled;
                journalWrites.push_back(enabled);
            },
        .userDefaults = world.defaults,
        .openURL = {},
        .loginItemsSettingsURL = {},
        .bundleInfo = {},
        .operatingSystemDescription = {},
        .makeAppearanceController = {},
        .makeHotKeySettingsPage = {},
    });
    // The world's own controller is never shown in this test. Both use the same window factory, so
    // the world's last window is the one made here.
    controller->show();
    const auto before = world.window()->shown.size();
    controller->perform(SettingsAction::restartRestoreToggled, false);
    // The choice is written twice: to the user defaults and to the running journal.
    EXPECT_EQ(world.defaults->boolValue("restartRestoreEnabled"), false);
    EXPECT_EQ(journalWrites, std::vector<bool>{false});
    // Unlike the login check box, this one leaves the page as it is.
    EXPECT_EQ(world.window()->shown.size(), before);
}

TEST(UnifiedSettingsPanes, TheLayoutsPageHostsTheEditorAndLeavingItEndsARecording) {
    SettingsWorld world;
    world.controller->setSelectedPage(SettingsPage::layouts);
    world.controller->show();
    const auto* shown = std::get_if<LayoutsPaneContent>(&world.window()->shown.back().content);
    ASSERT_TRUE(shown);
    // The editor is copied out of the entry because later showings add to the list that the
    // pointer looks into.
    const auto editor = shown->controller;
    EXPECT_EQ(editor->selectedLayoutID(), "full");
    int content = 0;
    // The address of a local serves as a token that stands for the opened content.
    editor->openContent(&content);
    editor->recordSelectedLayoutShortcut();
    // The later checks would pass without meaning if no recording had begun, so the test stops
    // here in that case.
    ASSERT_TRUE(editor->activeShortcutTarget());

    world.controller->showPage(SettingsPage::general);
    EXPECT_FALSE(editor->activeShortcutTarget());
    EXPECT_FALSE(editor->handleKeyDown({38, 0, "j"}));  // the key reaches its widget
    world.controller->showPage(SettingsPage::layouts);
    // The editor is kept between visits, whereas the Layers page gets a new controller each time.
    EXPECT_EQ(std::get<LayoutsPaneContent>(world.window()->shown.back().content).controller, editor);
}

TEST(UnifiedSettingsPanes, EveryShowOfTheLayersPageMakesANewPane) {
    SettingsWorld world;
    world.controller->setSelectedPage(SettingsPage::layers);
    world.controller->show();
    const auto first = std::get<LayersPaneContent>(world.window()->shown.back().content).controller;
    // Showing the page that is already selected is enough to replace its controller, and
    // layerController then follows the newest one. Code that keeps an earlier pointer would be
    // working on a pane no longer shown.
    world.controller->showPage(SettingsPage::layers);
    const auto second = std::get<LayersPaneContent>(world.window()->shown.back().content).controller;
    EXPECT_NE(first, second);
    EXPECT_EQ(world.controller->layerController(), second);
    // The factory passes no collaborators at all, so the pane has no Desktops to list and says so.
    EXPECT_EQ(second->model().note(), "No Desktops are available.");
}

}  // namespace
}  // namespace corvane
