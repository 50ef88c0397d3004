/*
 * Exercises WindowRuleFileStore on real files in a scratch folder, together with the encoding,
 * merging and key handling of WindowRuleFile. Opening a second store on the same path plays the
 * part of a restart, which shows what reached the disk rather than what is held in memory. Loading
 * tries the file, then its backup, then an empty list, and the tests check which of these was
 * taken, what warning it gives and what happens to the damaged file. Replacing rules is checked as
 * all or nothing: a refused or failed one leaves file, memory and notifications as they were.
 * Notifications are counted after the runtime has been run until idle.
 */
#include "CorvaneCore/enrollment/WindowRuleFile.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "WindowRuleExamples.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace corvane {
namespace {

using testing::dontManageRule;
using testing::placementRule;
using testing::readFile;
using testing::ruleID;
using testing::writeFile;

class WindowRuleFileStoreTest : public ::testing::Test {
protected:
    // Reads the path at the moment of the call, so a test may prepare or redirect the file first.
    // Each call loads from disk again and shares nothing with earlier stores but the folder, log
    // and notification center.
    std::unique_ptr<WindowRuleFileStore> open() {
        return std::make_unique<WindowRuleFileStore>(runtime, log, notifications, std::optional<std::filesystem::path>(file));
    }
    nlohmann::json fileJSON() const { return nlohmann::json::parse(readFile(file)); }
    // Filters by name, so other notifications posted to the same center do not disturb the count.
    std::size_t postedChanges() const {
        std::size_t count = 0;
        for (const Notification& notification : notifications->postedNotifications()) {
            if (notification.name == default_notification::kWindowRulesDidChange) ++count;
        }
        return count;
    }
    // Gives the exact text the store would write, for planting files and for comparing them byte
    // by byte.
    static std::string encoded(const std::vector<WindowRule>& rules) {
        const Bytes bytes = WindowRuleFile::encode(rules);
        return std::string(bytes.begin(), bytes.end());
    }
    // Catches WindowRuleError alone; any other exception escapes and fails the test. If nothing is
    // thrown, the failure is recorded, and the value returned afterwards merely completes the
    // function.
    WindowRuleError refusal(WindowRuleFileStore& store, const std::vector<WindowRule>& rules, bool recovering = false,
                            const std::optional<std::vector<WindowRule>>& expected = std::nullopt) {
        try {
            store.replaceAll(rules, recovering, expected);
        } catch (const WindowRuleError& error) {
            return error;
        }
        ADD_FAILURE() << "the replacement was not refused";
        return WindowRuleError::excluded();
    }

    // The runtime comes first because the logger takes its clock and the notification center its
    // main queue. The system log likewise has to precede the logger that writes to it.
    DeterministicRuntime runtime{deterministicTestOptions()};
    testing::ScratchFolder folder;
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::filesystem::path file = folder / "window-rules.json";
    // The store derives this path by itself from the file's path. The tests rely on the name
    // matching when they plant or read a backup.
    std::filesystem::path backup = folder / "window-rules.json.backup";
};

TEST_F(WindowRuleFileStoreTest, PlacementRulesAndOrderAreWrittenOnlyWhenThereIsAPlacementRule) {
    auto store = open();
    EXPECT_EQ(store->state(), WindowRuleStore::State{}) << "no file: empty and available";
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the first replacement";

    // Even an empty replacement writes the file. Both sides are parsed before comparison, so key
    // order and spacing do not count.
    store->replaceAll({}, false, std::nullopt);
    EXPECT_EQ(fileJSON(), nlohmann::json::parse(R"({"rules": [], "schemaVersion": 1})"));

    store->replaceAll({dontManageRule("Inbox")}, false, std::nullopt);
    EXPECT_FALSE(fileJSON().contains("placementRules"));
    EXPECT_FALSE(fileJSON().contains("order"));

    // The rule's own id is 2 and its layer's is 9, so a mix-up of the two ids would show below.
    const WindowRule placement = placementRule("Draft", 2, ruleID(9));
    store->replaceAll({placement, dontManageRule("Inbox")}, false, std::nullopt);
    const nlohmann::json json = fileJSON();
    EXPECT_EQ(json["rules"].size(), 1u);
    EXPECT_EQ(json["placementRules"].size(), 1u);
    EXPECT_EQ(json["order"], nlohmann::json::array({placement.id.uuidString(), ruleID(1).uuidString()}));
    EXPECT_EQ(json["placementRules"][0]["placement"]["layerID"], ruleID(9).uuidString());
    // The backup holds the contents just written, not those of the replacement before.
    EXPECT_EQ(readFile(backup), readFile(file));

    // The two kinds are stored in separate arrays, so only the order list can bring the placement
    // rule back to the front.
    const auto reopened = open();
    EXPECT_EQ(reopened->state().rules, (std::vector<WindowRule>{placement, dontManageRule("Inbox")})) << "the order survives a reload";
}

// Fields are moved away from the helper's values, because a field the encoder forgot could
// otherwise pass by reading back as its default.
TEST_F(WindowRuleFileStoreTest, EveryFieldAndNumberReadsBackExactly) {
    WindowRule rule = placementRule("Draft", 2, ruleID(9));
    // The sum is 0.30000000000000004 as a double, not 0.3. An encoder that rounds to fewer digits
    // would change the layout and break the comparison.
    rule.placement->layout.areas[0].width = 0.1 + 0.2;
    rule.placement->layerName = "Work";
    rule.desktopName = "Desktop 2";
    rule.matchCase = true;
    rule.enabled = false;
    rule.titleMatch = WindowRule::TitleMatch::wildcard;
    const auto decoded = WindowRuleFile::decode(WindowRuleFile::encode({rule}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, std::vector<WindowRule>{rule});
}

// A round trip alone would not notice a renamed field, since writer and reader would change
// together. The literal pins the names and forms for both directions: the encoder must produce it,
// and the decoder must read it without the encoder's help. An optional the rule does not set, such
// as desktopName, is absent rather than null.
TEST_F(WindowRuleFileStoreTest, TheFileUsesTheFieldNamesAndTextFormsOfItsFormat) {
    WindowRule rule = placementRule("Draft", 2, ruleID(9));
    rule.placement->layerName = "Work";
    rule.titleMatch = WindowRule::TitleMatch::wildcard;
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "schemaVersion": 1,
        "rules": [],
        "order": ["00000000-0000-4000-0000-000000000002"],
        "placementRules": [{
            "id": "00000000-0000-4000-0000-000000000002",
            "name": "Mail rule",
            "enabled": true,
            "bundleIdentifier": "com.example.mail",
            "applicationName": "Mail",
            "title": "Draft",
            "titleMatch": "wildcard",
            "matchCase": false,
            "desktopID": "display:any|space-uuid:7B1E2C2A-0000-4000-8000-000000000001",
            "action": "placeInWorkArea",
            "placement": {
                "workAreaID": 2,
                "layerID": "00000000-0000-4000-0000-000000000009",
                "layerName": "Work",
                "layout": {"areas": [
                    {"id": 1, "x": 0, "y": 0, "width": 0.5, "height": 1},
                    {"id": 2, "x": 0.5, "y": 0, "width": 0.5, "height": 1}
                ]}
            }
        }]
    })");
    EXPECT_EQ(nlohmann::json::parse(encoded({rule})), expected);
    const auto decoded = WindowRuleFile::decode(bytesOf(expected.dump()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, std::vector<WindowRule>{rule});
}

TEST_F(WindowRuleFileStoreTest, OrderedMergeUsesFirstPositionsAndPutsUnnamedRulesLast) {
    const WindowRule a = dontManageRule("a", WindowRule::TitleMatch::equals, 1);
    const WindowRule b = dontManageRule("b", WindowRule::TitleMatch::equals, 2);
    const WindowRule c = dontManageRule("c", WindowRule::TitleMatch::equals, 3);
    const WindowRule p = placementRule("p", 1, std::nullopt, 4);
    const WindowRule q = placementRule("q", 1, std::nullopt, 5);
    const auto ids = [](const std::vector<WindowRule>& rules) {
        std::vector<Uuid> result;
        for (const auto& rule : rules) result.push_back(rule.id);
        return result;
    };
    // Without a stored order the do-not-manage rules come first, followed by the placement rules,
    // each in the order given.
    EXPECT_EQ(ids(WindowRuleFile::combined({a, b}, {p}, std::nullopt)), (std::vector<Uuid>{a.id, b.id, p.id}));
    // The walk takes q, then b, skips 77 because no rule has that id, ignores the second q and
    // takes a. That leaves c and p unnamed, and they are appended as c, p.
    EXPECT_EQ(ids(WindowRuleFile::combined({a, b, c}, {p, q}, std::vector<Uuid>{q.id, b.id, ruleID(77), q.id, a.id})),
              (std::vector<Uuid>{q.id, b.id, a.id, c.id, p.id}))
        << "a repeated id keeps its first position; unnamed rules follow, do-not-manage rules first";
}

// The display part becomes "any" when the key has exactly a non-empty display and a non-empty
// space. Keys with an empty part or an extra section are kept as given, since they do not have the
// expected form and rewriting them would change what they say.
TEST_F(WindowRuleFileStoreTest, DesktopKeysOfAConcreteDisplayAreStoredDisplayIndependent) {
    const struct {
        std::string given;
        std::string stored;
    } cases[] = {
        {"display:37D8832A|space-uuid:ABC", "display:any|space-uuid:ABC"},
        {"display:any|space-uuid:ABC", "display:any|space-uuid:ABC"},
        {"display:|space-uuid:ABC", "display:|space-uuid:ABC"},
        {"display:37D8832A|space-uuid:", "display:37D8832A|space-uuid:"},
        {"display:37D8832A|space-uuid:ABC|x", "display:37D8832A|space-uuid:ABC|x"},
    };
    for (const auto& c : cases) {
        WindowRule rule = dontManageRule("Inbox");
        rule.desktopID = c.given;
        EXPECT_EQ(WindowRuleFile::canonicalized({rule})[0].desktopID, c.stored) << c.given;
    }
    // The same rewriting must happen on the way through the store. Memory and file have to agree,
    // or a rule would change at the next start.
    auto store = open();
    WindowRule rule = dontManageRule("Inbox");
    rule.desktopID = "display:37D8832A|space-uuid:ABC";
    store->replaceAll({rule}, false, std::nullopt);
    EXPECT_EQ(store->state().rules[0].desktopID, "display:any|space-uuid:ABC");
    EXPECT_EQ(fileJSON()["rules"][0]["desktopID"], "display:any|space-uuid:ABC");
}

// Each damaged text is planted next to a good backup, and the store must come up with the backup's
// rule, a warning and the available flag set. The damage ranges from broken JSON to well-formed
// files whose version, value or placement of a rule is not accepted.
TEST_F(WindowRuleFileStoreTest, LoadingFallsBackToTheBackupAndSetsTheDamagedFileAside) {
    const std::string good = encoded({dontManageRule("From backup")});
    nlohmann::json schemaTwo = nlohmann::json::parse(encoded({dontManageRule("x")}));
    schemaTwo["schemaVersion"] = 2;
    nlohmann::json prefix = nlohmann::json::parse(encoded({dontManageRule("x")}));
    prefix["rules"][0]["titleMatch"] = "prefix";
    // Moves the placement rule under "rules" and removes its own array, so each part is valid by
    // itself and the rule merely sits in the wrong list.
    nlohmann::json swapped = nlohmann::json::parse(encoded({placementRule("x", 1)}));
    swapped["rules"] = swapped["placementRules"];
    swapped.erase("placementRules");
    const struct {
        const char* shows;
        std::string contents;
    } damaged[] = {
        {"schema version 2", schemaTwo.dump()},
        {"an unknown title match", prefix.dump()},
        {"a placement rule among the do-not-manage rules", swapped.dump()},
        {"not JSON", "{"},
    };
    for (const auto& c : damaged) {
        writeFile(file, c.contents);
        writeFile(backup, good);
        const auto store = open();
        EXPECT_EQ(store->state(), (WindowRuleStore::State{{dontManageRule("From backup")}, WindowRuleFileStore::kRecoveredWarning, true})) << c.shows;
        // The path of the kept copy is computed from the contents as well as the file's path, so
        // the test can work it out without searching the folder.
        EXPECT_EQ(readFile(SettingsFile::quarantinePath(bytesOf(c.contents), file)), c.contents) << c.shows;
        EXPECT_EQ(readFile(file), good) << c.shows << ": the restored rules take the damaged file's place";
        EXPECT_EQ(open()->state().warning, std::nullopt) << c.shows << ": the next start has nothing to restore";
    }
    const auto logged = systemLog.entries();
    ASSERT_FALSE(logged.empty());
    // The first entry belongs to the first damaged text, because the log is not cleared between
    // rounds.
    EXPECT_EQ(logged.front().message, "[rules] Window rules: " + file.string() + " could not be decoded and was kept as " +
                                          SettingsFile::quarantinePath(bytesOf(damaged[0].contents), file).string() + "; its backup " +
                                          backup.string() + " was restored.");

    // The backup from the last round is still there. A missing file counts as recoverable only
    // because of it; without a backup the same situation is an ordinary first start with no
    // warning.
    std::filesystem::remove(file);
    EXPECT_EQ(open()->state().warning, WindowRuleFileStore::kRecoveredWarning) << "a missing file with a backup";
    EXPECT_EQ(readFile(file), good) << "written from the backup";
    EXPECT_EQ(systemLog.entries().back().message,
              "[rules] Window rules: " + file.string() + " is missing; its backup " + backup.string() + " was restored.");
}

// A link and an oversized file are refused as paths, not judged as damaged contents. The rules
// still come from the backup, but neither is moved, replaced or shortened. The linked file even
// holds valid rules, which shows that the link is not followed.
TEST_F(WindowRuleFileStoreTest, ARejectedPathFallsBackToTheBackupAndIsLeftAlone) {
    writeFile(backup, encoded({dontManageRule("From backup")}));
    writeFile(folder / "elsewhere.json", encoded({dontManageRule("Linked")}));
    std::filesystem::create_symlink(folder / "elsewhere.json", file);
    auto linked = open();
    EXPECT_EQ(linked->state().rules, std::vector<WindowRule>{dontManageRule("From backup")});
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(folder / "elsewhere.json"), encoded({dontManageRule("Linked")}));

    std::filesystem::remove(file);
    // Nine mebibytes of spaces, 9437184 bytes, to be over the size the store accepts. The size is
    // checked again after loading to show that the file was not replaced by the backup.
    writeFile(file, std::string(9 * 1024 * 1024, ' '));
    const auto oversized = open();
    EXPECT_EQ(oversized->state().rules, std::vector<WindowRule>{dontManageRule("From backup")});
    EXPECT_EQ(std::filesystem::file_size(file), 9u * 1024 * 1024);
}

// Damaged contents with nothing to restore are kept aside and give way to
// an empty list, so the next start reads a sound file and says nothing.
TEST_F(WindowRuleFileStoreTest, ADamagedFileWithoutAUsableBackupIsMovedAsideAndTheRulesStartEmpty) {
    for (const bool hasBackup : {false, true}) {
        SCOPED_TRACE(hasBackup ? "a damaged backup" : "no backup");
        // Clears the folder before each round. A copy or restored file from the first round would
        // otherwise hide a missing one in the second.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry.path());
        writeFile(file, "{");
        // Valid JSON, but an array instead of the object a rule file needs, so the backup fails
        // for a different reason than the file.
        if (hasBackup) writeFile(backup, "[]");
        systemLog.clear();
        const std::filesystem::path copy = SettingsFile::quarantinePath(bytesOf("{"), file);

        const auto store = open();
        // The list is empty and there is a warning, yet the state is available: the defaults are
        // on disk, so ordinary replacements may go ahead.
        EXPECT_EQ(store->state(), (WindowRuleStore::State{{}, std::string(WindowRuleFileStore::kResetWarningOpening) + copy.string() + ".", true}));
        EXPECT_EQ(readFile(copy), "{");
        EXPECT_EQ(fileJSON()["rules"], nlohmann::json::array());
        const std::string backupFate = hasBackup ? "its backup " + backup.string() + " could not be used either" : "it had no backup";
        // Exactly one entry: file and backup both fail, but they are reported together.
        ASSERT_EQ(systemLog.entries().size(), 1u);
        EXPECT_EQ(systemLog.entries().front().message, "[rules] Window rules: " + file.string() + " could not be decoded and was moved to " +
                                                           copy.string() + "; " + backupFate + ", so the defaults were written in its place.");

        EXPECT_EQ(open()->state(), WindowRuleStore::State{}) << "the next start has nothing to say";
        EXPECT_EQ(systemLog.entries().size(), 1u);
    }
}

// A link at the path is the user's and is never moved aside.
TEST_F(WindowRuleFileStoreTest, WithoutAUsableBackupTheStoreIsUnavailableUntilARecoveringReplacement) {
    writeFile(folder / "elsewhere.json", "{");
    std::filesystem::create_symlink(folder / "elsewhere.json", file);
    writeFile(backup, "[]");
    auto store = open();
    EXPECT_EQ(store->state(), (WindowRuleStore::State{{}, WindowRuleFileStore::kUnavailableWarning, false}));

    EXPECT_EQ(refusal(*store, {dontManageRule("Inbox")}).error(), WindowRuleError::Case::recoveryRequired);
    EXPECT_EQ(readFile(folder / "elsewhere.json"), "{");
    EXPECT_EQ(postedChanges(), 0u);

    // The recovering flag is the caller's consent to write anyway. The expected list is empty
    // because that is what an unavailable store reports.
    store->replaceAll({}, true, std::vector<WindowRule>{});
    EXPECT_EQ(store->state(), WindowRuleStore::State{});
    EXPECT_EQ(fileJSON()["rules"], nlohmann::json::array());
}

// Takes one accepted replacement as the baseline, tries each kind of refusal, and then compares
// file, memory and notification count with that baseline.
TEST_F(WindowRuleFileStoreTest, RefusedReplacementsChangeNothingAndPostNothing) {
    auto store = open();
    store->replaceAll({dontManageRule("Inbox")}, false, std::nullopt);
    const std::string written = readFile(file);
    runtime.runUntilIdle(0);
    ASSERT_EQ(postedChanges(), 1u);

    std::vector<WindowRule> thousandAndOne;
    for (int index = 0; index < 1001; ++index) {
        WindowRule rule = dontManageRule("t" + std::to_string(index));
        // Pads the index to the 12 digits of the last group: 7 gets eleven zeros in front and 1000
        // gets eight. The usual helper takes an 8-bit number and could not give 1001 different
        // ids, so a repeated id would be refused before the count was tested.
        rule.id = Uuid::fromString("00000000-0000-4000-8000-" + std::string(12 - std::to_string(index).size(), '0') + std::to_string(index)).value();
        thousandAndOne.push_back(rule);
    }
    std::vector<WindowRule> thousand(thousandAndOne.begin(), thousandAndOne.end() - 1);
    WindowRule edited = dontManageRule("Inbox");
    edited.name = "Renamed";

    EXPECT_EQ(refusal(*store, thousandAndOne).error(), WindowRuleError::Case::invalid);
    // Both rules carry the helper's default id 1.
    EXPECT_EQ(refusal(*store, {dontManageRule("a"), dontManageRule("b")}).error(), WindowRuleError::Case::invalid) << "a repeated id";
    const WindowRuleError pattern = refusal(*store, {dontManageRule("(", WindowRule::TitleMatch::regex)});
    EXPECT_EQ(pattern.error(), WindowRuleError::Case::invalidPattern);
    EXPECT_TRUE(pattern.description().starts_with("The regular expression could not be compiled: ")) << pattern.description();
    // The new list is valid in itself. It is refused because the expected rules differ from the
    // stored ones by a name, as when someone else edited them in between.
    EXPECT_EQ(refusal(*store, {}, false, std::vector<WindowRule>{edited}).error(), WindowRuleError::Case::changed);
    runtime.runUntilIdle(0);
    EXPECT_EQ(readFile(file), written);
    EXPECT_EQ(store->state().rules, std::vector<WindowRule>{dontManageRule("Inbox")});
    EXPECT_EQ(postedChanges(), 1u);

    // One rule fewer than the refused list, so the limit is 1000 inclusive. The expected rules
    // match this time and the replacement goes through.
    store->replaceAll(thousand, false, std::vector<WindowRule>{dontManageRule("Inbox")});
    EXPECT_EQ(store->state().rules.size(), 1000u);
    runtime.runUntilIdle(0);
    ASSERT_EQ(postedChanges(), 2u);
    // Observers know the store by its interface, so the sender is the address of the base object.
    // The cast makes the comparison use that address instead of the derived object's.
    EXPECT_EQ(notifications->postedNotifications().back().sender, static_cast<const WindowRuleStore*>(store.get()));
}

// A replacement with "(" as an expression is refused, so the title is changed in the JSON behind
// the store's back. Loading is more lenient than replacing: the rule stays and reports its error,
// but matches nothing, not even a title equal to its own text.
TEST_F(WindowRuleFileStoreTest, AStoredExpressionThatNoLongerCompilesStillLoads) {
    nlohmann::json json = nlohmann::json::parse(encoded({dontManageRule("x", WindowRule::TitleMatch::regex)}));
    json["rules"][0]["title"] = "(";
    writeFile(file, json.dump());
    const auto store = open();
    ASSERT_EQ(store->state().rules.size(), 1u);
    EXPECT_TRUE(store->state().rules[0].patternError().has_value());
    EXPECT_FALSE(store->state().rules[0].matches(testing::kMailBundle, "(", std::nullopt));
}

TEST_F(WindowRuleFileStoreTest, AFailedWriteKeepsTheRulesInMemory) {
    // The folder does not exist yet when the store opens, so it starts empty and available.
    // Planting a plain file under the folder's name afterwards makes the later write fail, not the
    // load.
    file = folder / "blocked" / "window-rules.json";
    auto store = open();
    writeFile(folder / "blocked", "a file where the folder should be");
    EXPECT_THROW(store->replaceAll({dontManageRule("Inbox")}, false, std::nullopt), std::exception);
    // Memory must not run ahead of the disk: had the rules been taken over before the write, they
    // would apply now and vanish at the next start.
    EXPECT_EQ(store->state(), WindowRuleStore::State{});
    runtime.runUntilIdle(0);
    EXPECT_EQ(postedChanges(), 0u);
}

}  // namespace
}  // namespace corvane
