// An import killed at any change it makes, and a recovery killed part-way,
// still end, after the next complete recovery, with the settings from before
// the import: every captured file and both preferences as they were, and the
// pause as it was captured.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"
#include "Support/CrashWriterProcess.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvane {
namespace {

using testing::readFile;
using testing::writeFile;

constexpr const char* kCrashChild = "settings_import_crash_child";
// A busy machine can hold the watcher back until the child has run past its
// kill point; the same point is tried again, this many times in a row at most.
constexpr int kCrashAttempts = 20;

// The settings as they were before the import: a few files present, the
// others absent, a stored appearance and no hot-key preference.
void stagePreImportSettings(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "Corvane");
    std::filesystem::create_directories(root / "prefs");
    writeFile(root / "Corvane" / "layouts.json", "layouts before");
    writeFile(root / "Corvane" / "hotkeys.json", "hotkeys before");
    writeFile(root / "Corvane" / "window-rules.json.backup", "rules backup before");
    writeFile(root / "prefs" / "defaults.json", encodeUserDefaults({{"windowAppearanceSettings", DefaultsData{1}}}).dump());
}

std::map<std::string, std::optional<std::string>> settingsFiles(const std::filesystem::path& root) {
    std::map<std::string, std::optional<std::string>> files;
    for (const std::string& name : SettingsImportJournal::snapshotFileNames()) {
        const auto path = root / "Corvane" / name;
        files[name] = std::filesystem::exists(path) ? std::optional<std::string>(readFile(path)) : std::nullopt;
    }
    return files;
}

DefaultsDictionary preferences(const std::filesystem::path& root) {
    return decodeUserDefaults(nlohmann::json::parse(readFile(root / "prefs" / "defaults.json")));
}

TEST(SettingsImportCrash, AnImportKilledAtAnyChangeIsUndoneByTheNextRecovery) {
    testing::ScratchFolder reference;
    stagePreImportSettings(reference.path());
    const auto filesBefore = settingsFiles(reference.path());
    const auto preferencesBefore = preferences(reference.path());

    bool importRanToItsEnd = false;
    int changes = 0;
    int outrunsInARow = 0;
    int outruns = 0;
    while (!importRanToItsEnd) {
        ASSERT_LT(changes, 2000) << "the import never ran to its end";
        testing::ScratchFolder scratch;
        const std::filesystem::path root = scratch.path();
        stagePreImportSettings(root);
        const std::vector<std::filesystem::path> watched{root / "Corvane", root / "prefs"};

        const testing::FileChangeKill import = testing::killAfterFileChanges(kCrashChild, root, watched, changes);
        if (import == testing::FileChangeKill::outran) {
            ++outruns;
            ASSERT_LT(++outrunsInARow, kCrashAttempts) << "the import ran past every kill after " << changes << " changes";
            continue;
        }
        outrunsInARow = 0;
        importRanToItsEnd = import == testing::FileChangeKill::ended;
        writeFile(root / "recover", "");
        // A recovery cut short too, at a point that moves with the import's
        // (one that runs past it is only cut short later, or not at all).
        testing::killAfterFileChanges(kCrashChild, root, watched, 1 + changes % 9);
        EXPECT_EQ(testing::killAfterFileChanges(kCrashChild, root, watched, 1'000'000), testing::FileChangeKill::ended)
            << "after " << changes << " changes";

        EXPECT_EQ(settingsFiles(root), filesBefore) << "after " << changes << " changes";
        EXPECT_EQ(preferences(root), preferencesBefore) << "after " << changes << " changes";
        EXPECT_FALSE(std::filesystem::exists(root / "Corvane" / "settings-import.pending.json")) << "after " << changes << " changes";
        if (::testing::Test::HasFailure()) break;
        ++changes;
    }
    // Begin, sixteen files and the preferences: far more than a few crash points.
    EXPECT_GT(changes, 40);
    ::testing::Test::RecordProperty("import changes", changes);
    ::testing::Test::RecordProperty("kills the import outran", outruns);
}

}  // namespace
}  // namespace corvane
