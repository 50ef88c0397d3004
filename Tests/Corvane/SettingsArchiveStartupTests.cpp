// The settings export, import and layout resets in the whole start-up
// routine: what the user picks in the panels, what the stores hold after,
// where the windows end up, and which pauses are left.

#include "SettingsArchiveStartup.hpp"

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/archive/RecordingArchiveFilePanels.hpp"
#include "Support/shell/RecordingAlertWindows.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sys/stat.h>

namespace corvane::testing {
namespace {

// A round trip with a real change in between: export at 2, import the three columns at 3, measure
// at 6, import the export at 8, compare at 11. Without the middle import, an import that did
// nothing would pass as well.
TEST(SettingsArchiveStartup, ExportedSettingsComeBackWithTheirWindowsAfterAnotherImport) {
    ArchiveStartup startup;
    const auto exported = startup.archivePath("corvane-settings.json");
    const auto changed = startup.archivePath("three-columns.json");
    std::optional<WorkspaceLayoutSettingsSnapshot> settingsAtExport;
    std::optional<Rect> rightAtExport;
    std::optional<Rect> rightAfterChange;
    std::exception_ptr exportError;
    std::optional<bool> busyAfterExport;
    startup.app.at(2, [&] {
        settingsAtExport = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        rightAtExport = startup.frame(startup.right);
        startup.controller()->exportArchive(exported, [&](std::exception_ptr error) {
            exportError = error;
            // Asked inside the completion on purpose: the controller has to be free by the time it
            // reports the end, so that a caller can start the next operation from there.
            busyAfterExport = startup.controller()->isBusy();
        });
    });
    startup.app.at(3, [&] {
        rewriteArchiveAsThreeColumns(exported, changed);
        startup.importFile(changed);
    });
    startup.app.at(6, [&] { rightAfterChange = startup.frame(startup.right); });
    startup.app.at(8, [&] { startup.importFile(exported); });
    std::optional<WorkspaceLayoutSettingsSnapshot> settingsAfter;
    std::optional<Rect> rightAfter;
    // The expected result is no pause, which is also what an empty optional would show if the step
    // at 11 never ran. Starting with a text makes that case fail.
    std::optional<std::string> importPause = "not read";
    std::optional<std::string> recoveryPause = "not read";
    std::optional<bool> recoveryRequired;
    startup.app.at(11, [&] {
        settingsAfter = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        rightAfter = startup.frame(startup.right);
        importPause = startup.pause(safety_pause_source::kSettingsImport);
        recoveryPause = startup.pause(safety_pause_source::kSettingsImportRollback);
        recoveryRequired = startup.controller()->recoveryRequired();
    });
    startup.app.quitAt(12);
    startup.app.run();

    EXPECT_FALSE(exportError) << archiveErrorText(exportError);
    EXPECT_EQ(busyAfterExport, false);
    EXPECT_EQ(startup.importsEnded, 2);
    EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
    // The comparisons below dereference these three, so a step that did not run has to end the
    // test here.
    ASSERT_TRUE(rightAtExport && rightAfterChange && rightAfter);
    EXPECT_GE(rightAtExport->minX(), 700) << "the right window starts in the right column";
    // The two windows take the first two of three columns. The second ends at about 960, while a
    // window in the right half would reach towards 1440, so 1000 separates the layouts.
    EXPECT_LT(rightAfterChange->maxX(), 1000) << "the three-column import re-tiles the shown Desktop";
    EXPECT_GE(rightAfter->minX(), 700) << "importing the export puts the windows back in their columns";
    // Compares the complete layout snapshot, not just the default that the second archive changed.
    EXPECT_EQ(settingsAfter, settingsAtExport);
    EXPECT_FALSE(importPause);
    EXPECT_FALSE(recoveryPause);
    EXPECT_EQ(recoveryRequired, false);
    // A record left behind would make the next start-up restore the old settings over an import
    // that succeeded.
    EXPECT_FALSE(std::filesystem::exists(startup.record()));
    const nlohmann::json written = nlohmann::json::parse(readFile(exported));
    EXPECT_EQ(written["schemaVersion"], 8);
    // The older mappings key is still written, but as an empty object.
    EXPECT_EQ(written["spaceLayoutMappings"], nlohmann::json::object());
}

// The same archive is imported twice over one damaged record: first plainly, which has to be
// refused with the windows untouched, then as a recovery, which has to set the record aside and
// carry on.
TEST(SettingsArchiveStartup, ADamagedRecoveryRecordStopsAPlainImportAndIsMovedAsideByARecovery) {
    ArchiveStartup startup;
    const auto exported = startup.archivePath("corvane-settings.json");
    const auto changed = startup.archivePath("three-columns.json");
    std::string plainError;
    std::optional<std::string> pauseAfterPlain;
    std::optional<Rect> rightAfterPlain;
    startup.app.at(2, [&] { startup.controller()->exportArchive(exported, [](std::exception_ptr) {}); });
    startup.app.at(3, [&] {
        rewriteArchiveAsThreeColumns(exported, changed);
        // Valid JSON with nothing but a version, so it parses and still is no complete record. It
        // is planted after the export and right before the import that has to trip over it.
        writeFile(startup.record(), "{\"schemaVersion\": 1}");
        startup.importFile(changed);
    });
    startup.app.at(5, [&] {
        // Has to be read before the second import starts, since that one's result overwrites
        // importError.
        plainError = archiveErrorText(startup.importError);
        pauseAfterPlain = startup.pause(safety_pause_source::kSettingsImportRollback);
        rightAfterPlain = startup.frame(startup.right);
        startup.importFile(changed, /*recovering=*/true);
    });
    std::optional<std::filesystem::path> preserved;
    std::optional<std::string> pauseAfterRecovery = "not read";
    std::optional<Rect> rightAfterRecovery;
    startup.app.at(8, [&] {
        // The path is taken while the controller exists; the file it names is read after the run.
        preserved = startup.controller()->preservedRecoveryRecord();
        pauseAfterRecovery = startup.pause(safety_pause_source::kSettingsImportRollback);
        rightAfterRecovery = startup.frame(startup.right);
    });
    startup.app.quitAt(9);
    startup.app.run();

    EXPECT_EQ(plainError, "The settings recovery record is unreadable or damaged; it has been preserved.");
    // The pause carries the import's own error after a fixed beginning, so the user is told the
    // cause and not just that management stopped.
    EXPECT_EQ(pauseAfterPlain, "Settings import could not establish its recovery record: " + plainError);
    ASSERT_TRUE(rightAfterPlain && rightAfterRecovery);
    EXPECT_GE(rightAfterPlain->minX(), 700) << "nothing was replaced";
    EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
    EXPECT_LT(rightAfterRecovery->maxX(), 1000) << "the recovering import went on";
    EXPECT_FALSE(pauseAfterRecovery) << "a successful recovery ends every recovery pause";
    EXPECT_FALSE(startup.app.userDefaults().value(ManagementStateController::kSettingsImportRecoveryReasonKey))
        << "no stored reason brings the pause back at the next launch";
    ASSERT_TRUE(preserved);
    // The damaged record is kept byte for byte under its new name.
    EXPECT_EQ(readFile(*preserved), "{\"schemaVersion\": 1}");
    EXPECT_EQ(preserved->filename().string().size(), 65u);
}

// The import needs the frames of the shown windows before it replaces anything, because a rollback
// could not put back a window whose place it never learned. One unreadable window is enough to
// refuse the whole import.
TEST(SettingsArchiveStartup, AShownWindowWithoutAReadableFrameStopsTheImportBeforeAnythingChanges) {
    ArchiveStartup startup;
    const auto exported = startup.archivePath("corvane-settings.json");
    const auto changed = startup.archivePath("three-columns.json");
    std::string layoutsBefore;
    startup.app.at(2, [&] { startup.controller()->exportArchive(exported, [](std::exception_ptr) {}); });
    startup.app.at(3, [&] {
        rewriteArchiveAsThreeColumns(exported, changed);
        layoutsBefore = readFile(startup.app.settingsFolder() / "layouts.json");
        // Both attributes are made to fail, so that the window's position cannot be had from the
        // one when the other is refused. The faults stay for the rest of the run.
        startup.app.world()->injectWindowFault(startup.right, {.call = AXCall::read, .name = std::string("AXPosition")});
        startup.app.world()->injectWindowFault(startup.right, {.call = AXCall::read, .name = std::string("AXFrame")});
        startup.importFile(changed);
    });
    std::optional<std::string> importPause = "not read";
    std::optional<bool> importing;
    startup.app.at(5, [&] {
        importPause = startup.pause(safety_pause_source::kSettingsImport);
        // The import tells the hot-key manager that it is under way. The failing path has to take
        // that back as well, just as it has to end the import's pause.
        importing = startup.components().hotKeyManager->settingsImportInProgress();
    });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_EQ(archiveErrorText(startup.importError), "A complete window frame snapshot could not be captured.");
    // The bytes were read after the export and just before the import, so any rewrite of the file
    // shows, even one with the same meaning.
    EXPECT_EQ(readFile(startup.app.settingsFolder() / "layouts.json"), layoutsBefore);
    EXPECT_FALSE(std::filesystem::exists(startup.record()));
    EXPECT_FALSE(importPause);
    EXPECT_EQ(importing, false);
}

TEST(SettingsArchiveStartup, AStoreThatCannotBeRestoredLeavesManagementPausedWithTheRecordKept) {
    ArchiveStartup startup;
    // The Desktop management file cannot be read, nor kept aside (a folder
    // stands where its copy would go), so its store refuses every change but
    // a reset: the import's replacement fails, and so does putting the
    // previous mappings back.
    const std::filesystem::path mappings = startup.app.settingsFolder() / "desktop-management.json";
    writeFile(mappings, "not json");
    // The copy's path is derived from the contents as well as the file's path, so the bytes given
    // here have to be the ones written above; otherwise the folder would stand somewhere else and
    // the file could be kept aside after all.
    std::filesystem::create_directories(SettingsFile::quarantinePath(bytesOf("not json"), mappings));
    const auto exported = startup.archivePath("corvane-settings.json");
    const auto changed = startup.archivePath("three-columns.json");
    std::optional<WorkspaceLayoutSettingsSnapshot> settingsBefore;
    startup.app.at(2, [&] {
        // Taken before the import, as the state that the layout settings have to return to even
        // though another store cannot.
        settingsBefore = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        startup.controller()->exportArchive(exported, [](std::exception_ptr) {});
    });
    startup.app.at(3, [&] {
        rewriteArchiveAsThreeColumns(exported, changed);
        startup.importFile(changed);
    });
    std::optional<WorkspaceLayoutSettingsSnapshot> settingsAfter;
    std::optional<std::string> recoveryPause;
    std::optional<std::string> importPause = "not read";
    std::optional<bool> recoveryRequired;
    startup.app.at(6, [&] {
        settingsAfter = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        recoveryPause = startup.pause(safety_pause_source::kSettingsImportRollback);
        importPause = startup.pause(safety_pause_source::kSettingsImport);
        recoveryRequired = startup.controller()->recoveryRequired();
    });
    startup.app.quitAt(7);
    startup.app.run();

    ASSERT_TRUE(startup.importError);
    // The error's type matters: a failed rollback is reported as such, not as the plain import
    // failure that led to it.
    EXPECT_THROW(std::rethrow_exception(startup.importError), SettingsRollbackError);
    ASSERT_TRUE(recoveryPause);
    const std::string incomplete = "Settings recovery is incomplete. Management remains paused. desktop management and exclusions: ";
    // Only the beginning is compared, because the store's own error text follows it. The beginning
    // also fixes which part is named first among those that were not restored.
    EXPECT_EQ(recoveryPause->substr(0, incomplete.size()), incomplete) << *recoveryPause;
    EXPECT_NE(recoveryPause->find("desktop management: "), std::string::npos) << *recoveryPause;
    EXPECT_EQ(settingsAfter, settingsBefore) << "the workspace memento put the layout settings back";
    EXPECT_TRUE(std::filesystem::exists(startup.record())) << "the next start-up restores from the record";
    // Two pauses with different ends: the import's own is lifted because the import is over, while
    // the rollback's stays because the settings are not whole.
    EXPECT_FALSE(importPause);
    EXPECT_EQ(recoveryRequired, true);
}

// Works on the memento directly, without an import around it, in two operations of the explicit
// gate. The first restores with nothing in the way; the second restores after a Desktop switch,
// where the settings return but the call ends in an error and the windows are left alone.
TEST(SettingsArchiveStartup, TheWorkspaceMementoPutsBackSettingsAndClearsAnAnchorItDidNotHold) {
    ArchiveStartup startup;
    std::optional<WorkspaceLayoutSettingsSnapshot> before;
    std::optional<WorkspaceLayoutSettingsSnapshot> afterRestore;
    // Starts with an anchor, so that finding none afterwards proves the restore ran and cleared
    // it.
    std::optional<WorkAreaNavigationAnchor> anchorAfterRestore = WorkAreaNavigationAnchor{};
    std::string stale;
    std::optional<WorkspaceLayoutSettingsSnapshot> afterStale;
    std::optional<Rect> rightAfterStale;
    std::optional<WorkspaceLayoutSettingsReconciliation> unchanged;
    startup.app.at(2, [&] {
        startup.onWorkQueue([&] {
            const auto& c = startup.components();
            LayoutManagerSettingsArchiveModelAdapter& settings = *c.layoutSettings;
            before = settings.workspaceLayoutSettingsSnapshot();
            // Keeps the custom layouts, stores no Desktop layers and changes the default: enough
            // to differ from the settings in force, so a restore has something to undo.
            const WorkspaceLayoutSettingsSnapshot thirds = WorkspaceLayoutSettingsSnapshot::fromLayers(before->customLayouts, {}, "thirds");
            // The capability is handed out by the gate for this callback, and both reconciling and
            // restoring ask for it, so they have to happen in here.
            c.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                // Has to come before the first replacement: with the settings still as loaded, the
                // counts have to be 0.
                unchanged = settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::nullopt, false);
                // The order is the point of this case: the anchor is cleared, the memento captured
                // without one, and an anchor set afterwards. A restore that skipped a missing
                // anchor would leave the one for work area 2 standing.
                c.workAreaNavigationAnchor->clear();
                const SettingsImportWorkspaceMemento memento = settings.captureSettingsImportWorkspaceMemento();
                c.workAreaNavigationAnchor->set({.nativeSpaceID = kArchiveDesktopKey, .displayIdentifier = "", .workAreaID = 2});
                settings.replaceWorkspaceLayoutSettings(thirds);
                settings.restoreSettingsImportWorkspaceMemento(memento, capability);
                afterRestore = settings.workspaceLayoutSettingsSnapshot();
                anchorAfterRestore = c.workAreaNavigationAnchor->anchor();
            });
            // The user switched Desktops since the capture: only the
            // settings return, the workspace is left to what happened since.
            c.explicitGate->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                const SettingsImportWorkspaceMemento memento = settings.captureSettingsImportWorkspaceMemento();
                settings.replaceWorkspaceLayoutSettings(thirds);
                // Applies the three columns to the live Desktop before the switch, so the windows
                // have really moved when the stale memento is restored.
                settings.reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, std::nullopt, false);
                // Stands for the user's switch: it moves the shortcut authority on from what the
                // memento captured.
                c.desktopShortcuts->advance();
                // Caught here so that the settings can be read after the failure and the job
                // itself still ends without an error.
                try {
                    settings.restoreSettingsImportWorkspaceMemento(memento, capability);
                } catch (const std::exception& superseded) {
                    stale = superseded.what();
                }
                afterStale = settings.workspaceLayoutSettingsSnapshot();
            });
        });
    });
    // Read three seconds later, when the window moves have had time to finish.
    startup.app.at(5, [&] { rightAfterStale = startup.frame(startup.right); });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    ASSERT_TRUE(unchanged);
    // Nothing attempted as well as nothing changed: reconciling equal settings does not touch the
    // windows at all.
    EXPECT_EQ(unchanged->changedProfileCount, 0) << "identical settings change no Desktop";
    EXPECT_EQ(unchanged->report.attemptedCount, 0);
    EXPECT_EQ(afterRestore, before);
    EXPECT_FALSE(anchorAfterRestore) << "no anchor in the memento clears the current one";
    EXPECT_EQ(stale, "A newer focus transition superseded this operation.");
    // Together with the frame check below this shows the split: old settings, new windows.
    EXPECT_EQ(afterStale, before);
    ASSERT_TRUE(rightAfterStale);
    EXPECT_LT(rightAfterStale->maxX(), 1000) << "the windows keep the three columns";
}

// First cancels the three panels one after another, then starts an import and tries both ways to
// export during it. The panel route quietly shows nothing, while the direct call throws.
TEST(SettingsArchiveStartup, PanelsThatAreCancelledLeaveNothingBusyAndAnImportKeepsOtherOperationsOut) {
    ArchiveStartup startup;
    const auto exported = startup.archivePath("corvane-settings.json");
    std::vector<std::string> titles;
    std::optional<bool> busyAfterCancel;
    std::optional<bool> panelAfterCancel;
    startup.app.at(2, [&] {
        startup.controller()->exportSettings();
        // No path stands for Cancel. Each panel is answered before the next is asked for, so a
        // controller that stayed busy after a cancel would not show the next one and its title
        // would be missing below.
        startup.panels->answerLast(std::nullopt);
        startup.controller()->importSettings(false);
        startup.panels->answerLast(std::nullopt);
        startup.controller()->importSettings(true);
        startup.panels->answerLast(std::nullopt);
        for (const auto& shown : startup.panels->shown) titles.push_back(shown.title);
        busyAfterCancel = startup.controller()->isBusy();
        panelAfterCancel = startup.controller()->panelIsOpen();
        // Also writes the archive that the next step imports.
        startup.controller()->exportArchive(exported, [](std::exception_ptr) {});
    });
    std::string exportDuringImport;
    std::size_t panelsDuringImport = 0;
    startup.app.at(3, [&] {
        startup.importFile(exported);
        // Counted after the import has started and subtracted below, so the three cancelled panels
        // do not count; the difference has to be 0.
        panelsDuringImport = startup.panels->shown.size();
        startup.controller()->exportSettings();
        panelsDuringImport = startup.panels->shown.size() - panelsDuringImport;
        // The refusal comes as an exception from the call itself and not through the completion,
        // which is why the completion given here ignores its argument.
        try {
            startup.controller()->exportArchive(startup.archivePath("second.json"), [](std::exception_ptr) {});
        } catch (const std::exception& refused) {
            exportDuringImport = refused.what();
        }
    });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_EQ(titles, (std::vector<std::string>{"Export Corvane Settings", "Import Corvane Settings", "Choose a Settings Backup to Restore"}));
    EXPECT_EQ(busyAfterCancel, false);
    EXPECT_EQ(panelAfterCancel, false);
    EXPECT_EQ(panelsDuringImport, 0u) << "export() during an import shows no panel";
    EXPECT_EQ(exportDuringImport, "A settings operation is already in progress.");
    EXPECT_EQ(startup.importsEnded, 1);
    // The refused export must not leave a file behind either.
    EXPECT_FALSE(std::filesystem::exists(startup.archivePath("second.json")));
}

// On X11 the file a user picks to import, or to restore from, and that is
// no settings file to read is named with where it should be: this computer,
// whichever way the pick came.
TEST(SettingsArchiveStartup, OnX11AFileThatCannotBeReadAsksForOneStoredOnThisComputer) {
    ArchiveStartup startup;
    // Set before run(), like the alert windows below, so that the start-up already works with
    // them.
    startup.app.platform().desktopSystemNames = x11DesktopSystemNames();
    const auto alertWindows = std::make_shared<RecordingAlertWindows>();
    startup.app.services().alertWindows = alertWindows;
    const std::filesystem::path folder = startup.archivePath("picked");
    // A folder with a settings file's name: the name alone must not get it accepted.
    std::filesystem::create_directories(folder / "settings.json");
    ::mkfifo((folder / "pipe.json").c_str(), 0600);
    // Nothing writes to the pipe, so a plain blocking open for reading would not return and the
    // later picks would never be reached. The last two repeat earlier picks as a restore and have
    // to end in the same words.
    const struct {
        std::filesystem::path picked;
        bool restoring;
        std::string alert;
    } cases[] = {
        {folder / "settings.json", false,
         "\u201Csettings.json\u201D is a folder, not a settings file. Choose a regular settings file stored on this computer."},
        {folder / "pipe.json", false, "\u201Cpipe.json\u201D is a pipe, not a regular file. Choose a regular settings file stored on this computer."},
        {"/dev/null", false, "\u201Cnull\u201D is a device, not a regular file. Choose a regular settings file stored on this computer."},
        {folder / "gone.json", false, "\u201Cgone.json\u201D no longer exists. Choose a settings file stored on this computer."},
        {folder / "settings.json", true,
         "\u201Csettings.json\u201D is a folder, not a settings file. Choose a regular settings file stored on this computer."},
        {folder / "pipe.json", true, "\u201Cpipe.json\u201D is a pipe, not a regular file. Choose a regular settings file stored on this computer."},
    };
    // One pick a second, each read to its end before the next.
    std::vector<std::string> shown;
    // Six picks at 2, 3, 4, 5, 6 and 7, each one's alert read 0.9 seconds later; the loop leaves 8
    // as the time to quit.
    double at = 2;
    for (const auto& pick : cases) {
        // The step holds a reference to the array's element, so the array has to outlive run().
        startup.app.at(at, [&] {
            startup.controller()->importSettings(pick.restoring);
            startup.panels->answerLast(pick.picked);
            // A restore asks first; the user goes on.
            if (pick.restoring && !alertWindows->windows.empty()) alertWindows->last().click(0);
        });
        startup.app.at(at + 0.9, [&] {
            // Adds one entry for each pick, an empty one if no alert has been shown so far, which
            // keeps the list in step with the expected texts.
            shown.push_back(alertWindows->windows.empty() ? "" : alertWindows->last().alert.messageText);
            // Closed before the next pick is made, so that no alert is left standing over it.
            if (!alertWindows->windows.empty()) alertWindows->last().closeByUser();
        });
        at += 1;
    }
    startup.app.quitAt(at);
    startup.app.run();

    std::vector<std::string> expected;
    for (const auto& pick : cases) expected.push_back(pick.alert);
    EXPECT_EQ(shown, expected);
}

// Each seed is a run of its own in which the import at 3 meets an export, a reset and a layer
// command. What has to hold does not depend on who wins: the refused ones change nothing, and the
// live Desktop matches what is stored.
TEST(SettingsArchiveStartup, AnImportRunsAloneWhateverTheInterleavingOfExportsResetsAndLayerCommands) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        ArchiveStartup startup(seed);
        const auto exported = startup.archivePath("corvane-settings.json");
        const auto changed = startup.archivePath("three-columns.json");
        std::string exportDuringImport;
        bool resetQueued = false;
        // Starts with a text so that a command that never finished is not taken for one that
        // succeeded, which leaves an empty string.
        std::string layerError = "not run";
        startup.app.at(2, [&] { startup.controller()->exportArchive(exported, [](std::exception_ptr) {}); });
        startup.app.at(3, [&] {
            rewriteArchiveAsThreeColumns(exported, changed);
            startup.importFile(changed);
            try {
                startup.controller()->exportArchive(startup.archivePath("second.json"), [](std::exception_ptr) {});
            } catch (const std::exception& refused) {
                exportDuringImport = refused.what();
            }
        });
        // A reset asked for while the import is between two of its steps:
        // checked at every turn of the main queue until the import runs.
        int turnsLeft = 10'000;
        // Queues copies of itself, but the copies refer back to this variable and the locals
        // around it, so these have to live until run() returns, as they do within one pass of the
        // loop.
        std::function<void()> askForResetWhileImporting = [&] {
            if (resetQueued || --turnsLeft == 0) return;
            if (!startup.pause(safety_pause_source::kSettingsImport)) {
                startup.app.runtime().mainQueue()->async(askForResetWhileImporting);
                return;
            }
            // Set before the work is handed over, so that the reset and the layer command are
            // asked for once.
            resetQueued = true;
            startup.onWorkQueue([&] { startup.components().layoutSettings->resetCustomLayoutSettings(); });
            // A layer command from the menu runs on the same work queue.
            startup.components().settingsWork->run<std::monostate>(
                [&] {
                    startup.components().layerCommands->createLayer("Work", std::nullopt);
                    return std::monostate{};
                },
                [&](SettingsWorkResult<std::monostate> result) { layerError = result ? "" : archiveErrorText(result.error()); });
        };
        // Queued from a second step at the same time as the import, so the polling begins about
        // when the import does.
        startup.app.at(3, [&] { startup.app.runtime().mainQueue()->async(askForResetWhileImporting); });
        std::optional<WorkspaceLayoutSettingsSnapshot> after;
        std::size_t liveLayers = 0;
        startup.app.at(6, [&] {
            after = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
            const auto& c = startup.components();
            // The live profiles are read on the model's own queue, and the call waits for the
            // count.
            liveLayers = c.modelRuntime->queue()->syncResult([&] { return c.profileStore->profilesBySpaceID().at(kArchiveDesktopKey)->layers().size(); });
        });
        startup.app.quitAt(7);
        startup.app.run();

        EXPECT_EQ(exportDuringImport, "A settings operation is already in progress.") << "seed " << seed;
        EXPECT_EQ(startup.importsEnded, 1) << "seed " << seed;
        EXPECT_TRUE(resetQueued) << "seed " << seed;
        ASSERT_TRUE(after) << "seed " << seed;
        // The seed decides which of two outcomes is checked: the import went through and the
        // others were refused, or the gate refused the import itself. An import that failed for
        // another reason fails the test.
        if (!startup.importError) {
            // Refused by the reset's own check, or by the gate while the
            // import holds a newer intent: either way it changed nothing.
            const std::string resetError = archiveErrorText(startup.workError);
            EXPECT_TRUE(resetError == "A settings operation is already in progress." || resetError == "Another workspace operation is in progress.")
                << "seed " << seed << ": " << resetError;
            EXPECT_EQ(after->defaultLayoutID, "thirds") << "seed " << seed << ": the import's settings, untouched by the reset";
            // Empty would mean that the layer was created in the middle of the import.
            EXPECT_NE(layerError, "") << "seed " << seed << ": the layer command is refused while the import runs";
        } else {
            // The gate may refuse the import's first step; nothing changed
            // then, and the reset may run once the import has ended.
            EXPECT_EQ(archiveErrorText(startup.importError), "Another workspace operation is in progress.") << "seed " << seed;
        }
        EXPECT_FALSE(std::filesystem::exists(startup.archivePath("second.json"))) << "seed " << seed;
        // Whatever ran, the Desktop's live layers are the stored ones.
        const std::size_t storedLayers = after->desktopLayers && after->desktopLayers->contains(kArchiveDesktopKey)
                                             ? after->desktopLayers->at(kArchiveDesktopKey).layers.size()
                                             : 1;
        // A Desktop with no stored layers counts as having one. After the three-column import,
        // which stores none, that makes 1 on both sides; had the command added its layer, both
        // would have to count it.
        EXPECT_EQ(liveLayers, storedLayers) << "seed " << seed << ": " << layerError;
    }
}

// Stores two columns for the Desktop under a default of three, so that the reset has a visible
// effect: the stored halves have to give way to the thirds.
TEST(SettingsArchiveStartup, ResettingDesktopLayoutsGivesEveryLayerTheDefaultLayout) {
    ArchiveStartup startup;
    std::optional<WorkspaceLayoutSettingsSnapshot> afterReset;
    std::optional<Rect> leftAfter;
    std::optional<Rect> rightAfter;
    startup.app.at(2, [&] {
        startup.onWorkQueue([&] {
            LayoutManagerSettingsArchiveModelAdapter& settings = *startup.components().layoutSettings;
            WorkspaceLayoutSettingsSnapshot current = settings.workspaceLayoutSettingsSnapshot();
            // Wraps the plain configuration into a set with a single layer, the form in which the
            // settings keep a Desktop.
            std::map<std::string, DesktopLayerSet> layers{{kArchiveDesktopKey, SpaceLayoutStore::wrappedLayerSet(kArchiveDesktopKey, archiveHalvesConfiguration())}};
            // The custom layouts are passed on unchanged because the default is named by ID and
            // has to be found among them.
            settings.replaceWorkspaceLayoutSettings(WorkspaceLayoutSettingsSnapshot::fromLayers(current.customLayouts, layers, "thirds"));
            settings.resetSpaceLayoutMappings();
        });
    });
    startup.app.at(5, [&] {
        afterReset = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        leftAfter = startup.frame(startup.left);
        rightAfter = startup.frame(startup.right);
    });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    // Reading the Desktop's set below needs both the snapshot and its optional layers.
    ASSERT_TRUE(afterReset && afterReset->desktopLayers);
    const DesktopLayerSet& set = afterReset->desktopLayers->at(kArchiveDesktopKey);
    // The layer itself stays; what the reset replaces is its configuration, now three work areas
    // that name the thirds as their source.
    ASSERT_EQ(set.layers.size(), 1u);
    EXPECT_EQ(set.layers.front().configuration.workAreas.size(), 3u);
    EXPECT_EQ(set.layers.front().configuration.sourcePresetID, "thirds");
    EXPECT_EQ(afterReset->defaultLayoutID, "thirds");
    ASSERT_TRUE(leftAfter && rightAfter);
    // A third of 1440 is 480 and a half is 720, so a width under 500 means that the window was
    // really resized and not just that the settings changed.
    EXPECT_LT(leftAfter->width(), 500) << "the shown Desktop's windows moved to the three columns";
    EXPECT_LT(rightAfter->width(), 500);
}

// The counterpart of the reset above: here the list of layouts goes, while the Desktop keeps the
// columns it got from one of them.
TEST(SettingsArchiveStartup, ResettingCustomLayoutsKeepsTheDesktopsWorkAreasAndDropsTheUndoStep) {
    ArchiveStartup startup;
    std::optional<WorkspaceLayoutSettingsSnapshot> afterReset;
    std::optional<Rect> rightAfter;
    // Starts as true, so the check for a dropped step fails if the value was never read.
    bool undoAfter = true;
    startup.app.at(2, [&] {
        startup.onWorkQueue([&] {
            LayoutManagerSettingsArchiveModelAdapter& settings = *startup.components().layoutSettings;
            WorkspaceLayoutSettingsSnapshot current = settings.workspaceLayoutSettingsSnapshot();
            std::map<std::string, DesktopLayerSet> layers{{kArchiveDesktopKey, SpaceLayoutStore::wrappedLayerSet(kArchiveDesktopKey, archiveHalvesConfiguration())}};
            settings.replaceWorkspaceLayoutSettings(WorkspaceLayoutSettingsSnapshot::fromLayers(current.customLayouts, layers, "halves"));
            // An empty undo step is enough, since the test asks just whether one is there. It is
            // placed before the reset; without it, finding none afterwards would prove nothing.
            startup.components().explicitGate->replaceUndoOperation(ExplicitUndoOperation{});
            settings.resetCustomLayoutSettings();
        });
    });
    startup.app.at(5, [&] {
        afterReset = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        rightAfter = startup.frame(startup.right);
        undoAfter = startup.components().explicitGate->currentUndoOperation().has_value();
    });
    startup.app.quitAt(6);
    startup.app.run();

    EXPECT_FALSE(startup.workError) << archiveErrorText(startup.workError);
    ASSERT_TRUE(afterReset && afterReset->desktopLayers);
    EXPECT_TRUE(afterReset->customLayouts.empty());
    // The former default was one of the removed layouts, so the default has to move to one that is
    // not in the staged file.
    EXPECT_EQ(afterReset->defaultLayoutID, "full");
    // Equal in every field, including the source ID, which still says halves although that layout
    // has been removed.
    EXPECT_EQ(afterReset->desktopLayers->at(kArchiveDesktopKey).layers.front().configuration, archiveHalvesConfiguration());
    ASSERT_TRUE(rightAfter);
    EXPECT_GE(rightAfter->minX(), 700) << "the Desktop keeps its two columns";
    EXPECT_FALSE(undoAfter);
}

}  // namespace
}  // namespace corvane::testing
