/*
 * Runs RecoverableHotKeyFile against real files in a scratch folder, covering how it loads,
 * recovers and saves. A test first lays out the settings file and its backup, then calls open(),
 * whose constructor does the loading and any recovery, and then compares the value, the reported
 * recovery state and what is left on disk. The helpers rebuild the expected envelope text and
 * quarantine path from the original contents, so damaged input can be traced to where it was
 * moved. The fixture's paths, runtime and log are shared by the cases looped over inside one test,
 * which is why those loops empty the folder first.
 */
#include "CorvaneCore/commands/RecoverableHotKeyFile.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/shell/StandInShortcuts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;
using testing::writeFile;

using testing::Shortcuts;

// The four values differ from one another, so an equality check also tells which source was
// loaded: the defaults, the settings file, the backup or an old-format file.
const Shortcuts kDefaults{};
const Shortcuts kOnDisk{{{"35", 4}}, {"7"}};
const Shortcuts kInBackup{{{"6", 1}}, {}};
const Shortcuts kLegacy{{{"12", 9}}, {}};

// Builds the current on-disk format. Passing version 2 gives a well-formed file that is still
// refused as too new.
std::string envelope(const Shortcuts& value, int version = 1) { return nlohmann::json{{"schemaVersion", version}, {"value", value}}.dump(); }
// An envelope cut off after the value key: the schema version is readable, but the text as a whole
// is not valid JSON.
const std::string kCorrupt = "{\"schemaVersion\": 1, \"value\": ";

class RecoverableHotKeyFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    // These paths are not const because one test points them at a place that cannot be written
    // before it calls open().
    std::filesystem::path file = folder / "hotkeys.json";
    std::filesystem::path backup = folder / "hotkeys.json.backup";

    // Loading happens in the constructor, so the disk must be prepared before this call. The
    // backup path is not passed in; the fixture's backup member has to match the name the class
    // uses beside the settings file.
    std::unique_ptr<RecoverableHotKeyFile<Shortcuts>> open() {
        return std::make_unique<RecoverableHotKeyFile<Shortcuts>>(runtime, SettingsFile(Logger(runtime.clock(), systemLog, "desktop")),
                                                                  file, kDefaults, testing::decodeBareShortcutMap);
    }
    // The quarantine path depends on both the contents and the settings path, so a test must pass
    // the exact bytes that were on disk before open().
    std::filesystem::path quarantineOf(const std::string& contents) const { return SettingsFile::quarantinePath(bytesOf(contents), file); }
    // Decodes the envelope format alone, so a match also proves that an old-format file was
    // rewritten.
    static std::optional<Shortcuts> envelopeValue(const std::filesystem::path& path) {
        return RecoverableHotKeyFile<Shortcuts>::decodeCurrentFormat(bytesOf(readFile(path)));
    }
};

TEST_F(RecoverableHotKeyFileTest, RecoversWhatItCanAndSaysHow) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Shortcuts value;
        // Called after open(). The damaged cases work out the quarantine path from the original
        // text, since by then the settings path holds something else.
        std::function<HotKeySettingsRecoveryState()> recovery;
        // What the settings path holds afterwards: the value in an envelope,
        // or the exact text that was there.
        std::variant<Shortcuts, std::string> fileAfter;
    };
    // restoredBackup carries the quarantine path when a file was moved aside, and the settings
    // path itself when there was no file to move. In the old format the bindings stand alone:
    // {"12": 9} loads as kLegacy, with nothing disabled.
    const Case cases[] = {
        {"no file and no backup", [] {}, kDefaults, [] { return HotKeySettingsRecoveryState::healthy(); }, std::string()},
        {"a current file", [&] { writeFile(file, envelope(kOnDisk)); }, kOnDisk, [] { return HotKeySettingsRecoveryState::healthy(); },
         envelope(kOnDisk)},
        {"a file in the old format, migrated",
         [&] { writeFile(file, std::string("{\"12\": 9}")); },
         kLegacy,
         [] { return HotKeySettingsRecoveryState::migratedLegacyFormat(); },
         kLegacy},
        {"a damaged file with a good backup",
         [&] {
             writeFile(file, kCorrupt);
             writeFile(backup, envelope(kInBackup));
         },
         kInBackup,
         [&] { return HotKeySettingsRecoveryState::restoredBackup(quarantineOf(kCorrupt).string()); },
         kInBackup},
        {"a newer schema with a good backup",
         [&] {
             // Valid JSON with a higher schema version gets the same treatment as damage: it is
             // quarantined and the backup is used.
             writeFile(file, envelope(kOnDisk, 2));
             writeFile(backup, envelope(kInBackup));
         },
         kInBackup,
         [&] { return HotKeySettingsRecoveryState::restoredBackup(quarantineOf(envelope(kOnDisk, 2)).string()); },
         kInBackup},
        {"a missing file with a good backup",
         [&] { writeFile(backup, envelope(kInBackup)); },
         kInBackup,
         [&] { return HotKeySettingsRecoveryState::restoredBackup(file.string()); },
         kInBackup},
        {"a damaged file with a backup in the old format",
         [&] {
             writeFile(file, kCorrupt);
             writeFile(backup, std::string("{\"12\": 9}"));
         },
         kLegacy,
         [&] { return HotKeySettingsRecoveryState::restoredBackup(quarantineOf(kCorrupt).string()); },
         kLegacy},
        {"a damaged file and a damaged backup",
         [&] {
             writeFile(file, kCorrupt);
             writeFile(backup, std::string("[1, 2"));
         },
         kDefaults,
         [&] { return HotKeySettingsRecoveryState::resetToDefaults(quarantineOf(kCorrupt).string()); },
         kDefaults},
        {"a damaged file and no backup",
         [&] { writeFile(file, kCorrupt); },
         kDefaults,
         [&] { return HotKeySettingsRecoveryState::resetToDefaults(quarantineOf(kCorrupt).string()); },
         kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so files and quarantined copies from the previous case have
        // to go before the next is prepared.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry.path());
        c.prepare();

        const auto hotKeys = open();

        EXPECT_EQ(hotKeys->value(), c.value);
        EXPECT_EQ(hotKeys->recovery(), c.recovery());
        // Text means the file was left as it was, and empty text means that no file may have been
        // created. A Shortcuts value means a rewrite, which must reach both the settings file and
        // the backup.
        if (const auto* text = std::get_if<std::string>(&c.fileAfter)) {
            if (text->empty()) {
                EXPECT_FALSE(std::filesystem::exists(file));
            } else {
                EXPECT_EQ(readFile(file), *text);
            }
        } else {
            EXPECT_EQ(envelopeValue(file), std::get<Shortcuts>(c.fileAfter));
            EXPECT_EQ(envelopeValue(backup), std::get<Shortcuts>(c.fileAfter));
        }
    }
}

// The long binding has 21 digits and fits no 64-bit integer, so nlohmann::json holds it as a
// floating-point number; the leading carriage return is plain JSON whitespace. In the second case
// 4.5 must not be cut down to 4. One bad binding rejects the whole file, so even the good binding
// 12 is not kept.
TEST_F(RecoverableHotKeyFileTest, ABindingNoIntegerHoldsMakesTheFileUnusable) {
    // The first was found by fuzzing: an empty file and a backup in the old
    // format whose binding overflows an int.
    const struct {
        const char* name;
        std::string fileContents;
        std::optional<std::string> backupContents;
    } cases[] = {
        {"an old-format backup with an overflowing binding", "", "\r{\"12\": 9, \"13:\": -922337203685477580910}"},
        {"a current file with a fractional binding", R"({"schemaVersion": 1, "value": {"bindings": {"35": 4.5}, "disabled": []}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry.path());
        writeFile(file, c.fileContents);
        if (c.backupContents) writeFile(backup, *c.backupContents);

        const auto hotKeys = open();

        EXPECT_EQ(hotKeys->value(), kDefaults);
        EXPECT_EQ(hotKeys->recovery(), HotKeySettingsRecoveryState::resetToDefaults(quarantineOf(c.fileContents).string()));
        // Even an empty file is moved aside, and its contents must arrive unchanged.
        EXPECT_EQ(readFile(quarantineOf(c.fileContents)), c.fileContents);
        EXPECT_EQ(envelopeValue(file), kDefaults);
    }
}

// The log names the file, where its contents went and whether a backup
// was there to try; the next start finds the defaults and says nothing.
TEST_F(RecoverableHotKeyFileTest, ADamagedFileIsMovedAsideForTheUserAndTheNextStartIsQuiet) {
    for (const bool hasBackup : {false, true}) {
        SCOPED_TRACE(hasBackup ? "a damaged backup" : "no backup");
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry.path());
        writeFile(file, kCorrupt);
        if (hasBackup) writeFile(backup, std::string("not json"));
        // The log belongs to the fixture and keeps growing over both passes, so new entries are
        // counted from here.
        const std::size_t before = systemLog.entries().size();

        // The returned object is dropped at once, because the recovery under test is finished when
        // the constructor returns.
        open();

        EXPECT_EQ(readFile(quarantineOf(kCorrupt)), kCorrupt);
        const auto entries = systemLog.entries();
        ASSERT_EQ(entries.size(), before + 1);
        const std::string backupFate = hasBackup ? "its backup " + backup.string() + " could not be used either" : "it had no backup";
        EXPECT_EQ(entries.back().message, "[hotkey] Hotkey settings: " + file.string() + " could not be decoded and was moved to " +
                                              quarantineOf(kCorrupt).string() + "; " + backupFate + ", so the defaults were written in its place.");
        EXPECT_EQ(entries.back().level, LogLevel::error) << "the user's shortcuts were lost";

        // This start reads the defaults that the first one wrote, so it reports a healthy file,
        // not a second reset.
        const auto again = open();
        EXPECT_EQ(again->recovery(), HotKeySettingsRecoveryState::healthy());
        EXPECT_EQ(systemLog.entries().size(), before + 1) << "the next start is quiet";
    }
}

// The link's target holds a valid envelope, yet the backup's value is the one loaded: a link at
// the settings path is not accepted as a settings file. Nothing is moved, so the recovery state
// names the settings path itself.
TEST_F(RecoverableHotKeyFileTest, ALinkAtTheSettingsPathIsNeverReplaced) {
    const std::filesystem::path target = folder / "shared-hotkeys.json";
    writeFile(target, envelope(kOnDisk));
    std::filesystem::create_symlink(target, file);
    writeFile(backup, envelope(kInBackup));

    const auto hotKeys = open();

    EXPECT_EQ(hotKeys->value(), kInBackup);
    EXPECT_EQ(hotKeys->recovery(), HotKeySettingsRecoveryState::restoredBackup(file.string()));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(target), envelope(kOnDisk));
}

// A link is the user's and is never moved aside: with nothing to restore,
// changes wait for a reset.
TEST_F(RecoverableHotKeyFileTest, AnUnrecoverableFileRefusesSavesUntilReplaced) {
    const std::filesystem::path target = folder / "shared-hotkeys.json";
    writeFile(target, kCorrupt);
    std::filesystem::create_symlink(target, file);
    const auto hotKeys = open();
    // The rest depends on this state: without a usable file or backup, save() has to refuse while
    // replace() is still allowed.
    ASSERT_TRUE(hotKeys->recovery().isUnavailable());

    try {
        hotKeys->save(kOnDisk);
        FAIL() << "a save overwrote an unrecoverable file";
    } catch (const HotKeyStoreError& error) {
        EXPECT_EQ(error, HotKeyStoreError::recoveryRequired());
        EXPECT_STREQ(error.what(), "Hotkey settings must be reset before they can be changed.");
    }
    EXPECT_EQ(readFile(target), kCorrupt);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // The refused save must not have changed the value in memory either.
    EXPECT_EQ(hotKeys->value(), kDefaults);

    // replace() is the reset: it writes both files and returns the state to healthy, after which
    // the save below is accepted.
    hotKeys->replace(kOnDisk);
    EXPECT_EQ(hotKeys->recovery(), HotKeySettingsRecoveryState::healthy());
    EXPECT_EQ(envelopeValue(file), kOnDisk);
    EXPECT_EQ(envelopeValue(backup), kOnDisk);

    hotKeys->save(kLegacy);
    EXPECT_EQ(hotKeys->value(), kLegacy);
    EXPECT_EQ(envelopeValue(file), kLegacy);
}

// The file is missing at the start, so the state is restoredBackup. It describes how this start
// went, and a later successful save does not turn it into healthy.
TEST_F(RecoverableHotKeyFileTest, SavingKeepsTheRecoveryStateAndWritesTheCurrentFormat) {
    writeFile(backup, envelope(kInBackup));
    const auto hotKeys = open();

    hotKeys->save(kOnDisk);

    EXPECT_EQ(hotKeys->value(), kOnDisk);
    EXPECT_EQ(hotKeys->recovery(), HotKeySettingsRecoveryState::restoredBackup(file.string()));
    const std::string written = readFile(file);
    // Parsed JSON compares equal whatever the key order, so the order in the text is checked
    // separately below.
    EXPECT_EQ(nlohmann::json::parse(written), nlohmann::json::parse(envelope(kOnDisk)));
    EXPECT_LT(written.find("\"schemaVersion\""), written.find("\"value\""));
}

TEST_F(RecoverableHotKeyFileTest, AFailedWriteLeavesTheValueAndStateAsTheyWere) {
    // The settings path lies under a file, so every write fails.
    writeFile(folder / "blocked", std::string("x"));
    // open() reads the file member when it is called, so both paths are changed before it.
    file = folder / "blocked" / "hotkeys.json";
    backup = folder / "blocked" / "hotkeys.json.backup";
    const auto hotKeys = open();
    const auto recovery = hotKeys->recovery();

    // replace() is used because save() can be refused for the recovery state alone, before any
    // write is tried.
    EXPECT_ANY_THROW(hotKeys->replace(kOnDisk));

    EXPECT_EQ(hotKeys->value(), kDefaults);
    EXPECT_EQ(hotKeys->recovery(), recovery);
}

}  // namespace
}  // namespace corvane
