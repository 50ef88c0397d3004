/*
 * Runs the excluded-apps settings pane against a file store in a scratch folder, with simulated
 * app bundles and recorded alerts. A test prepares the files it needs, calls open() to build the
 * store and the pane, then acts on the pane and reads its status text and rows. Changes leave the
 * pane through two callbacks: one receives the full set of excluded identifiers and returns how
 * many windows were detached, the other takes windows back after a removal. The fixture records
 * both, so saved state and side effects can be checked together.
 */
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

namespace corvane {
namespace {

class AppExclusionSettingsControllerTest : public ::testing::Test {
protected:
    // Installs bundles under the paths the tests pick. The anonymous one has no bundle identifier,
    // which makes it the one app here that cannot be excluded.
    AppExclusionSettingsControllerTest() {
        desktop.world()->installApplicationBundle("/apps/notes.desktop", {"notes", "Notes", std::nullopt});
        desktop.world()->installApplicationBundle("/apps/atlas.desktop", {"atlas", "Atlas", std::nullopt});
        desktop.world()->installApplicationBundle("/apps/zed.desktop", {"zed", "Zed", std::nullopt});
        desktop.world()->installApplicationBundle("/apps/anonymous.desktop", {std::nullopt, "Anonymous", std::nullopt});
    }

    // Builds the store here and not in the constructor, so a test can first put a damaged file at
    // the path. The callbacks capture the fixture, so the pane must not outlive it; the tests hold
    // it in a local variable.
    std::shared_ptr<AppExclusionSettingsController> open() {
        store = std::make_shared<UserAppExclusionFileStore>(runtime, log.desktop(), notifications, platform.applicationBundles, file);
        auto made = AppExclusionSettingsController::make({
            .store = store,
            .applyUserAppExclusions =
                [this](const std::set<std::string>& ids) {
                    // Keeps each whole set in call order, so applied.back() is the state after the
                    // latest change and not just the app added last.
                    applied.push_back(ids);
                    return trackedWindows;
                },
            .readmitWindows = [this] { ++readmissions; },
            .managementState = managementState,
            .alerts = alerts,
            .mainQueue = runtime.mainQueue(),
        });
        // Without a window the pane offers neither the open panel nor the reset question, so this
        // is set for the ordinary tests.
        made->hasWindow = true;
        made->reload();
        return made;
    }

    // Declaration order matters from here on, since members are initialized in that order: the
    // runtime feeds the desktop, the log and the notification centers, the desktop supplies the
    // platform services, and the folder must exist before the file path is formed.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    testing::ScratchFolder folder;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, log);
    std::shared_ptr<testing::RecordingAlertPresenter> alerts = std::make_shared<testing::RecordingAlertPresenter>();
    std::filesystem::path file = folder / "excluded-apps.json";
    std::shared_ptr<UserAppExclusionFileStore> store;
    std::vector<std::set<std::string>> applied;
    // The count the apply callback reports back. Set it before the call under test, because it is
    // read during that call.
    int trackedWindows = 0;
    int readmissions = 0;
};

TEST_F(AppExclusionSettingsControllerTest, AddingSavesDetachesAndReplacesAnEntry) {
    const auto pane = open();
    EXPECT_EQ(pane->statusText(), "No apps are excluded.");
    EXPECT_FALSE(pane->removeEnabled());

    trackedWindows = 3;
    // Notes is added before Atlas, yet Atlas is expected at index 0 below: rows are ordered for
    // display and not by when they were added.
    pane->addApplications({"/apps/notes.desktop", "/apps/atlas.desktop"});
    EXPECT_EQ(pane->statusText(), "Exclusions saved; 3 tracked window(s) were detached.");
    EXPECT_EQ(applied.back(), (std::set<std::string>{"atlas", "notes"}));
    ASSERT_EQ(pane->exclusions().size(), 2u);
    EXPECT_EQ(pane->exclusions()[0].displayName, "Atlas");

    // With nothing detached the status drops the count instead of saying 0 windows.
    trackedWindows = 0;
    // Adding an app that is already excluded succeeds and replaces its entry, so the row count
    // stays at 2.
    pane->addApplications({"/apps/notes.desktop"});
    EXPECT_EQ(pane->statusText(), "Exclusions saved.");
    EXPECT_EQ(pane->exclusions().size(), 2u);
}

TEST_F(AppExclusionSettingsControllerTest, AFailurePartWayKeepsAndDetachesWhatWasAdded) {
    const auto pane = open();
    // The order of the paths is the point: Notes is saved, the bundle without an identifier stops
    // the run, and Zed behind it is not reached. There is no rollback, so Notes must still be
    // applied, or its windows would stay tracked although the file excludes it.
    pane->addApplications({"/apps/notes.desktop", "/apps/anonymous.desktop", "/apps/zed.desktop"});
    ASSERT_EQ(alerts->presented.size(), 1u);
    EXPECT_EQ(alerts->presented[0].alert.messageText, "anonymous.desktop does not have a bundle identifier.");
    EXPECT_EQ(applied.back(), std::set<std::string>{"notes"});
    ASSERT_EQ(pane->exclusions().size(), 1u);  // reloaded, zed never added
    // The alert carries the failure, so the status line claims no success.
    EXPECT_EQ(pane->statusText(), "");
}

TEST_F(AppExclusionSettingsControllerTest, RemovingSelectedRowsFromTheBottomUp) {
    const auto pane = open();
    pane->addApplications({"/apps/notes.desktop", "/apps/atlas.desktop", "/apps/zed.desktop"});
    // Rows are Atlas 0, Notes 1, Zed 2. Removing row 0 first would shift Zed to 1 and leave index
    // 2 past the end; going from the bottom up keeps the remaining indexes valid, and Notes
    // survives.
    pane->selectionChanged({0, 2});
    EXPECT_TRUE(pane->removeEnabled());
    EXPECT_EQ(readmissions, 0) << "adding takes nothing back";
    pane->removeSelectedApps();
    ASSERT_EQ(pane->exclusions().size(), 1u);
    EXPECT_EQ(pane->exclusions()[0].bundleIdentifier, "notes");
    EXPECT_EQ(pane->statusText(), "Exclusions updated. Their windows are managed again.");
    // Two apps are removed but the windows are taken back once, for the whole batch.
    EXPECT_EQ(readmissions, 1) << "the windows of the apps removed come back without a click";
    // The old selection does not carry over to the shortened table, where its indexes would point
    // at other rows or at none.
    EXPECT_FALSE(pane->removeEnabled());
}

// A damaged file that cannot be moved aside (a link at its path is the
// user's) keeps its pause until the user resets it.
TEST_F(AppExclusionSettingsControllerTest, ResetEndsThePauseOfAnUnreadableFile) {
    // The main file and the backup are both unreadable, so the store has nothing to recover from.
    // All of this must be on disk before open() creates the store.
    testing::writeFile(folder / "elsewhere.json", "not json");
    std::filesystem::create_symlink(folder / "elsewhere.json", file);
    testing::writeFile(folder / "excluded-apps.json.backup", "not json either");
    const auto pane = open();
    EXPECT_EQ(pane->statusTone(), AppExclusionSettingsController::StatusTone::orange);
    EXPECT_EQ(pane->statusText(), store->recovery().warning());
    // While recovery is pending, an add is refused with an alert and not written over the user's
    // damaged file.
    pane->addApplications({"/apps/notes.desktop"});
    EXPECT_EQ(alerts->presented.back().alert.messageText, "Excluded-app settings must be recovered or reset before they can be changed.");

    // The test sets the pause itself, under the key that the reset is expected to clear.
    managementState->setSafetyPause("excluded-apps", "Excluded-app settings could not be read.");
    pane->confirmReset();
    alerts->answerLast(1);  // Cancel
    // Lets any queued work finish first, so the check proves that Cancel leaves the pause alone
    // and not merely that nothing has run yet.
    runtime.runUntilIdle(0);
    EXPECT_TRUE(managementState->currentSafetyPauseReason().has_value());
    pane->confirmReset();
    EXPECT_EQ(alerts->presented.back().alert.messageText, "Reset Excluded Apps?");
    // Button 0 confirms the reset. Only then does the pause end and the warning tone go back to
    // the ordinary one.
    alerts->answerLast(0);
    runtime.runUntilIdle(0);
    EXPECT_EQ(managementState->currentSafetyPauseReason(), std::nullopt);
    EXPECT_EQ(pane->statusText(), "Excluded-app settings were reset.");
    EXPECT_EQ(pane->statusTone(), AppExclusionSettingsController::StatusTone::secondary);
}

TEST_F(AppExclusionSettingsControllerTest, WithoutAWindowNothingIsOffered) {
    const auto pane = open();
    pane->hasWindow = false;
    bool panelShown = false;
    // Registers a handler even for the refused case, so a panel request made without a window
    // would be noticed.
    const auto refusedPanel = pane->openPanel.add([&](const AppExclusionSettingsController::OpenPanelRequest&, auto) { panelShown = true; });
    pane->chooseApplications();
    pane->confirmReset();
    EXPECT_FALSE(panelShown);
    EXPECT_TRUE(alerts->presented.empty());
    pane->hasWindow = true;
    const auto panel = pane->openPanel.add([&](const AppExclusionSettingsController::OpenPanelRequest& request, auto chosen) {
        EXPECT_EQ(request.title, "Choose Apps to Exclude");
        EXPECT_EQ(request.directory, "/usr/share/applications");
        // Answers the panel at once with one path. The pane treats it like any other add, so Zed
        // shows up as a row once the queue has run.
        chosen({"/apps/zed.desktop"});
    });
    pane->chooseApplications();
    runtime.runUntilIdle(0);
    EXPECT_EQ(pane->exclusions().size(), 1u);
}

}  // namespace
}  // namespace corvane
