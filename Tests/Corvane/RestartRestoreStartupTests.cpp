// Restart restore in the running program: the journal follows every
// placement save, a power-off seals it, and the next launch in the same boot
// session restores from the sealed journal: relaunched windows go back to
// their Desktop, WorkArea and stack position, and the run's report is
// written.

#include "StartupHarness.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/restore/RestartRestoreRun.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// The Space numbers of one staged world. Each harness has a world of its own, so use the value
// returned for the harness being driven.
struct RestoreDesktops {
    SpaceID first = 0;
    SpaceID second = 0;
};

// Both launches are staged through this function, which gives their Desktops the same uuids and
// the same order on an equal display.
RestoreDesktops stageRestoreDesktops(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    RestoreDesktops staged;
    staged.first = app.world()->addSpace(display, {.uuid = "RESTORE-DESKTOP-1"});
    staged.second = app.world()->addSpace(display, {.uuid = "RESTORE-DESKTOP-2"});
    return staged;
}

// Serves both to read what a run wrote and to plant a journal before the next run.
std::filesystem::path restoreJournalFile(const StartupHarness& app) { return app.settingsFolder() / RestartRestoreJournal::kJournalFileName; }

// The titles of the windows of every WorkArea stack of the active Desktop, front of the list first.
std::vector<std::string> restoredStackTitles(StartupHarness& app) {
    auto& components = app.session()->components();
    // The model is read on its own queue while the caller waits, and the titles leave as copied
    // strings, so nothing of the model is used outside the queue.
    return components.modelRuntime->queue()->syncResult([&] {
        std::vector<std::string> titles;
        for (const auto& [key, profile] : components.modelRuntime->components().profileStore->profilesBySpaceID()) {
            // Profiles not yet initialised add nothing. The others join one flat list, which keeps
            // the order within a stack but not which WorkArea or Desktop a title came from.
            if (!profile->isInitialized()) continue;
            for (const auto& [id, workArea] : profile->workAreas()) {
                for (const auto& window : workArea->windows()) titles.push_back(window->title());
            }
        }
        return titles;
    });
}

TEST(RestartRestoreStartup, TheJournalFollowsThePlacementSavesUnlessTheEnvironmentSwitchesItOff) {
    // "false" is the telling case: it is not the exact text "0", so the journal must still be
    // kept.
    for (const std::string value : {"0", "false"}) {
        StartupHarness app({.environment = {{"CORVANE_RESTART_RESTORE", value}}});
        stageRestoreDesktops(app);
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        bool hasJournal = false;
        // The component is looked at while the program runs and the file after it has quit, so the
        // switch is checked in memory and on disk.
        app.at(1, [&] { hasJournal = app.session()->components().restartRestore->journal() != nullptr; });
        app.quitAt(2);
        app.run();
        EXPECT_EQ(hasJournal, value != "0") << value;
        EXPECT_EQ(std::filesystem::exists(restoreJournalFile(app)), value != "0") << value;
        if (value != "0") {
            EXPECT_NE(readFile(restoreJournalFile(app)).find("com.example.mail"), std::string::npos);
        }
    }
}

TEST(RestartRestoreStartup, APowerOffSealsAndTheNextLaunchPutsTheRelaunchedWindowsBack) {
    // These two outlive the block below, whose end destroys the first harness; they are all that
    // passes from one launch to the next.
    Bytes sealed;
    std::vector<std::string> stacked;
    {
        StartupHarness app;
        stageRestoreDesktops(app);
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        app.world()->openWindow({.pid = notes, .title = "Draft", .frame = Rect(700, 200, 500, 400)});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        app.at(1.5, [&] { stacked = restoredStackTitles(app); });
        app.at(2, [&] { app.world()->systemWillPowerOff(); });
        // Read after the power-off at 2 and before the quit at 3, so the bytes are what the
        // power-off left, whatever quitting writes.
        app.at(2.5, [&] { sealed = bytesOf(readFile(restoreJournalFile(app))); });
        app.quitAt(3);
        app.run();
        // Stops here unless both windows were stacked; otherwise two empty lists would compare
        // equal at the end.
        ASSERT_EQ(stacked.size(), 2u) << ::testing::PrintToString(app.allMessages());
        ASSERT_NE(textOf(sealed).find("\"sealedAt\""), std::string::npos) << textOf(sealed);
    }

    StartupHarness next;
    const RestoreDesktops desktops = stageRestoreDesktops(next);
    std::filesystem::create_directories(next.settingsFolder());
    // The folder and the journal must be in place before the run, because the start-up is what
    // looks for them.
    writeFile(restoreJournalFile(next), sealed);
    // The relaunched applications open their windows anew, one of them on the other Desktop.
    const ProcessID notes = next.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
    next.world()->openWindow({.pid = notes, .title = "Draft", .frame = Rect(700, 200, 500, 400)});
    const ProcessID mail = next.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    // Inbox opens on the second Desktop while Draft opens on the first, where both were before.
    // One window is therefore out of place, which is why one move is expected below.
    next.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500), .spaces = {desktops.second}});
    std::vector<std::string> restored;
    std::optional<nlohmann::json> diagnostics;
    // Runs late, at 8, to leave the restore time to finish, yet before the quit, while the session
    // can still be asked.
    next.at(8, [&] {
        restored = restoredStackTitles(next);
        diagnostics = next.session()->components().restartRestore->restartRestoreDiagnostics();
    });
    next.quitAt(9);
    next.run();

    // An assertion that stops the test, since the next line takes the first trace and needs one to
    // exist.
    ASSERT_EQ(next.traces("restart-restore.started").size(), 1u) << ::testing::PrintToString(next.allMessages());
    EXPECT_NE(next.traces("restart-restore.started").front().find("trigger=sealed"), std::string::npos);
    EXPECT_EQ(next.traces("restart-restore.moved").size(), 1u) << ::testing::PrintToString(next.allMessages());
    // Both windows back in the WorkArea they shared, in their saved order.
    EXPECT_EQ(restored, stacked);
    // Guards the dereference below: the optional stays empty if the step never ran or there were
    // no diagnostics.
    ASSERT_TRUE(diagnostics);
    EXPECT_EQ((*diagnostics)["moved"], 1) << diagnostics->dump();
    EXPECT_TRUE(std::filesystem::exists(next.settingsFolder() / RestartRestoreRun::kReportFileName));
}

}  // namespace
}  // namespace corvane::testing
