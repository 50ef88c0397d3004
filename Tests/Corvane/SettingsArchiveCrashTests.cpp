// A settings import killed (SIGKILL) after any change it makes to the
// settings files or the preferences: after the next start-up the captured
// files and the two preferences are all as before the import or all as the
// import left them, and an import that committed leaves no recovery pause
// behind.
// One import succeeds; one fails at the hot keys into a rollback that puts
// everything back; one fails into an incomplete rollback.

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"
#include "Support/CrashWriterProcess.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvane::testing {
namespace {

constexpr const char* kArchiveCrashChild = "settings_archive_crash_child";
// The child's exit when its import failed and it said why; it exits 0 when
// it ran to its quit, and any other end is a crash or a sanitizer's finding.
constexpr int kArchiveCrashChildImportFailed = 4;

const std::string kArchiveCrashLayouts =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [)"
    R"({"id": "halves", "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";

// What an import may change: every captured file and both preferences.
struct ImportedState {
    std::map<std::string, std::optional<std::string>> files;
    std::optional<DefaultsValue> appearance;
    std::optional<DefaultsValue> hotKeysEnabled;
    bool recoveryReasonStored = false;
    friend bool operator==(const ImportedState& a, const ImportedState& b) {
        return a.files == b.files && a.appearance == b.appearance && a.hotKeysEnabled == b.hotKeysEnabled;
    }
};

std::optional<DefaultsValue> storedPreference(const DefaultsDictionary& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional<DefaultsValue>(found->second);
}

ImportedState importedState(const std::filesystem::path& home) {
    ImportedState state;
    for (const std::string& name : SettingsImportJournal::snapshotFileNames()) {
        const auto path = settingsFolder(home) / name;
        state.files[name] = std::filesystem::exists(path) ? std::optional<std::string>(readFile(path)) : std::nullopt;
    }
    const auto prefs = home / "prefs" / "defaults.json";
    const DefaultsDictionary values = std::filesystem::exists(prefs) ? decodeUserDefaults(nlohmann::json::parse(readFile(prefs))) : DefaultsDictionary{};
    state.appearance = storedPreference(values, SettingsImportJournal::kAppearanceKey);
    state.hotKeysEnabled = storedPreference(values, SettingsImportJournal::kHotKeysDesiredEnabledKey);
    state.recoveryReasonStored = values.contains(ManagementStateController::kSettingsImportRecoveryReasonKey);
    return state;
}

enum class ArchiveCrashEnd { succeeding, failingAtTheHotKeys, failingIntoAnIncompleteRollback };

// Two columns before; the archive brings three and a wider window gap.
void stageArchiveCrash(const std::filesystem::path& home, ArchiveCrashEnd end) {
    std::filesystem::create_directories(settingsFolder(home));
    std::filesystem::create_directories(home / "prefs");
    writeFile(settingsFolder(home) / "layouts.json", kArchiveCrashLayouts);
    // A Desktop management file that cannot be read, nor kept aside (a
    // folder stands where its copy would go), refuses the import and its own
    // restore: the rollback is incomplete and keeps the record.
    if (end == ArchiveCrashEnd::failingIntoAnIncompleteRollback) {
        const std::filesystem::path mappings = settingsFolder(home) / "desktop-management.json";
        writeFile(mappings, "not json");
        std::filesystem::create_directories(SettingsFile::quarantinePath(bytesOf("not json"), mappings));
    }
    CorvaneSettingsArchive archive;
    archive.customLayouts = {LayoutDefinition{.id = "thirds",
                                              .title = "Thirds",
                                              .primaryWorkAreaID = 1,
                                              .workAreas = {{.id = 1, .xRatio = 0, .yRatio = 0, .widthRatio = 0.3333, .heightRatio = 1},
                                                            {.id = 2, .xRatio = 0.3333, .yRatio = 0, .widthRatio = 0.3333, .heightRatio = 1},
                                                            {.id = 3, .xRatio = 0.6666, .yRatio = 0, .widthRatio = 0.3334, .heightRatio = 1}}}};
    archive.desktopLayers = std::map<std::string, DesktopLayerSet>{};
    archive.defaultLayoutID = "thirds";
    archive.appearance.windowGap = 16;
    // Layout hot keys that fit in the archive but not, written indented, in
    // a settings file: the hot-key import fails after the stores were
    // replaced, and everything is put back.
    if (end == ArchiveCrashEnd::failingAtTheHotKeys) {
        // About 7.9 MB written compact, 8.5 MB indented.
        for (int index = 0; index < 14'100; ++index) {
            archive.hotkeys.layoutBindings["layout-" + std::to_string(index)] = HotKeyBinding{18, 2048, std::string(500, 'x'), std::nullopt};
        }
    }
    // Written compact: indented, the hot keys alone would be over the limit.
    writeFile(home / "archive.json", archive.toJSON().dump());
}

// The names of what differs, for the failure message.
std::string archiveCrashDifferences(const ImportedState& a, const ImportedState& b) {
    std::string names;
    for (const auto& [name, contents] : a.files)
        if (b.files.at(name) != contents) names += name + " ";
    if (a.appearance != b.appearance) names += "appearance ";
    if (a.hotKeysEnabled != b.hotKeysEnabled) names += "hotkeysDesiredEnabled ";
    return names;
}

ImportedState stateAfterNextStart(const std::filesystem::path& home) {
    writeFile(home / "mode", "start");
    EXPECT_EQ(killAfterFileChanges(kArchiveCrashChild, home, {settingsFolder(home), home / "prefs"}, 1'000'000), FileChangeKill::ended)
        << "the start-up ends";
    return importedState(home);
}

// The staged settings after one whole start-up, so that what a start-up
// writes of its own (a Desktop's layer set, a backup beside it) is in place
// before the import and every later start-up finds nothing new to write.
void settleArchiveCrash(const std::filesystem::path& home, ArchiveCrashEnd end) {
    stageArchiveCrash(home, end);
    stateAfterNextStart(home);
}

// A copy of the settled folder, cheaper than settling again.
void copySettled(const std::filesystem::path& settled, const std::filesystem::path& home) {
    std::filesystem::copy(settled, home, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

ImportedState referenceState(const std::filesystem::path& settled, bool imports) {
    ScratchFolder scratch;
    copySettled(settled, scratch.path());
    if (imports) {
        writeFile(scratch.path() / "mode", "import");
        killAfterFileChanges(kArchiveCrashChild, scratch.path(), {settingsFolder(scratch.path()), scratch.path() / "prefs"}, 1'000'000);
    }
    return stateAfterNextStart(scratch.path());
}

// The child tries again while the explicit gate refuses the import's first
// step; a run that still ends without importing is run again.
constexpr int kArchiveCrashAttempts = 5;

// The import killed (SIGKILL) after each change it makes, without a run per
// kill: one run of the import stands still after each system call that
// changed a file, which leaves the files as a kill there would, while they
// are copied and the next start-up runs on the copy.
struct ArchiveCrashCase {
    ArchiveCrashEnd end;
    const char* name;
};

class SettingsArchiveCrash : public ::testing::TestWithParam<ArchiveCrashCase> {};

TEST_P(SettingsArchiveCrash, AnImportKilledAfterAnyChangeLeavesAllOldOrAllNewAfterTheNextStart) {
    const ArchiveCrashEnd end = GetParam().end;
    const bool failing = end != ArchiveCrashEnd::succeeding;
    ScratchFolder settled;
    settleArchiveCrash(settled.path(), end);
    const ImportedState before = referenceState(settled.path(), false);
    const ImportedState imported = referenceState(settled.path(), true);
    if (end == ArchiveCrashEnd::failingIntoAnIncompleteRollback) {
        EXPECT_TRUE(imported == before) << "the next start-up restores from the record; differs in: " << archiveCrashDifferences(imported, before);
    } else if (failing) {
        // A rollback writes the previous settings through the stores, in
        // their own format and with files they lacked; the bytes from before
        // come back only when the next start-up restores from the record.
        EXPECT_FALSE(imported.recoveryReasonStored) << "a rollback that put everything back leaves no recovery pause";
    } else {
        EXPECT_FALSE(imported == before) << "the import changes the settings";
    }

    const auto checkNextStart = [&](const std::filesystem::path& home, const std::string& when) {
        const ImportedState after = stateAfterNextStart(home);
        EXPECT_TRUE(after == before || after == imported)
            << when << "; differs from before in: " << archiveCrashDifferences(after, before) << "; from imported in: " << archiveCrashDifferences(after, imported);
        if (after == imported && !failing) EXPECT_FALSE(after.recoveryReasonStored) << "no recovery pause after the commit, " << when;
        // A rollback that put everything back, or the next start-up's
        // recovery, leaves no recovery pause either.
        if (end == ArchiveCrashEnd::failingAtTheHotKeys) EXPECT_FALSE(after.recoveryReasonStored) << when;
        return after;
    };
    {
        ScratchFolder scratch;
        copySettled(settled.path(), scratch.path());
        checkNextStart(scratch.path(), "killed before any change");
    }

    int total = 0;
    for (int attempt = 0; total == 0 && !::testing::Test::HasFailure(); ++attempt) {
        ASSERT_LT(attempt, kArchiveCrashAttempts) << "the import was refused every time";
        ScratchFolder scratch;
        const std::filesystem::path home = scratch.path();
        copySettled(settled.path(), home);
        writeFile(home / "mode", "import");
        const SteppedFileChanges run = stopAfterEachFileChange(kArchiveCrashChild, home, {settingsFolder(home), home / "prefs"}, [&](int changes) {
            ScratchFolder killed;
            copySettled(home, killed.path());
            checkNextStart(killed.path(), "after " + std::to_string(changes) + " changes");
        });
        EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == kArchiveCrashChildImportFailed) << "the import ended with status " << run.exitStatus;
        const ImportedState after = checkNextStart(home, "after the whole import");
        // A run that never imported shows nothing of the import's changes.
        if (failing || after == imported) total = run.changes;
    }
    EXPECT_GT(total, 10);
}

INSTANTIATE_TEST_SUITE_P(SucceedingAndFailing, SettingsArchiveCrash,
                         ::testing::Values(ArchiveCrashCase{ArchiveCrashEnd::succeeding, "Succeeding"},
                                           ArchiveCrashCase{ArchiveCrashEnd::failingAtTheHotKeys, "FailingAtTheHotKeys"},
                                           ArchiveCrashCase{ArchiveCrashEnd::failingIntoAnIncompleteRollback, "FailingIntoAnIncompleteRollback"}),
                         [](const ::testing::TestParamInfo<ArchiveCrashCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
