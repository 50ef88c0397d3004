/*
 * Checks how the command and layout shortcut stores read, repair and write their JSON files. A
 * test puts files into a scratch folder, builds a store, which reads them, and then compares the
 * store's values and recovery state with what is on disk. The recovery state tells which way the
 * reading went: healthy, migrated from an earlier format, restored from the backup, reset to
 * defaults, or unavailable until the settings are replaced.
 */
#include "CorvaneCore/commands/HotKeyStore.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"

namespace corvane {
namespace {

using testing::readFile;
using testing::writeFile;

// The modifiers are stored in decimal: 2048 is 0x800, Option, and the 6144 below is 0x1800,
// Control and Option. The second binding has no semanticKey, which is an optional field.
const std::string kOptionH = R"({"keyCode": 4, "modifiers": 2048, "display": "Option+H", "semanticKey": "H"})";
const std::string kRecorded = R"({"keyCode": 16, "modifiers": 6144, "display": "Control+Option+Y"})";

// commands() and layouts() build a new store at each call, so calling one again reads the file
// afresh. The folder is declared before the two paths because their initializers use it.
class HotKeyStoreTest : public ::testing::Test {
protected:
    testing::ScratchFolder folder;
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    std::filesystem::path commandsFile = folder / "hotkeys.json";
    std::filesystem::path layoutsFile = folder / "layout-hotkeys.json";

    SettingsFile settingsFile() { return SettingsFile(Logger(runtime.clock(), systemLog, "hotkey")); }
    HotKeyStore commands() { return HotKeyStore(runtime, settingsFile(), commandsFile); }
    LayoutHotKeyStore layouts() { return LayoutHotKeyStore(runtime, settingsFile(), layoutsFile); }
    nlohmann::json stored(const std::filesystem::path& path) { return nlohmann::json::parse(readFile(path)); }
};

TEST_F(HotKeyStoreTest, ReadsEveryEarlierFormatOfTheCommandFileAndRewritesItAsAnEnvelope) {
    struct Case {
        const char* name;
        std::string contents;
        std::set<HotKeyCommand> disabled;
    };
    // Three shapes are told apart: settings without an envelope, a version 0 envelope around a
    // plain map of IDs, and that map alone. The plain map has no place for disabled commands, so
    // those cases expect an empty set.
    const std::vector<Case> cases{
        {"bare settings", R"({"bindings": {"6": )" + kOptionH + R"(}, "disabled": ["35"]})", {HotKeyCommand::showCommandPalette}},
        {"envelope of a bare map", R"({"schemaVersion": 0, "value": {"6": )" + kOptionH + "}}", {}},
        {"bare map", R"({"6": )" + kOptionH + "}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(commandsFile, c.contents);
        const HotKeyStore store = commands();
        EXPECT_EQ(store.file().recovery(), HotKeySettingsRecoveryState::migratedLegacyFormat());
        EXPECT_EQ(store.load(), (HotKeyBindings{{HotKeyCommand::focusWorkAreaLeft, HotKeyBinding{4, 0x800, "Option+H", "H"}}}));
        EXPECT_EQ(store.disabledCommands(), c.disabled);
        // Building the store was enough to rewrite the file; no save() was called.
        EXPECT_EQ(stored(commandsFile)["schemaVersion"], 1);
    }
}

TEST_F(HotKeyStoreTest, SkipsStoredIdsThatNameNoCommandAndWritesCommandsInDecimal) {
    // Of the four bindings just "6" names a command; "99", "x" and "-3" do not. Of the disabled
    // entries "37" is kept, while "5" and "thirty" are dropped.
    writeFile(commandsFile, R"({"schemaVersion": 1, "value": {"bindings": {"6": )" + kOptionH + R"(, "99": )" + kOptionH + R"(, "x": )" + kRecorded +
                                R"(, "-3": )" + kRecorded + R"(}, "disabled": ["5", "37", "thirty"]}})");
    HotKeyStore store = commands();
    // Unknown IDs are passed over without calling the file damaged, so one stray entry does not
    // cost the user the other shortcuts.
    EXPECT_EQ(store.file().recovery(), HotKeySettingsRecoveryState::healthy());
    EXPECT_EQ(store.load().size(), 1u);
    EXPECT_TRUE(store.load().contains(HotKeyCommand::focusWorkAreaLeft));
    EXPECT_EQ(store.disabledCommands(), (std::set<HotKeyCommand>{HotKeyCommand::findWindow}));

    store.save({{HotKeyCommand::reorderStackLater, HotKeyBinding{16, 0x1800, "Control+Option+Y", std::nullopt}}}, {HotKeyCommand::findLayer});
    const nlohmann::json written = stored(commandsFile);
    EXPECT_EQ(written["value"]["bindings"]["39"]["display"], "Control+Option+Y");
    // An absent semantic key is left out of the JSON instead of being written as null.
    EXPECT_FALSE(written["value"]["bindings"]["39"].contains("semanticKey"));
    EXPECT_EQ(written["value"]["disabled"], nlohmann::json::array({"43"}));
}

TEST_F(HotKeyStoreTest, AFutureVersionIsSetAsideAndTheBackupUsed) {
    // One above the version this store writes. The contents are well formed, so it is the number
    // alone that makes the store refuse them.
    const std::string future = R"({"schemaVersion": 2, "value": {"bindings": {}, "disabled": []}})";
    writeFile(commandsFile, future);
    writeFile(folder / "hotkeys.json.backup", R"({"schemaVersion": 1, "value": {"bindings": {"6": )" + kOptionH + R"(}, "disabled": []}})");
    const HotKeyStore store = commands();
    // The name is derived from the file's bytes and its path, so the test can work out the same
    // name the store used.
    const auto quarantine = SettingsFile::quarantinePath(bytesOf(future), commandsFile);
    // rfind() with position 0 can match just at the start, so a result of 0 means the name begins
    // with this prefix.
    EXPECT_EQ(quarantine.filename().string().rfind("hotkeys.corrupt-", 0), 0u);
    EXPECT_EQ(quarantine.extension(), ".json");
    EXPECT_EQ(readFile(quarantine), future);
    EXPECT_EQ(store.file().recovery(), HotKeySettingsRecoveryState::restoredBackup(quarantine.string()));
    EXPECT_TRUE(store.load().contains(HotKeyCommand::focusWorkAreaLeft));
}

TEST_F(HotKeyStoreTest, ABindingWithoutARequiredKeyIsADamagedFileNotAFailedStart) {
    // Found by fuzzing: the binding's own decoding error escaped the store,
    // so one damaged binding stopped the start-up.
    const std::string missingDisplay = R"({"keyCode": 35, "modifiers": 2304})";
    // The JSON parses and the version is right; only the binding inside lacks its display text.
    // The damage therefore shows up while decoding the binding, later than a syntax error would.
    const std::string damagedCommands = R"({"schemaVersion": 1, "value": {"bindings": {"35": )" + missingDisplay + R"(}, "disabled": []}})";
    writeFile(commandsFile, damagedCommands);
    writeFile(folder / "hotkeys.json.backup", R"({"schemaVersion": 1, "value": {"bindings": {"6": )" + kOptionH + R"(}, "disabled": []}})");
    // The layout file gets the same damage but no backup, so the two stores must end in different
    // states: restored for the commands, reset for the layouts.
    writeFile(layoutsFile, R"({"schemaVersion": 1, "value": {"bindings": {"split-50-50": )" + missingDisplay + R"(}, "disabled": []}})");

    const HotKeyStore store = commands();
    EXPECT_EQ(store.file().recovery(),
              HotKeySettingsRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(damagedCommands), commandsFile).string()));
    EXPECT_EQ(store.load(), (HotKeyBindings{{HotKeyCommand::focusWorkAreaLeft, HotKeyBinding{4, 0x800, "Option+H", "H"}}}));
    const LayoutHotKeyStore layoutStore = layouts();
    EXPECT_TRUE(std::holds_alternative<HotKeySettingsRecoveryState::ResetToDefaults>(layoutStore.file().recovery().value))
        << "no backup: the damaged file is moved aside and the defaults written";
    EXPECT_EQ(layoutStore.file().value(), LayoutHotKeySettings{});
}

// A link at the path is the user's, never moved aside.
TEST_F(HotKeyStoreTest, WithALinkedFileAndADamagedBackupSavesAreRefusedUntilAReplace) {
    writeFile(folder / "elsewhere.json", "{damaged");
    std::filesystem::create_symlink(folder / "elsewhere.json", commandsFile);
    // With the backup unreadable too, and a link that may not be moved aside, no source is left
    // and the store becomes unavailable.
    writeFile(folder / "hotkeys.json.backup", "{damaged too");
    HotKeyStore store = commands();
    EXPECT_TRUE(store.file().recovery().isUnavailable());
    // Loading still works and gives no bindings; it is saving that is refused, so the damaged
    // contents are not overwritten by an ordinary change.
    EXPECT_TRUE(store.load().empty());
    try {
        store.save({}, {});
        ADD_FAILURE() << "saved over a damaged file";
    } catch (const HotKeyStoreError& error) {
        EXPECT_STREQ(error.what(), "Hotkey settings must be reset before they can be changed.");
    }
    // The import path may replace what save() may not, and doing so makes the store healthy again.
    // The fresh store below shows that the new settings reached the disk.
    store.replaceForImport({}, {HotKeyCommand::findWindow});
    EXPECT_EQ(store.file().recovery(), HotKeySettingsRecoveryState::healthy());
    EXPECT_EQ(commands().disabledCommands(), (std::set<HotKeyCommand>{HotKeyCommand::findWindow}));
}

TEST_F(HotKeyStoreTest, ALayoutFileThatIsALinkIsNeitherReadNorRewritten) {
    const auto target = folder / "elsewhere.json";
    // The target holds valid settings, so leaving out "full" can be due to the link alone and not
    // to damage.
    writeFile(target, R"({"schemaVersion": 1, "value": {"bindings": {"full": )" + kRecorded + R"(}, "disabled": []}})");
    std::filesystem::create_symlink(target, layoutsFile);
    // The backup is in the plain map format, which is accepted here as well; the state still
    // reports a restored backup and not a migration.
    writeFile(folder / "layout-hotkeys.json.backup", R"({"split-30-70": )" + kOptionH + "}");
    const LayoutHotKeyStore store = layouts();
    EXPECT_TRUE(std::filesystem::is_symlink(layoutsFile));
    EXPECT_EQ(store.file().value().bindings.count("full"), 0u);
    EXPECT_EQ(store.file().value().bindings.count("split-30-70"), 1u);
    // Nothing was moved aside, so the state carries the path of the link itself where a quarantine
    // path would stand.
    EXPECT_EQ(store.file().recovery(), HotKeySettingsRecoveryState::restoredBackup(layoutsFile.string()));
    // Writing the restored settings through the link would have put "split-30-70" into the user's
    // file.
    EXPECT_EQ(readFile(target).find("split"), std::string::npos);
}

}  // namespace
}  // namespace corvane
