// The Launchers pane's model over a real launcher store: its rows, the
// status line after each action, the alerts of refused additions, and the
// reset of an unreadable list.

#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/TestSupport.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Row = LauncherSettingsController::Row;
using testing::writeFile;
using Tone = LauncherSettingsController::StatusTone;
using Info = std::map<std::string, BundleInfoValue>;

// Each test installs simulated application bundles, opens the pane and drives the controller, then
// reads its rows, status line and recorded alerts. The fixture holds the shared state: a store
// over a file in a scratch folder, a simulated desktop that supplies the bundles, and a recorder
// in place of real alerts. The pane changes the store through the changeLaunchers callback, whose
// returned count the test chooses. openPane has to run before pane or store is used, since both
// pointers start out null, and a bundle is installed before its path is added.
class LauncherPaneSheetHost final : public AlertSheetHost {};

class LauncherSettingsControllerTest : public ::testing::Test {
protected:
    // The folder has to exist before a test body runs, because create_symlink does not create
    // missing parent folders.
    void SetUp() override { std::filesystem::create_directories(folder.path()); }

    // Each call builds a new store on the same file path and a new controller, and replaces the
    // previous pair. The alert recorder and the notification centre carry over, so counts taken
    // after a second call include what the first pane caused.
    std::shared_ptr<LauncherSettingsController> openPane(bool withWindow = true) {
        store = std::make_shared<LauncherFileStore>(runtime, log, notifications, platform.applicationBundles,
                                                    LauncherFileStore::Configuration{.builtIns = builtIns, .fileURL = file, .ownBundleIdentifier = "dev.corvane.app"});
        // The lookup of installed names finds nothing here, so a built-in row takes its name from
        // the built-in set or falls back to its identifier.
        pane = LauncherSettingsController::make({
            .store = store,
            .changeLaunchers = [this](const std::function<void(LauncherStore&)>& change) {
                ++changes;
                change(*store);
                // The controller treats this number as the tracked windows the change detached: 0
                // gives "Launchers saved.", while 2 adds "2 tracked window(s) were detached" to
                // the line.
                return detachedPerChange;
            },
            .runningApplications = [] { return std::vector<std::shared_ptr<RunningApplication>>{}; },
            .installedApplicationName = [](const std::string&) { return std::optional<std::string>{}; },
            .alerts = alerts,
            .mainQueue = runtime.mainQueue(),
            .notifications = notifications,
        });
        // The flag and the pointer describe the same window and have to agree. sheetHost is also
        // the object the alert test expects to find as the alert's window.
        pane->hasWindow = withWindow;
        pane->window = withWindow ? &sheetHost : nullptr;
        pane->reload();
        return pane;
    }
    // The info values decide whether a bundle qualifies: in these tests LSUIElement set to true is
    // accepted, while an empty map is refused with openToVerify.
    void install(const std::string& path, const std::string& bundleIdentifier, const std::string& name, Info info) {
        ApplicationBundleInfo bundle{bundleIdentifier, std::nullopt, name};
        bundle.info = std::move(info);
        desktop.world()->installApplicationBundle(path, bundle);
    }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const Row& row : pane->rows()) names.push_back(row.name);
        return names;
    }
    // Drains the main queue first so that notifications still waiting there are counted. The
    // result is the total since the test began, so a test has to compare two calls.
    std::size_t postedChanges() {
        runtime.runUntilIdle(0);
        std::size_t count = 0;
        for (const Notification& notification : notifications->postedNotifications()) {
            if (notification.name == default_notification::kLaunchersDidChange) ++count;
        }
        return count;
    }

    // The order of the members matters, because each initializer uses earlier ones: desktop needs
    // runtime, platform needs desktop, log needs systemLog, and file needs folder. Destruction
    // runs in reverse, so pane and store go before what they were built from.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    testing::ScratchFolder folder;
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::filesystem::path file = folder / "launchers.json";
    // Identifiers and names are separate lists. Five identifiers and four names give four rows,
    // because two identifiers belong to Raycast Beta.
    LauncherSet builtIns{{"com.apple.Spotlight", "com.raycast.macos", "com.raycast.macos.beta", "com.raycast-x.macos", "com.runningwithcrayons.Alfred"},
                         {"Raycast", "Raycast Beta", "Alfred", "Spotlight"}};
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    LauncherPaneSheetHost sheetHost;
    std::shared_ptr<LauncherFileStore> store;
    std::shared_ptr<LauncherSettingsController> pane;
    int changes = 0;
    int detachedPerChange = 0;
};

// Identifiers that share a row are sorted as well: com.raycast-x.macos comes before
// com.raycast.macos.beta because '-' sorts before '.'.
TEST_F(LauncherSettingsControllerTest, TheDefaultBuiltInsAreFourUnselectableRowsSortedByName) {
    openPane();
    EXPECT_EQ(pane->rows(), (std::vector<Row>{
                                {"Alfred", "Built in \u00B7 com.runningwithcrayons.Alfred", std::nullopt},
                                {"Raycast", "Built in \u00B7 com.raycast.macos", std::nullopt},
                                {"Raycast Beta", "Built in \u00B7 com.raycast-x.macos, com.raycast.macos.beta", std::nullopt},
                                {"Spotlight", "Built in \u00B7 com.apple.Spotlight", std::nullopt},
                            }));
    // A row without a user bundle identifier cannot be selected, and a selection forced onto rows
    // 0 and 1 must still leave Remove disabled.
    EXPECT_FALSE(pane->canSelectRow(0));
    pane->selectionChanged({0, 1});
    EXPECT_FALSE(pane->removeEnabled());
    EXPECT_EQ(pane->statusText(), "Only the built-in launchers are in use.");
    EXPECT_EQ(pane->statusTone(), Tone::secondary);
    EXPECT_FALSE(pane->resetVisible());

    // An identifier without a known name takes the installed application's
    // name, else its own; a name without an identifier is a row of its own.
    const auto rows = LauncherSettingsController::builtInRows(
        LauncherSet{{"com.example.finder", "org.example.zeta"}, {"alpha"}},
        [](const std::string& id) { return id == "com.example.finder" ? std::optional<std::string>("Finder") : std::nullopt; });
    // The sort ignores letter case: by bytes "Finder" would come before "alpha".
    EXPECT_EQ(rows, (std::vector<Row>{{"alpha", "Built in", std::nullopt},
                                      {"Finder", "Built in \u00B7 com.example.finder", std::nullopt},
                                      {"org.example.zeta", "Built in \u00B7 org.example.zeta", std::nullopt}}));
}

// Docked lacks LSUIElement, Spot carries a built-in identifier, and Quick qualifies, so a single
// call has to save one application and refuse two.
TEST_F(LauncherSettingsControllerTest, AddingSavesWhatQualifiesAndListsWhatWasRefusedInOneAlert) {
    install("/apps/Docked.app", "com.example.docked", "Docked", Info{});
    install("/apps/Spot.app", "com.apple.Spotlight", "Spot", Info{{"LSUIElement", true}});
    install("/apps/Quick.app", "com.example.quick", "Quick", Info{{"LSUIElement", true}});
    openPane();
    pane->addApplications({"/apps/Docked.app", "/apps/Spot.app", "/apps/Quick.app"});

    // "Alfred" sorts before "Quick", so finding Quick in front shows that the user's launchers are
    // listed ahead of the built-in ones.
    EXPECT_EQ(rowNames().front(), "Quick");
    EXPECT_EQ(pane->rows().front().userBundleIdentifier, "com.example.quick");
    EXPECT_TRUE(pane->canSelectRow(0));
    EXPECT_EQ(pane->statusText(), "Launchers saved.");
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "2 apps weren't added");
    // The refusals appear in the order the paths were given, separated by a blank line.
    EXPECT_EQ(alerts->presented[0].alert.informativeText,
              LauncherStoreError::openToVerify("Docked").description() + "\n\n" + LauncherStoreError::alreadyBuiltIn("Spot").description());
    EXPECT_EQ(alerts->presented[0].window, &sheetHost);

    detachedPerChange = 2;
    install("/apps/Other.app", "com.example.other", "Other", Info{{"LSUIElement", true}});
    pane->addApplications({"/apps/Other.app"});
    EXPECT_EQ(pane->statusText(), "Launchers saved; 2 tracked window(s) were detached.");
}

// When nothing was accepted the status keeps its text from the reload, and a single refusal uses
// the singular title.
TEST_F(LauncherSettingsControllerTest, AddingOnlyRefusedAppsChangesNoStatusAndShowsTheAlertAlone) {
    install("/apps/Docked.app", "com.example.docked", "Docked", Info{});
    openPane();
    pane->addApplications({"/apps/Docked.app"});
    EXPECT_EQ(pane->statusText(), "Only the built-in launchers are in use.");
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "One app wasn't added");
}

// A damaged file behind a link, the user's and never moved aside.
TEST_F(LauncherSettingsControllerTest, AnUnreadableListOffersTheResetAndTheResetStatusSurvivesItsOwnNotification) {
    writeFile(file.parent_path() / "elsewhere.json", std::string("{not json"));
    std::filesystem::create_symlink(file.parent_path() / "elsewhere.json", file);
    openPane();
    EXPECT_TRUE(pane->resetVisible());
    EXPECT_EQ(pane->statusTone(), Tone::orange);
    // Stops the test before the next line would dereference an empty warning.
    ASSERT_TRUE(store->recoveryState().warning());
    EXPECT_EQ(pane->statusText(), *store->recoveryState().warning());

    install("/apps/Quick.app", "com.example.quick", "Quick", Info{{"LSUIElement", true}});
    // Quick would qualify on its own. It is refused because the list needs recovery first, and the
    // alert then carries that error as its title instead of a count of applications.
    pane->addApplications({"/apps/Quick.app"});
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, LauncherStoreError::recoveryRequired().description());

    // This call only asks. The reset runs once the alert is answered with index 0, the position of
    // "Reset" among the button titles.
    pane->confirmReset();
    ASSERT_EQ(alerts->presented.size(), 2u);
    EXPECT_EQ(alerts->presented[1].alert.messageText, "Reset Launchers?");
    EXPECT_EQ(alerts->presented[1].alert.buttonTitles, (std::vector<std::string>{"Reset", "Cancel"}));
    alerts->answerLast(0);
    // Delivers the notification caused by the reset. If the pane's answer to it rebuilt the status
    // line, the reset message checked below would be lost.
    runtime.runUntilIdle(0);
    EXPECT_FALSE(pane->resetVisible());
    EXPECT_EQ(pane->statusText(), "Launcher settings were reset.");
    EXPECT_EQ(pane->statusTone(), Tone::secondary);
}

TEST_F(LauncherSettingsControllerTest, RemovingTwoSelectedLaunchersPostsTwiceAndWithoutAWindowNoPanelOrConfirmationShows) {
    install("/apps/Quick.app", "com.example.quick", "Quick", Info{{"LSUIElement", true}});
    install("/apps/Other.app", "com.example.other", "Other", Info{{"LSUIElement", true}});
    openPane();
    pane->addApplications({"/apps/Quick.app", "/apps/Other.app"});
    // The additions may have posted changes of their own, so the removal is measured as a
    // difference from this count.
    const std::size_t postedBefore = postedChanges();
    // Rows 0 and 1 are the user's launchers and row 2 is the built-in Alfred. Removal has to pass
    // over Alfred, which leaves two removals and one notification for each.
    pane->selectionChanged({0, 1, 2});
    EXPECT_TRUE(pane->removeEnabled());
    pane->removeSelectedLaunchers();
    EXPECT_EQ(postedChanges() - postedBefore, 2u);
    EXPECT_TRUE(store->userLaunchers().empty());
    EXPECT_EQ(pane->statusText(), "Launchers updated. Their windows can be tiled again.");

    int panels = 0;
    openPane(false);
    const auto panel = pane->openPanel.add([&](const auto&, auto) { ++panels; });
    pane->chooseApplications();
    pane->confirmReset();
    EXPECT_EQ(panels, 0);
    // The recorder is shared by both panes, so this also shows that the earlier additions and
    // removals raised no alert.
    EXPECT_TRUE(alerts->presented.empty());
}

}  // namespace
}  // namespace corvane
