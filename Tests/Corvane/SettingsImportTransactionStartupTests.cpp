// The settings import transaction in the whole start-up routine, case by
// case: the active Desktop's mode, the window gap and the other appearance
// settings, launchers that show a Dock icon, a hot-key import that fails,
// a restore that fails in the rollback, and an earlier pending record.

#include "SettingsArchiveStartup.hpp"

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/archive/WorkspaceLayoutSettingsSnapshot.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Exports at the second second and imports the export, changed by `edit`,
// at the third; `inspect` runs at the seventh, after the import ended.
struct EditedArchiveImport {
    // Held by reference, and the scheduled callbacks capture `this`, so the start-up and this
    // object both have to outlive `run`. The tests keep them as locals of one scope.
    ArchiveStartup& startup;
    // Called inside the import callback, not when scheduled, so whatever it captures by reference
    // must still be alive then.
    std::function<void(nlohmann::json&)> edit;
    bool recovering = false;
    // Has to be later than the export at second 2, and set before `schedule()`, which passes it on
    // at once.
    double importAt = 3;

    void schedule() {
        const auto exported = startup.archivePath("corvane-settings.json");
        const auto changed = startup.archivePath("changed.json");
        startup.app.at(2, [this, exported] { startup.controller()->exportArchive(exported, [](std::exception_ptr) {}); });
        startup.app.at(importAt, [this, exported, changed] {
            // Starting from the real export means an edit changes just the sections it touches;
            // all else in the archive equals the settings in use at second 2.
            nlohmann::json archive = nlohmann::json::parse(readFile(exported));
            edit(archive);
            writeFile(changed, archive.dump());
            startup.importFile(changed, recovering);
        });
    }
};

// A hot-key section whose layout bindings fit in an archive but whose
// hot-key file, written indented, is over the settings-file limit: the
// hot-key import fails before it writes that file, and writing the
// previous, small one back succeeds.
void importArchiveWithOversizedHotKeys(nlohmann::json& archive) {
    // About 7.9 MB written compact, 8.5 MB indented.
    nlohmann::json bindings = nlohmann::json::object();
    // One compact entry takes about 560 bytes, 500 of them this filler, so 14,100 entries come to
    // 7.9 MB. Indenting adds roughly 40 bytes to each, which carries the hot-key file over its
    // limit. A much higher count could push the archive over its own limit, and the import would
    // then fail too early to need a rollback.
    const std::string display(500, 'x');
    for (int index = 0; index < 14'100; ++index) {
        bindings["layout-" + std::to_string(index)] = {{"keyCode", 18}, {"modifiers", 2048}, {"display", display}};
    }
    archive["hotkeys"]["layoutBindings"] = std::move(bindings);
}

// The layouts stay as exported, so `thirds` has to be one of them. Both per-Desktop maps are
// emptied so that no entry for the active Desktop competes with the new default.
void importArchiveWithThreeColumns(nlohmann::json& archive) {
    archive["defaultLayoutID"] = "thirds";
    archive["desktopLayers"] = nlohmann::json::object();
    archive["desktopConfigurations"] = nlohmann::json::object();
}

// Counts lines, not occurrences: a line holding the text twice counts once.
std::size_t importCountLines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// One row of the mode table. `switchedOff` is kept apart from `managedAfter` because a Desktop
// that was unmanaged already ends unmanaged without being switched off.
struct ImportModeCase {
    const char* name;
    // The Desktop is unmanaged before the import.
    bool startsUnmanaged;
    // The archive's mapping for the Desktop; none leaves it managed.
    std::optional<std::string> archivedMode;
    bool managedAfter;
    // The live Desktop was switched off by the import.
    bool switchedOff;
};

// Every row gets a start-up of its own, with the same timetable: the mode before the import at
// 1.5, export at 2, baseline at 2.9, import at 3, results at 7.
TEST(SettingsImportTransactionStartup, TheActiveDesktopTakesTheArchivedModeOnlyWhenItChanges) {
    const ImportModeCase cases[] = {
        {"managed stays managed", false, std::nullopt, true, false},
        {"managed becomes unmanaged", false, "unmanaged", false, true},
        {"unmanaged stays unmanaged", true, "unmanaged", false, false},
        {"unmanaged becomes managed", true, std::nullopt, true, false},
    };
    for (const ImportModeCase& c : cases) {
        ArchiveStartup startup;
        if (c.startsUnmanaged) {
            // Comes before the export, so the archive is made while the Desktop is already
            // unmanaged.
            startup.app.at(1.5, [&] { startup.components().layoutManager->desktopManagement().setActiveDesktopManagementMode(DesktopManagementMode::unmanaged); });
        }
        EditedArchiveImport import{startup, [&](nlohmann::json& archive) {
                                // The exported mappings are dropped first. In the rows that start
                                // unmanaged they could still name this Desktop, and the row that
                                // turns it managed would then change nothing.
                                archive["desktopManagementMappings"] = nlohmann::json::object();
                                if (c.archivedMode) archive["desktopManagementMappings"][kArchiveDesktopKey] = *c.archivedMode;
                            }};
        import.schedule();
        std::size_t switchesOffBefore = 0;
        std::uint64_t epochBefore = 0;
        // Taken just before the import, so traces and epochs from start-up or from the switch at
        // 1.5 are not counted as the import's work.
        startup.app.at(2.9, [&] {
            switchesOffBefore = startup.app.traces("desktop-management.focus-recovery-invalidated").size();
            epochBefore = startup.components().overlayController->presentationEpoch();
        });
        std::optional<bool> managedAfter;
        std::optional<DesktopManagementMode> storedAfter;
        std::uint64_t epochAfter = 0;
        startup.app.at(7, [&] {
            managedAfter = startup.components().layoutManager->isActiveDesktopManaged();
            // The stored mode and the live mode are read separately, since the import has to
            // change both and they could come apart.
            storedAfter = startup.components().desktopManagementStore->mode(kArchiveDesktopKey);
            epochAfter = startup.components().overlayController->presentationEpoch();
        });
        startup.app.quitAt(8);
        startup.app.run();

        EXPECT_FALSE(startup.importError) << c.name << ": " << archiveErrorText(startup.importError);
        EXPECT_EQ(managedAfter, c.managedAfter) << c.name;
        // In the rows without an archived mapping the store has to answer managed for the key.
        EXPECT_EQ(storedAfter, c.managedAfter ? DesktopManagementMode::managed : DesktopManagementMode::unmanaged) << c.name;
        // The total is read after the run, so a switch at any time between the baseline and the
        // end counts. For example, 1 trace before and 2 after gives the one switch expected of the
        // second row.
        const std::size_t switchesOff = startup.app.traces("desktop-management.focus-recovery-invalidated").size() - switchesOffBefore;
        EXPECT_EQ(switchesOff, c.switchedOff ? 1u : 0u) << c.name;
        // The epoch has to grow only where the Desktop was switched off; the other rows leave it
        // unchecked.
        if (c.switchedOff) {
            EXPECT_GT(epochAfter, epochBefore) << c.name << ": the overlays were hidden";
        }
    }
}

// A Desktop without a stable key has no mode of its own: the mappings are
// replaced in the store and the live Desktop is left as it is.
TEST(SettingsImportTransactionStartup, WithoutAnActiveDesktopKeyOnlyTheStoredMappingsChange) {
    ArchiveStartup startup;
    const SpaceID withoutKey = startup.app.world()->addSpace(startup.display, {.uuid = std::string()});
    // The archive names another Desktop than the one shown, so a change to the live mode would
    // mean the mapping was applied to the wrong one.
    const std::string otherKey = "display:any|space-uuid:6F1C1A2E-0000-4000-8000-0000000000AA";
    // Shown before the export, so the Desktop without a key is the active one during the whole
    // import.
    startup.app.at(1.5, [&] { startup.app.world()->showSpace(withoutKey); });
    EditedArchiveImport import{startup, [&](nlohmann::json& archive) { archive["desktopManagementMappings"] = {{otherKey, "unmanaged"}}; }};
    import.schedule();
    std::size_t switchesOffBefore = 0;
    std::optional<bool> managedBefore;
    startup.app.at(2.9, [&] {
        switchesOffBefore = startup.app.traces("desktop-management.focus-recovery-invalidated").size();
        // The mode is compared with itself before and after, so the test does not depend on which
        // mode such a Desktop has.
        managedBefore = startup.components().layoutManager->isActiveDesktopManaged();
    });
    std::optional<bool> managedAfter;
    std::optional<DesktopManagementMode> storedAfter;
    startup.app.at(7, [&] {
        managedAfter = startup.components().layoutManager->isActiveDesktopManaged();
        storedAfter = startup.components().desktopManagementStore->mode(otherKey);
    });
    startup.app.quitAt(8);
    startup.app.run();

    EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
    EXPECT_EQ(storedAfter, DesktopManagementMode::unmanaged);
    EXPECT_EQ(managedAfter, managedBefore);
    // Equal totals mean no switch-off happened from second 2.9 to the end of the run.
    EXPECT_EQ(startup.app.traces("desktop-management.focus-recovery-invalidated").size(), switchesOffBefore);
}

// One row of the appearance table. An empty setting leaves the exported value in the archive as it
// is.
struct ImportAppearanceCase {
    const char* name;
    std::optional<int> windowGap;
    std::optional<int> findWindowMaximumVisibleResults;
    bool recovering;
    bool windowsMove;
    // Times the import itself showed the layout at its end.
    std::size_t layoutsShown;
};

// Only a new window gap moves windows whose WorkAreas stay the same; any
// new appearance shows the layout once at the end, a restore from a backup
// as well as a plain import.
TEST(SettingsImportTransactionStartup, OnlyAWindowGapReappliesTheShownDesktopAndAnyNewAppearanceShowsTheLayout) {
    // The first four rows are two pairs that differ only in `recovering` and expect the same
    // result. The last row changes a setting that shows the layout but moves no window.
    const ImportAppearanceCase cases[] = {
        {"the same settings", std::nullopt, std::nullopt, false, false, 0},
        {"the same settings, restored", std::nullopt, std::nullopt, true, false, 0},
        {"a wider window gap", 24, std::nullopt, false, true, 1},
        {"a wider window gap, restored", 24, std::nullopt, true, true, 1},
        {"fewer window search results", std::nullopt, 10, false, false, 1},
    };
    for (const ImportAppearanceCase& c : cases) {
        ArchiveStartup startup;
        // Has to come before the run, so that the layouts the import shows are recorded as they
        // appear.
        startup.recordImportFeedback();
        EditedArchiveImport import{startup, [&](nlohmann::json& archive) {
                                       // The rows rely on 24 and 10 differing from the exported
                                       // values; with equal numbers the archive would hold the
                                       // same settings and nothing would be shown.
                                       if (c.windowGap) archive["appearance"]["windowGap"] = *c.windowGap;
                                       if (c.findWindowMaximumVisibleResults) {
                                           archive["appearance"]["findWindowMaximumVisibleResults"] = *c.findWindowMaximumVisibleResults;
                                       }
                                   }};
        import.recovering = c.recovering;
        import.schedule();
        std::optional<Rect> rightBefore;
        // One window is enough: a new gap changes the right window's frame as soon as the Desktop
        // is laid out again.
        startup.app.at(2.9, [&] { rightBefore = startup.frame(startup.right); });
        std::optional<Rect> rightAfter;
        std::optional<std::string> rollbackPause = "not read";
        startup.app.at(7, [&] {
            rightAfter = startup.frame(startup.right);
            rollbackPause = startup.pause(safety_pause_source::kSettingsImportRollback);
        });
        startup.app.quitAt(8);
        startup.app.run();

        EXPECT_FALSE(startup.importError) << c.name << ": " << archiveErrorText(startup.importError);
        EXPECT_EQ(startup.importsEnded, 1) << c.name;
        ASSERT_TRUE(rightBefore && rightAfter) << c.name;
        // The optionals are asserted first because both are dereferenced here. The comparison
        // works both ways: a row that expects no move fails if the frame changed at all.
        EXPECT_EQ(*rightAfter != *rightBefore, c.windowsMove) << c.name;
        EXPECT_EQ(startup.layoutsShown(), c.layoutsShown) << c.name << ": " << ::testing::PrintToString(startup.feedback->shown());
        EXPECT_FALSE(rollbackPause) << c.name;
    }
}

// An application focused while the import runs (the window manager's pick
// as the import's own open panel closes) reaches the program as a known
// intent, which supersedes the explicit operation moving the windows. The
// import runs that step again instead of rolling everything back.
TEST(SettingsImportTransactionStartup, AFocusChangeWhileTheWindowsMoveDoesNotEndTheImport) {
    ArchiveStartup startup;
    EditedArchiveImport import{startup, importArchiveWithThreeColumns};
    import.schedule();
    // At the import's first frame write a known intent arrives, as an
    // activation's routing records one: the known-intent revision moves on
    // and the explicit operation's authority is gone.
    auto armed = std::make_shared<bool>(false);
    // The flag is shared with the observer by value, but `startup` is captured by reference, so
    // the observer is taken off again before the test ends.
    startup.app.world()->observeEffects([&startup, armed](const SimEffect& effect) {
        // Position and size are written as separate attributes; whichever comes first counts as
        // the start of the move.
        const bool frameWrite = effect.kind == SimEffectKind::attributeWrite && (effect.name == "AXPosition" || effect.name == "AXSize");
        // Acts on a single write after arming. The flag is cleared before the state changes, so
        // the writes of the repeated step pass undisturbed and that step can finish.
        if (!frameWrite || !*armed) return;
        *armed = false;
        // Both values change under one lock, so no reader that takes the lock sees the new
        // revision together with the old authority.
        startup.components().windowClosureFocus->state().withLock([](WindowClosureFocusCoordinator::State& state) {
            state.knownIntentRevision += 1;
            state.explicitIntentAuthority.reset();
        });
    });
    std::optional<Rect> rightBefore;
    // Armed just before the import. Armed from the start, the flag could be used up by frame
    // writes during start-up, and the import would then run without any interruption.
    startup.app.at(2.9, [&] {
        rightBefore = startup.frame(startup.right);
        *armed = true;
    });
    std::optional<Rect> rightAfter;
    std::optional<std::string> importPause;
    std::optional<bool> recoveryRequired;
    startup.app.at(7, [&] {
        rightAfter = startup.frame(startup.right);
        importPause = startup.pause(safety_pause_source::kSettingsImport);
        recoveryRequired = startup.controller()->recoveryRequired();
    });
    startup.app.quitAt(8);
    startup.app.run();
    startup.app.world()->observeEffects(nullptr);

    // Without this check the test would also pass if no frame write had met the armed flag.
    EXPECT_FALSE(*armed) << "the focus change came while windows moved";
    EXPECT_EQ(startup.importsEnded, 1);
    EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
    ASSERT_TRUE(rightBefore && rightAfter);
    EXPECT_NE(*rightAfter, *rightBefore) << "the windows are in three columns";
    EXPECT_FALSE(importPause);
    // Comparing with `false`, not negating, also fails on an empty optional, so a callback that
    // never ran is noticed.
    EXPECT_EQ(recoveryRequired, false);
}

TEST(SettingsImportTransactionStartup, ALauncherThatShowsADockIconIsSkippedWithOneLogLine) {
    ArchiveStartup startup;
    // The editor is installed with an Info dictionary and runs as a
    // regular application: it shows a Dock icon.
    startup.app.world()->installApplicationBundle("/Applications/Editor.app", {"com.example.editor", "Editor", "Editor", std::map<std::string, BundleInfoValue>{}});
    EditedArchiveImport import{startup, [](nlohmann::json& archive) {
                            // One launcher to skip and one to keep: the import has to leave out
                            // the single entry and still take the rest of the list.
                            archive["launchers"] = nlohmann::json::array({{{"bundleIdentifier", "com.example.editor"}, {"displayName", "Editor"}},
                                                                          {{"bundleIdentifier", "com.example.menu"}, {"displayName", "Menu"}}});
                        }};
    import.schedule();
    std::vector<UserLauncher> launchersAfter;
    startup.app.at(7, [&] { launchersAfter = startup.components().launchers->userLaunchers(); });
    startup.app.quitAt(8);
    startup.app.run();

    EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
    // Stops the test here, because `front()` on an empty list is undefined.
    ASSERT_EQ(launchersAfter.size(), 1u);
    EXPECT_EQ(launchersAfter.front().bundleIdentifier, "com.example.menu");
    const auto lines = startup.app.messages("desktop");
    // The first count takes the message with any identifier, the second only with the editor's.
    // Both being 1 means there is a single such line and its list begins with the editor.
    EXPECT_EQ(importCountLines(lines, "[settings] Import skipped launchers that show a Dock icon: "), 1u);
    EXPECT_EQ(importCountLines(lines, "[settings] Import skipped launchers that show a Dock icon: com.example.editor"), 1u) << ::testing::PrintToString(lines);
}

// What the next tests read once the import has ended.
struct ArchiveImportOutcome {
    std::optional<WorkspaceLayoutSettingsSnapshot> settings;
    std::optional<Rect> right;
    // The placeholders keep an outcome that was never read from looking like one without pauses.
    // The flags below start empty for the same reason and are compared with a value.
    std::optional<std::string> rollbackPause = "not read";
    std::optional<std::string> importPause = "not read";
    std::optional<bool> recoveryRequired;
    std::optional<bool> importing;

    // Has to be called from a scheduled callback, while the session's components exist, and late
    // enough that the import and any rollback are over.
    void read(ArchiveStartup& startup) {
        settings = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        right = startup.frame(startup.right);
        rollbackPause = startup.pause(safety_pause_source::kSettingsImportRollback);
        importPause = startup.pause(safety_pause_source::kSettingsImport);
        recoveryRequired = startup.controller()->recoveryRequired();
        // This flag has to be cleared after a failure too, not just after a success.
        importing = startup.components().hotKeyManager->settingsImportInProgress();
    }
};

// The archive joins changes that would succeed on their own, three columns and a new gap, with a
// hot-key section that fails, so the rollback has real work to undo.
TEST(SettingsImportTransactionStartup, AFailedHotKeyImportPutsEverythingBackAndReportsItsOwnError) {
    ArchiveStartup startup;
    startup.recordImportFeedback();
    EditedArchiveImport import{startup, [](nlohmann::json& archive) {
                            importArchiveWithThreeColumns(archive);
                            archive["appearance"]["windowGap"] = 20;
                            importArchiveWithOversizedHotKeys(archive);
                        }};
    import.schedule();
    std::optional<WorkspaceLayoutSettingsSnapshot> settingsBefore;
    std::optional<Rect> rightBefore;
    // The rollback puts back what the stores hold (it writes them again;
    // only a recovery at start-up copies the files byte for byte).
    struct StoresNow {
        HotKeySettingsArchive hotKeys;
        std::vector<WindowRule> rules;
        std::map<std::string, DesktopManagementMode> mappings;
        AppearanceSettings appearance;
        // The default comparison covers every member, so a store added to this struct is checked
        // without further code.
        bool operator==(const StoresNow&) const = default;
    };
    // Builds the struct from copies, so the values taken before the import can be compared with
    // those read after the rollback.
    const auto storesNow = [&] {
        const auto& c = startup.components();
        return StoresNow{c.hotKeyManager->settingsArchive(), c.windowRules->state().rules, c.desktopManagementStore->snapshot().mappings,
                         c.appearanceSettings->settings()};
    };
    std::optional<StoresNow> storesBefore;
    startup.app.at(2.9, [&] {
        settingsBefore = startup.components().layoutSettings->workspaceLayoutSettingsSnapshot();
        rightBefore = startup.frame(startup.right);
        storesBefore = storesNow();
    });
    ArchiveImportOutcome after;
    std::optional<StoresNow> storesAfter;
    // Later than the second 7 used for imports that succeed: the time has to cover the import and
    // its rollback.
    startup.app.at(9, [&] {
        after.read(startup);
        storesAfter = storesNow();
    });
    startup.app.quitAt(10);
    startup.app.run();

    // Has to stop the test on failure, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(startup.importError);
    // Swallows any standard exception except a rollback error, which is thrown on and fails the
    // check. The rollback handler has to stand first, or the general one could catch that error as
    // well.
    EXPECT_NO_THROW({
        try {
            std::rethrow_exception(startup.importError);
        } catch (const SettingsRollbackError&) {
            throw;
        } catch (const std::exception&) {
        }
    }) << "every restoring step succeeded: the hot-key error itself";
    // The text is that of the hot-key file's size limit, so the caller learns the cause and not
    // just that the settings were put back.
    EXPECT_EQ(archiveErrorText(startup.importError), "The settings file exceeds the allowed size. Its contents have been preserved.") << archiveErrorText(startup.importError);
    EXPECT_EQ(after.settings, settingsBefore);
    EXPECT_TRUE(storesAfter == storesBefore);
    EXPECT_EQ(after.right, rightBefore) << "the windows are back in their columns";
    EXPECT_FALSE(after.rollbackPause);
    EXPECT_FALSE(after.importPause);
    EXPECT_EQ(after.recoveryRequired, false);
    EXPECT_EQ(after.importing, false);
    EXPECT_FALSE(std::filesystem::exists(startup.record())) << "the record this import made is removed";
    // A completed import with a new gap shows the layout once, as in the appearance table. Zero
    // here means this one failed before it got that far.
    EXPECT_EQ(startup.layoutsShown(), 0u) << "the new window gap never took effect";
}

// A stored rule whose pattern no longer compiles loads, but cannot be
// saved again: putting the previous rules back fails, and only that.
TEST(SettingsImportTransactionStartup, OnlyTheWindowRulesRestoreFailingLeavesManagementPausedWithTheRecordKept) {
    ArchiveStartup startup;
    // Written before the run, so start-up loads the rule. Its pattern is a single opening
    // parenthesis, a group that is never closed and so not a valid regular expression.
    writeFile(startup.app.settingsFolder() / "window-rules.json",
              R"({"schemaVersion": 1, "rules": [{"id": "0C4D2C4B-7A51-4C1B-9E0F-8E6C7C1D0A11", "name": "Broken", "enabled": true,)"
              R"( "bundleIdentifier": "com.example.other", "applicationName": "Other", "title": "(", "titleMatch": "regex",)"
              R"( "matchCase": false, "action": "dontManage"}]})");
    EditedArchiveImport import{startup, [](nlohmann::json& archive) {
                            // With an empty list the import can replace the broken rule. The
                            // oversized hot keys then force a rollback, which has to save that
                            // rule again and cannot.
                            archive["windowRules"] = nlohmann::json::array();
                            // Removed together with the rules, so the archive does not go on
                            // referring to a rule that its list no longer has.
                            archive.erase("windowPlacementRules");
                            archive.erase("windowRuleOrder");
                            importArchiveWithOversizedHotKeys(archive);
                        }};
    import.schedule();
    ArchiveImportOutcome after;
    startup.app.at(9, [&] { after.read(startup); });
    startup.app.quitAt(10);
    startup.app.run();

    ASSERT_TRUE(startup.importError);
    std::vector<std::string> entries;
    try {
        std::rethrow_exception(startup.importError);
    } catch (const SettingsRollbackError& incomplete) {
        entries = incomplete.restorationFailures();
    } catch (const std::exception& other) {
        // Records the failure and goes on; the list of entries is then empty and the next
        // assertion ends the test.
        ADD_FAILURE() << "not a rollback error: " << other.what();
    }
    ASSERT_FALSE(entries.empty());
    const std::string first = "desktop management and exclusions: ";
    // `substr` on an entry shorter than the prefix returns the whole entry, so a wrong text fails
    // the comparison and does not throw.
    EXPECT_EQ(entries.front().substr(0, first.size()), first) << entries.front();
    // The window rules are named inside the entry of the larger restoring step, not in an entry of
    // their own.
    EXPECT_NE(entries.front().find("window rules: "), std::string::npos) << entries.front();
    // A single entry means the other restoring steps, the hot keys among them, succeeded.
    EXPECT_EQ(entries.size(), 1u) << ::testing::PrintToString(entries);
    ASSERT_TRUE(after.rollbackPause);
    // `rfind` with position 0 can match only at the very start, so a result of 0 means the pause
    // begins with this text, the failed step included.
    EXPECT_EQ(after.rollbackPause->rfind("Settings recovery is incomplete. Management remains paused. " + first, 0), 0u) << *after.rollbackPause;
    EXPECT_TRUE(std::filesystem::exists(startup.record())) << "the next start-up restores from the record";
    EXPECT_EQ(after.recoveryRequired, true);
    // The import's own pause ends even here; what holds management is the rollback's pause alone.
    EXPECT_FALSE(after.importPause);
}

// A record of an earlier import that never finished is still there when
// this one begins: a success ends it, a rollback leaves it for the next
// start-up and keeps management paused.
TEST(SettingsImportTransactionStartup, AnEarlierPendingRecordEndsWithASuccessAndStaysAfterARollback) {
    // Both passes share one timetable: export at 2, the earlier record at 3, its contents read at
    // 3.4, the import at 3.5, results at 9.
    for (const bool fails : {false, true}) {
        ArchiveStartup startup;
        EditedArchiveImport import{startup, [&](nlohmann::json& archive) {
                                importArchiveWithThreeColumns(archive);
                                if (fails) importArchiveWithOversizedHotKeys(archive);
                            }};
        import.importAt = 3.5;
        import.schedule();
        startup.app.at(3, [&] {
            // Begins a journal record that nothing here finishes, which is the state an
            // interrupted import leaves behind. It runs on the work queue, before the import under
            // test starts.
            startup.onWorkQueue([&] { startup.components().settingsImportJournal->begin(false); });
        });
        std::string earlierRecord;
        // A missing record reads as empty text, which the assertion after the run turns into a
        // failure; otherwise a comparison with nothing could hide it.
        startup.app.at(3.4, [&] { earlierRecord = std::filesystem::exists(startup.record()) ? readFile(startup.record()) : ""; });
        ArchiveImportOutcome after;
        startup.app.at(9, [&] { after.read(startup); });
        startup.app.quitAt(10);
        startup.app.run();

        const std::string name = fails ? "rolled back" : "succeeded";
        EXPECT_FALSE(startup.workError) << name << ": " << archiveErrorText(startup.workError);
        ASSERT_FALSE(earlierRecord.empty()) << name;
        EXPECT_FALSE(after.importPause) << name;
        if (!fails) {
            EXPECT_FALSE(startup.importError) << archiveErrorText(startup.importError);
            EXPECT_FALSE(std::filesystem::exists(startup.record())) << "a successful import ends the earlier record";
            EXPECT_FALSE(after.rollbackPause);
            // The checks below concern the rollback only.
            continue;
        }
        ASSERT_TRUE(startup.importError);
        ASSERT_TRUE(std::filesystem::exists(startup.record()));
        // The import that failed must neither remove this record nor write its own snapshot over
        // it: the earlier one holds the settings from before the first import.
        EXPECT_EQ(readFile(startup.record()), earlierRecord) << "the earlier record stays as it was";
        ASSERT_TRUE(after.rollbackPause);
        // The pause names the cleanup of the record. When the import made the record itself, as in
        // the failed hot-key test, a complete rollback removes it and leaves no pause.
        EXPECT_NE(after.rollbackPause->find("settings recovery record cleanup: "), std::string::npos) << *after.rollbackPause;
        EXPECT_EQ(after.recoveryRequired, true);
    }
}

}  // namespace
}  // namespace corvane::testing
