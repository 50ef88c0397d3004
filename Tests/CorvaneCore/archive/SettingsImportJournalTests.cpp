/*
 * Takes SettingsImportJournal through its cycle on a real scratch folder and simulated
 * preferences: begin stores the settings in a record, commit removes it once the import is done,
 * and recoverAtStartup puts the stored settings back if the record is still there. The tests play
 * the import themselves by changing files and preferences between these calls. The journal and
 * ManagementStateController share one preferences object, where the reason for a pause is kept.
 * Records are also built by hand to see which ones decodeRecord refuses.
 */
#include "CorvaneCore/archive/SettingsImportJournal.hpp"

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Sha256.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using JournalError = SettingsImportJournal::JournalError;
using testing::permissionsOf;
using testing::readFile;
using testing::writeFile;

constexpr const char* kDamagedRecordText = "The settings recovery record is unreadable or damaged; it has been preserved.";
// What is left and what waits for the user, after the error.
std::string keptRecordText(const std::filesystem::path& record) {
    return " It stays at " + record.string() + ", and management stays paused until settings are restored from a backup.";
}

// Members are built in the order written, and the journal is given the ones above it, so it has to
// stay last.
class SettingsImportJournalTest : public ::testing::Test {
protected:
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    testing::ScratchFolder scratch;
    // A settings folder that does not exist yet, as on a first import.
    std::filesystem::path folder = scratch / "Corvane";
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    SeededUuidGenerator uuids{7};
    SettingsImportJournal journal{runtime, folder, defaults, uuids, log};

    std::filesystem::path record() const { return folder / "settings-import.pending.json"; }

    // No value means that begin succeeded. An exception of another type is not caught here and
    // fails the test.
    std::optional<JournalError::Code> beginError(bool replacing) {
        try {
            journal.begin(replacing);
            return std::nullopt;
        } catch (const JournalError& error) {
            return error.code();
        }
    }

    std::vector<std::string> damagedRecords() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings-import.damaged-")) names.push_back(name);
        }
        return names;
    }
};

// A record as the journal writes it, over a snapshot of the given names.
SettingsImportJournal::Snapshot snapshotNaming(const std::vector<std::string>& names) {
    SettingsImportJournal::Snapshot snapshot;
    snapshot.id = SeededUuidGenerator(3).makeUuid();
    // An entry without contents stands for a file that was absent at the time of the capture.
    for (const std::string& name : names) snapshot.files.push_back({name, std::nullopt});
    return snapshot;
}

std::vector<std::string> allNames() {
    const auto& names = SettingsImportJournal::snapshotFileNames();
    return {names.begin(), names.end()};
}

// Matches by prefix, so leaving out window-rules.json also leaves out window-rules.json.backup.
std::vector<std::string> namesWithout(std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> names;
    for (const std::string& name : allNames()) {
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) { return name.starts_with(prefix); })) names.push_back(name);
    }
    return names;
}

// Builds a record without encodeRecord, so that a test can pair a payload with a digest or version
// of its choice. The digest belongs to the payload bytes as they are before base64.
Bytes envelopeAround(const std::string& payload, const std::string& digest, int schemaVersion = 1) {
    return bytesOf(nlohmann::json{{"schemaVersion", schemaVersion}, {"payload", encodeBase64(bytesOf(payload))}, {"digest", digest}}.dump());
}

TEST_F(SettingsImportJournalTest, BeginCapturesEverySettingsFileAndThePreferencesIntoAPrivateRecord) {
    std::filesystem::create_directories(folder);
    writeFile(folder / "layouts.json", "layouts");
    writeFile(folder / "hotkeys.json.backup", "hotkey backup");
    defaults->setValue("windowAppearanceSettings", DefaultsData{1, 2, 3});
    defaults->setBool("hotkeysDesiredEnabled", false);

    const auto transaction = journal.begin(false);

    EXPECT_TRUE(transaction.created);
    EXPECT_FALSE(transaction.preservedRecord);
    EXPECT_EQ(permissionsOf(record()), 0600u);
    // The folder already existed with the permissions create_directories gave it, so begin has to
    // see to the folder's permissions too, not just to those of the record it creates.
    EXPECT_EQ(permissionsOf(folder), 0700u);
    const auto stored = nlohmann::json::parse(readFile(record()));
    const std::string digest = stored.at("digest");
    EXPECT_EQ(digest, sha256Hex(*decodeBase64(stored.at("payload").get<std::string>())));

    const auto snapshot = SettingsImportJournal::decodeRecord(bytesOf(readFile(record())));
    EXPECT_EQ(snapshot.id, transaction.id);
    // Files that do not exist get an entry too, which is how recovery knows what to delete. The
    // order is that of snapshotFileNames; entries 0 and 9 are the two files written above.
    ASSERT_EQ(snapshot.files.size(), 16u);
    for (std::size_t index = 0; index < 16; ++index) EXPECT_EQ(snapshot.files[index].name, allNames()[index]);
    EXPECT_EQ(snapshot.files[0].contents, bytesOf("layouts"));
    EXPECT_EQ(snapshot.files[9].contents, bytesOf("hotkey backup"));
    EXPECT_FALSE(snapshot.files[1].contents);
    EXPECT_EQ(snapshot.appearance, (Bytes{1, 2, 3}));
    // An unset optional does not equal false, so this also shows that a stored false is kept apart
    // from a preference that was never set.
    EXPECT_EQ(snapshot.hotkeysEnabled, false);
    EXPECT_FALSE(snapshot.previousRecoveryReason);
}

TEST_F(SettingsImportJournalTest, OnlyAnExactRecordOverOneOfTheThreeNameSetsIsAccepted) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    };
    // Goes through encodeRecord, so the digest matches and the names decide the outcome.
    const auto recordOf = [](const std::vector<std::string>& names) { return SettingsImportJournal::encodeRecord(snapshotNaming(names)); };
    const std::string payload = nlohmann::json{{"id", SeededUuidGenerator(3).makeUuid().uuidString()}, {"files", nlohmann::json::array()}}.dump();
    std::string upperDigest = sha256Hex(bytesOf(payload));
    std::transform(upperDigest.begin(), upperDigest.end(), upperDigest.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::string> twice = allNames();
    // Still sixteen entries, but layouts.json is there twice and another name is missing, so
    // counting the entries would not be enough.
    twice[1] = "layouts.json";
    std::vector<std::string> withoutHotKeyBackup = allNames();
    std::erase(withoutHotKeyBackup, "hotkeys.json.backup");
    std::vector<std::string> foreign = allNames();
    // Recovery writes files under the names in the record, so a name with "../" would lead out of
    // the settings folder.
    foreign[0] = "../escape.json";

    const std::vector<Case> cases{
        {"all sixteen names", recordOf(allNames()), true},
        {"without the launchers", recordOf(namesWithout({"launchers.json"})), true},
        {"without the launchers and the rules", recordOf(namesWithout({"launchers.json", "window-rules.json"})), true},
        {"a name twice", recordOf(twice), false},
        {"no hotkeys.json.backup", recordOf(withoutHotKeyBackup), false},
        {"a name outside the folder", recordOf(foreign), false},
        {"upper-case digest", envelopeAround(payload, upperDigest), false},
        {"schema version 2", envelopeAround(payload, sha256Hex(bytesOf(payload)), 2), false},
        {"not JSON", bytesOf("settings"), false},
        {"deep nesting", Bytes(100'000, '['), false},
    };
    for (const Case& c : cases) {
        try {
            SettingsImportJournal::decodeRecord(c.bytes);
            // Getting here means that the record was accepted. A refusal has to be a JournalError
            // with the code invalid; another exception would end the test.
            EXPECT_TRUE(c.accepted) << c.name;
        } catch (const JournalError& error) {
            EXPECT_FALSE(c.accepted) << c.name;
            EXPECT_EQ(error.code(), JournalError::Code::invalid) << c.name;
        }
    }
}

TEST_F(SettingsImportJournalTest, APendingRecordIsLeftAsItIsAndOnlyItsOwnCommitRemovesIt) {
    std::filesystem::create_directories(folder);
    writeFile(folder / "layouts.json", "before");
    const auto first = journal.begin(false);
    const std::string pending = readFile(record());
    writeFile(folder / "layouts.json", "imported");

    // layouts.json already holds imported text here, and a new capture would store that as the
    // original. begin therefore returns the id of the pending record and leaves its bytes alone.
    const auto second = journal.begin(false);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(readFile(record()), pending);

    try {
        // The id has to match the one in the record, so an import cannot remove a record that
        // belongs to another.
        journal.commit({uuids.makeUuid(), true, std::nullopt});
        ADD_FAILURE() << "a foreign id was committed";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.code(), JournalError::Code::changed);
        EXPECT_STREQ(error.what(), "The settings recovery record changed unexpectedly. Management remains paused.");
    }
    EXPECT_TRUE(std::filesystem::exists(record()));

    // When the preferences cannot be stored, the record has to survive the commit, since it still
    // holds the settings from before the import.
    defaults->setSynchronizeFails(true);
    try {
        journal.commit(second);
        ADD_FAILURE() << "committed without storing the preferences";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.code(), JournalError::Code::preferences);
    }
    EXPECT_TRUE(std::filesystem::exists(record()));

    defaults->setSynchronizeFails(false);
    journal.commit(second);
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(SettingsImportJournalTest, ADamagedRecordStopsAnImportUnlessItIsReplacedAndThenIsKeptBeside) {
    std::filesystem::create_directories(folder);
    writeFile(record(), "damaged");

    EXPECT_EQ(beginError(false), JournalError::Code::invalid);
    EXPECT_EQ(readFile(record()), "damaged");

    // The preferences have to be stored before the damaged record is moved: when that fails, even
    // a replacing begin leaves the file in its place.
    defaults->setSynchronizeFails(true);
    EXPECT_EQ(beginError(true), JournalError::Code::preferences);
    EXPECT_EQ(readFile(record()), "damaged");
    defaults->setSynchronizeFails(false);

    const auto transaction = journal.begin(true);
    EXPECT_TRUE(transaction.created);
    ASSERT_TRUE(transaction.preservedRecord);
    const std::string preserved = transaction.preservedRecord->filename().string();
    // The prefix has 24 characters, the text of a UUID 36 and ".json" 5, which makes 65.
    EXPECT_EQ(preserved.size(), 65u);
    EXPECT_TRUE(preserved.starts_with("settings-import.damaged-") && preserved.ends_with(".json")) << preserved;
    EXPECT_EQ(damagedRecords(), std::vector<std::string>{preserved});
    EXPECT_EQ(readFile(*transaction.preservedRecord), "damaged");
    const auto snapshot = SettingsImportJournal::decodeRecord(bytesOf(readFile(record())));
    // No pause was set in this test; the reason comes from replacing a damaged record. Recovery
    // goes back to the captured pause, so going back to this capture does not count as a return to
    // normal.
    EXPECT_EQ(snapshot.previousRecoveryReason, "Settings recovery requires a successful replacement import");
}

TEST_F(SettingsImportJournalTest, RecoveryPutsBackEveryFileAndPreferenceAndEndsThePause) {
    std::filesystem::create_directories(folder);
    writeFile(folder / "layouts.json", "layouts before");
    writeFile(folder / "window-rules.json", "rules before");
    defaults->setValue("windowAppearanceSettings", DefaultsData{9});
    journal.begin(false);

    // What an import does before it is cut short.
    writeFile(folder / "layouts.json", "layouts imported");
    // With one file changed, one removed and one added since the capture, recovery has to
    // overwrite, create and delete.
    std::filesystem::remove(folder / "window-rules.json");
    writeFile(folder / "launchers.json", "launchers imported");
    defaults->setValue("windowAppearanceSettings", DefaultsData{1});
    defaults->setBool("hotkeysDesiredEnabled", false);

    ManagementStateController state{defaults, log};
    journal.recoverAtStartup(state);

    EXPECT_EQ(readFile(folder / "layouts.json"), "layouts before");
    EXPECT_EQ(readFile(folder / "window-rules.json"), "rules before");
    EXPECT_FALSE(std::filesystem::exists(folder / "launchers.json"));
    EXPECT_EQ(defaults->dataValue("windowAppearanceSettings"), (DefaultsData{9}));
    // Never set before the import: removed, not stored as false.
    EXPECT_FALSE(defaults->value("hotkeysDesiredEnabled"));
    EXPECT_FALSE(state.isPaused());
    // No pause was captured, so the stored reason is removed altogether and not left behind as an
    // empty text.
    EXPECT_FALSE(defaults->value("settingsImportRecoveryReason"));
    EXPECT_FALSE(std::filesystem::exists(record()));
    const auto messages = systemLog.messages("app");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Recovered the original settings after an interrupted import."), messages.end());
}

TEST_F(SettingsImportJournalTest, RecoveryGoesBackToThePauseCapturedWithTheRecord) {
    defaults->setString("settingsImportRecoveryReason", "Earlier trouble");
    journal.begin(false);
    // Overwrites the reason that was captured, so the result shows that recovery takes it from the
    // record and not from the current preference.
    defaults->setString("settingsImportRecoveryReason", "Recovering an interrupted settings import");

    ManagementStateController state{defaults, log};
    journal.recoverAtStartup(state);

    EXPECT_EQ(state.currentSafetyPauseReason(), "Earlier trouble");
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(SettingsImportJournalTest, APathThatBecameALinkIsNeitherWrittenThroughNorRemovedAndKeepsTheRecord) {
    std::filesystem::create_directories(folder);
    writeFile(folder / "layouts.json", "layouts before");
    journal.begin(false);
    writeFile(scratch / "elsewhere.json", "not ours");
    std::filesystem::remove(folder / "layouts.json");
    std::filesystem::create_symlink(scratch / "elsewhere.json", folder / "layouts.json");
    // layouts.json had contents when it was captured and excluded-apps.json did not exist, so
    // recovery would write the first and remove the second. Both have to be refused once they are
    // links.
    std::filesystem::create_symlink(scratch / "elsewhere.json", folder / "excluded-apps.json");

    ManagementStateController state{defaults, log};
    journal.recoverAtStartup(state);

    EXPECT_TRUE(std::filesystem::is_symlink(folder / "layouts.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "excluded-apps.json"));
    EXPECT_EQ(readFile(scratch / "elsewhere.json"), "not ours");
    // Two files are not back yet, so the record stays and the captured settings are not lost.
    EXPECT_TRUE(std::filesystem::exists(record()));
    // One refused file does not stop the work on the next: both are named, joined by "; ".
    EXPECT_EQ(state.currentSafetyPauseReason(),
              "Settings recovery is incomplete. Management remains paused. "
              "layouts.json: A settings path is not a regular file. Its contents have been preserved.; "
              "excluded-apps.json: A settings path is not a regular file. Its contents have been preserved.");
}

TEST_F(SettingsImportJournalTest, AtStartUpNoRecordChangesNothingAndADamagedOneIsKeptUnderAPause) {
    ManagementStateController state{defaults, log};
    journal.recoverAtStartup(state);
    EXPECT_FALSE(state.isPaused());
    // Without a record, not even the settings folder is created.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(systemLog.messages("app").empty());

    std::filesystem::create_directories(folder);
    // Valid JSON, but with none of the fields of a record, so it counts as damaged and has to be
    // left as it is.
    writeFile(record(), "{}");
    journal.recoverAtStartup(state);
    EXPECT_EQ(state.currentSafetyPauseReason(), std::string("An interrupted settings import could not be recovered. ") + kDamagedRecordText + keptRecordText(record()));
    EXPECT_EQ(readFile(record()), "{}");
    // The log line and the pause reason carry the same error and the same path; they differ in how
    // they begin.
    EXPECT_EQ(systemLog.messages("app").back(), std::string("[settings] Interrupted import recovery failed: ") + kDamagedRecordText + keptRecordText(record()));
}

}  // namespace
}  // namespace corvane
