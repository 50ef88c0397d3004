/*
 * Checks how a SpaceLayoutStore loads, upgrades, recovers and saves the layer sets of Desktops,
 * working on real files in a scratch folder. A test typically writes JSON to the settings path and
 * opens a store, whose constructor does the reading and any upgrade or recovery. It then compares
 * the recovery state, the maps in memory and the contents on disk. The helpers build expected sets
 * and JSON through the same wrapping and toJSON functions the model uses, and tests that loop over
 * several files empty the folder between rows.
 */
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;
using testing::writeFile;

// "display:any" is the canonical display part: loading a file turns
// "display:37D8832A|space-uuid:AAAA" into kKeyA. Inputs below may therefore name a display and
// still be expected under these two keys.
const std::string kKeyA = "display:any|space-uuid:AAAA";
const std::string kKeyB = "display:any|space-uuid:BBBB";

// A WorkArea is written as its ID, x, y, width and height, in fractions of the whole area. In
// kStoredHalves the second one starts at 0.5 and is 0.5 wide, so it ends at 1. The trailing string
// is the layout ID the configuration came from.
const DesktopWorkAreaConfiguration kFull{1, {{1, 0, 0, 1, 1}}, "full"};
const DesktopWorkAreaConfiguration kStoredHalves{1, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}, "split-50-50"};
// The widths 0.3, 0.4 and 0.3 add up to 1 without overlap, so the set is valid. It carries no
// layout ID.
const DesktopWorkAreaConfiguration kThirds{2, {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.4, 1}, {3, 0.7, 0, 0.3, 1}}, std::nullopt};

// Takes one digit only: the literal ends in eleven zeros and the digit completes the twelve of the
// last UUID group. With 10 the group would have thirteen, and the optional is dereferenced
// unchecked.
Uuid layerID(int number) { return *Uuid::fromString("00000000-0000-4000-8000-00000000000" + std::to_string(number)); }

// A Main layer for the key and `extraLayers` more, each with `configuration`.
DesktopLayerSet layerSet(const std::string& key, const DesktopWorkAreaConfiguration& configuration, int extraLayers = 0) {
    // The Main layer comes from the store's own wrapping, so its ID is the one derived from the
    // key. Comparing with this result also checks that ID.
    DesktopLayerSet set = SpaceLayoutStore::wrappedLayerSet(key, configuration);
    // Counting from 1 keeps the names and IDs in step: "Layer 1" has layerID(1). The false marks
    // these as not Main, since a set needs its Main layer from the wrapping above.
    for (int index = 1; index <= extraLayers; ++index) {
        set.layers.push_back({layerID(index), "Layer " + std::to_string(index), false, configuration});
    }
    return set;
}

// Starts from an object so that an empty map becomes {} and not null, which is what a
// default-constructed json would give.
nlohmann::json configurationsJSON(const std::map<std::string, DesktopWorkAreaConfiguration>& configurations) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, configuration] : configurations) json[key] = configuration.toJSON();
    return json;
}

nlohmann::json layerSetsJSON(const std::map<std::string, DesktopLayerSet>& sets) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, set] : sets) json[key] = set.toJSON();
    return json;
}

// Members are initialised in the order they are declared, and that order matters here: the log
// takes the clock, the system log and the health monitor, and both paths are built from the
// folder.
class SpaceLayoutStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SpaceLayoutStore> open() { return std::make_unique<SpaceLayoutStore>(file, log); }
    // The name of the preserved copy follows from the damaged contents and the settings path, so a
    // test can work it out before or after opening the store.
    std::filesystem::path quarantineOf(const std::string& contents) const { return SettingsFile::quarantinePath(bytesOf(contents), file); }
    // Reads the disk again on every call, so a check sees what the latest change really wrote.
    nlohmann::json fileJSON() const { return nlohmann::json::parse(readFile(file)); }

    ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    std::filesystem::path file = folder / "space-layouts.json";
    std::filesystem::path backup = folder / "space-layouts.json.backup";
};

TEST_F(SpaceLayoutStoreTest, ASchemaTwoFileWithoutLayersGivesEachDesktopItsMainLayer) {
    const std::string contents =
        nlohmann::json{{"schemaVersion", 2}, {"configurationsByNativeSpaceID", configurationsJSON({{kKeyA, kStoredHalves}})}, {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()}}
            .dump();
    writeFile(file, contents);
    const auto store = open();
    // Lacking a layer map is not damage in schema 2 as long as no layerSchemaVersion is given. The
    // state is healthy, and the wrapping happens in memory only.
    EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::healthy());
    const auto set = store->layers(kKeyA);
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, layerSet(kKeyA, kStoredHalves));
    EXPECT_EQ(set->layers.front().id, DesktopLayer::mainLayerID(kKeyA));
    EXPECT_EQ(readFile(file), contents) << "nothing is written back";
}

TEST_F(SpaceLayoutStoreTest, TheLayerMapReplacesWrappedConfigurationsOfTheSameDesktop) {
    // kKeyA gets two layers in the layer map and just one configuration, so the result shows which
    // source won. kKeyB is in the configurations alone and must still appear, wrapped as a single
    // Main layer.
    const auto twoLayers = layerSet(kKeyA, kThirds, 1);
    writeFile(file, nlohmann::json{{"schemaVersion", 2},
                                   {"configurationsByNativeSpaceID", configurationsJSON({{kKeyA, kThirds}, {kKeyB, kStoredHalves}})},
                                   {"legacyLayoutIDsByNativeSpaceID", {{"display:any|space-uuid:CCCC", "full"}}},
                                   {"layerSchemaVersion", 3},
                                   {"layersByNativeSpaceID", layerSetsJSON({{kKeyA, twoLayers}})}}
                        .dump());
    const auto store = open();
    EXPECT_EQ(store->layersByNativeSpaceID(), (SpaceLayoutStore::LayerSets{{kKeyA, twoLayers}, {kKeyB, layerSet(kKeyB, kStoredHalves)}}));
    EXPECT_EQ(store->legacyLayoutIDsByNativeSpaceID(), (SpaceLayoutStore::LayoutIDs{{"display:any|space-uuid:CCCC", "full"}}));
}

TEST_F(SpaceLayoutStoreTest, DamagedFilesArePreservedAndRecoveredThroughTheBackup) {
    const std::string validBackup =
        nlohmann::json{{"schemaVersion", 2}, {"configurationsByNativeSpaceID", configurationsJSON({{kKeyB, kStoredHalves}})}, {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()}}
            .dump();
    // The set has one layer, so clearing its flag leaves it without any Main layer, which makes it
    // invalid.
    DesktopLayerSet withoutMain = layerSet(kKeyA, kFull);
    withoutMain.layers.front().isMain = false;
    // Announcing layer schema 3 obliges the file to hold the layer map. Without the version key,
    // the same contents would load as a plain schema 2 file.
    const std::string layerSchemaWithoutLayers =
        nlohmann::json{{"schemaVersion", 2}, {"configurationsByNativeSpaceID", configurationsJSON({{kKeyA, kFull}})}, {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()}, {"layerSchemaVersion", 3}}
            .dump();
    const std::string invalidLayerSet = nlohmann::json{{"schemaVersion", 2},
                                                       {"configurationsByNativeSpaceID", configurationsJSON({{kKeyA, kFull}})},
                                                       {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()},
                                                       {"layerSchemaVersion", 3},
                                                       {"layersByNativeSpaceID", layerSetsJSON({{kKeyA, withoutMain}})}}
                                            .dump();
    // The first WorkArea spans 0 to 0.6 and the second starts at 0.5, so they share the strip from
    // 0.5 to 0.6. The JSON itself is well formed; the geometry is what gets the file refused.
    const std::string overlapping =
        nlohmann::json{{"schemaVersion", 2},
                       {"configurationsByNativeSpaceID", configurationsJSON({{kKeyA, {1, {{1, 0, 0, 0.6, 1}, {2, 0.5, 0, 0.5, 1}}, std::nullopt}}})},
                       {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()}}
            .dump();
    // A row without backupContents has no backup file at all. The last row has one that parses as
    // JSON but is an array where an object is needed, and that counts as broken too.
    const struct {
        const char* name;
        std::string contents;
        std::optional<std::string> backupContents;
        bool restored;
    } cases[] = {
        {"layer schema 3 without its layer map", layerSchemaWithoutLayers, validBackup, true},
        {"an invalid layer set", invalidLayerSet, std::nullopt, false},
        {"overlapping WorkAreas", overlapping, validBackup, true},
        {"broken JSON with a broken backup", "{\"schemaVersion\": 2,", std::string("[]"), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The previous row leaves its settings file, backup and preserved copy behind. A leftover
        // backup would turn the second row, which expects no recovery, into a restored one. The
        // log is cleared because its messages are compared as a whole.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        systemLog.clear();
        writeFile(file, row.contents);
        if (row.backupContents) writeFile(backup, *row.backupContents);

        const auto store = open();
        const std::string copy = quarantineOf(row.contents).string();
        // The damaged contents are kept unchanged whether or not the backup can be used.
        EXPECT_EQ(readFile(copy), row.contents);
        if (row.restored) {
            EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::restoredBackup(copy));
            EXPECT_EQ(store->layersByNativeSpaceID(), (SpaceLayoutStore::LayerSets{{kKeyB, layerSet(kKeyB, kStoredHalves)}}));
            // Restoring also rewrites the settings file in the current format: the backup had no
            // layer map, yet the file has one now.
            EXPECT_EQ(fileJSON()["layersByNativeSpaceID"], layerSetsJSON({{kKeyB, layerSet(kKeyB, kStoredHalves)}}));
            EXPECT_EQ(systemLog.messages("layout"),
                      (std::vector<std::string>{"[layouts] Restored Desktop workarea configurations from backup; corrupt file: " + copy + "."}));
        } else {
            EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::unavailable(copy));
            EXPECT_TRUE(store->layersByNativeSpaceID().empty());
            // With nothing to restore from, the damaged file itself stays in place untouched, so a
            // later reset is the first thing to overwrite it.
            EXPECT_EQ(readFile(file), row.contents);
            EXPECT_EQ(systemLog.messages("layout"),
                      (std::vector<std::string>{"[layouts] Desktop workarea configurations require recovery; corrupt file: " + copy + "."}));
        }
    }
}

TEST_F(SpaceLayoutStoreTest, AnUnavailableStoreRefusesChangesUntilItsLayersAreReplaced) {
    writeFile(file, "garbage");
    const auto store = open();
    ASSERT_TRUE(store->recovery().isUnavailable());
    EXPECT_EQ(store->recovery().warning(), "Desktop workarea configurations could not be read. Original settings or recovery copy: " +
                                               quarantineOf("garbage").string() + ". Management is paused until they are reset.");
    // The catch checks the text as well as the type, which EXPECT_THROW could not do. ADD_FAILURE
    // covers the path where nothing is thrown.
    try {
        store->setLayers(layerSet(kKeyA, kFull), kKeyA);
        ADD_FAILURE() << "setLayers accepted";
    } catch (const SpaceLayoutStoreError& error) {
        EXPECT_EQ(error.description(), "Desktop workarea configurations must be reset before they can be changed.");
    }
    EXPECT_EQ(readFile(file), "garbage");
    // Nothing to migrate is no change at all, even now.
    store->migrateLegacyLayouts({}, BuiltInLayouts::full());

    // Replacing the whole map is the way out of the unavailable state. It also makes keys
    // canonical, so the set given under display D1 is found under kKeyA.
    store->replaceLayers({{"display:D1|space-uuid:AAAA", layerSet(kKeyA, kFull)}});
    EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::healthy());
    EXPECT_EQ(store->layersByNativeSpaceID(), (SpaceLayoutStore::LayerSets{{kKeyA, layerSet(kKeyA, kFull)}}));
    // Succeeds now that the store is healthy; an exception here would fail the test.
    store->setLayers(layerSet(kKeyB, kStoredHalves), kKeyB);
}

TEST_F(SpaceLayoutStoreTest, LegacyLayoutIDsAreUpgradedWithCanonicalKeysAndMigratedIntoLayerSets) {
    const struct {
        const char* name;
        nlohmann::json contents;
    } shapes[] = {
        {"a bare map", {{"display:37D8832A|space-uuid:AAAA", "split-50-50"}, {kKeyB, "gone"}}},
        {"a schema-1 envelope",
         {{"schemaVersion", 1}, {"layoutIDsByNativeSpaceID", {{"display:37D8832A|space-uuid:AAAA", "split-50-50"}, {kKeyB, "gone"}}}}},
    };
    // Both shapes hold the same IDs, so one set of expectations serves them. "gone" is an ID the
    // lookup below does not know.
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        writeFile(file, shape.contents.dump());

        const auto store = open();
        EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::migratedLegacyFormat());
        EXPECT_EQ(store->recovery().warning(), "Desktop workarea configurations were upgraded to the current format.");
        const SpaceLayoutStore::LayoutIDs legacy{{kKeyA, "split-50-50"}, {kKeyB, "gone"}};
        EXPECT_EQ(store->legacyLayoutIDsByNativeSpaceID(), legacy);
        // Opening already saved the upgrade. The old IDs wait in their own map, because turning
        // them into layers needs the lookup passed to migrateLegacyLayouts.
        EXPECT_EQ(fileJSON(), (nlohmann::json{{"schemaVersion", 2},
                                              {"configurationsByNativeSpaceID", nlohmann::json::object()},
                                              {"legacyLayoutIDsByNativeSpaceID", legacy},
                                              {"layerSchemaVersion", 3},
                                              {"layersByNativeSpaceID", nlohmann::json::object()}}));

        // "gone" resolves to nothing, so kKeyB gets this layout and takes over its ID, "fallback".
        // The unknown ID is not kept.
        const LayoutDefinition fallback{"fallback", "Fallback", 1, {{1, 0, 0, 1, 1}}};
        store->migrateLegacyLayouts(
            [](const std::string& id) -> std::optional<LayoutDefinition> {
                if (id == "split-50-50") return BuiltInLayouts::split50_50();
                return std::nullopt;
            },
            fallback);
        EXPECT_TRUE(store->legacyLayoutIDsByNativeSpaceID().empty());
        EXPECT_EQ(store->layers(kKeyA), layerSet(kKeyA, kStoredHalves));
        EXPECT_EQ(store->layers(kKeyB), layerSet(kKeyB, {1, {{1, 0, 0, 1, 1}}, "fallback"}));
        EXPECT_EQ(fileJSON()["legacyLayoutIDsByNativeSpaceID"], nlohmann::json::object());
        // The Main layer's configuration is also saved in the older map, next to the layer map.
        EXPECT_EQ(fileJSON()["configurationsByNativeSpaceID"][kKeyA], kStoredHalves.toJSON());
    }
}

TEST_F(SpaceLayoutStoreTest, SettingLayersDropsTheLegacyIDAndAStoredSetWinsOverMigration) {
    writeFile(file, nlohmann::json{{kKeyA, "split-30-70"}, {kKeyB, "split-30-70"}}.dump());
    const auto store = open();
    // Storing layers for kKeyA removes its legacy ID, in memory and on disk, and leaves that of
    // kKeyB alone.
    store->setLayers(layerSet(kKeyA, kThirds, 1), kKeyA);
    EXPECT_EQ(store->legacyLayoutIDsByNativeSpaceID(), (SpaceLayoutStore::LayoutIDs{{kKeyB, "split-30-70"}}));
    EXPECT_EQ(fileJSON()["legacyLayoutIDsByNativeSpaceID"], (nlohmann::json{{kKeyB, "split-30-70"}}));

    // The key is used as given.
    store->setLayers(layerSet("display:D1|space-uuid:EEEE", kFull), "display:D1|space-uuid:EEEE");
    EXPECT_TRUE(store->layers("display:D1|space-uuid:EEEE"));

    DesktopLayerSet invalid = layerSet(kKeyB, kFull);
    // The active layer must be one of the set's own, and no layer here has ID 7. The set is
    // refused before anything is stored.
    invalid.activeLayerID = layerID(7);
    EXPECT_THROW(store->setLayers(invalid, kKeyB), LayoutStoreError);
    EXPECT_FALSE(store->layers(kKeyB));
}

TEST_F(SpaceLayoutStoreTest, TwoKeysForOneSpaceCollapseToTheSetWithMoreLayers) {
    // Both keys name space AAAA on different displays and become kKeyA when loaded, so only one
    // set can stay. The winner is kept whole, not merged with the other.
    const auto oneLayer = layerSet("display:D1|space-uuid:AAAA", kThirds);
    const auto twoLayers = layerSet("display:D2|space-uuid:AAAA", kFull, 1);
    writeFile(file, nlohmann::json{{"schemaVersion", 2},
                                   {"configurationsByNativeSpaceID",
                                    configurationsJSON({{"display:D1|space-uuid:AAAA", kThirds}, {"display:D2|space-uuid:AAAA", kFull}})},
                                   {"legacyLayoutIDsByNativeSpaceID", nlohmann::json::object()},
                                   {"layerSchemaVersion", 3},
                                   {"layersByNativeSpaceID", layerSetsJSON({{"display:D1|space-uuid:AAAA", oneLayer}, {"display:D2|space-uuid:AAAA", twoLayers}})}}
                        .dump());
    const auto store = open();
    EXPECT_EQ(store->layersByNativeSpaceID(), (SpaceLayoutStore::LayerSets{{kKeyA, twoLayers}}));

    // With as many layers, the set with more WorkAreas wins.
    EXPECT_TRUE(SpaceLayoutStore::prefersLayerSet(layerSet(kKeyA, kThirds), layerSet(kKeyA, kStoredHalves)));
    // Equal sets are not preferred over each other: the comparison is strict.
    EXPECT_FALSE(SpaceLayoutStore::prefersLayerSet(layerSet(kKeyA, kStoredHalves), layerSet(kKeyA, kStoredHalves)));
    // Layers count before WorkAreas: one layer with three WorkAreas loses to two layers with one
    // each.
    EXPECT_FALSE(SpaceLayoutStore::prefersLayerSet(layerSet(kKeyA, kThirds), layerSet(kKeyA, kFull, 1)));
}

TEST_F(SpaceLayoutStoreTest, ReplacingConfigurationsKeepsEachMainLayerIDAndDropsTheOtherLayers) {
    const auto store = open();
    DesktopLayerSet stored = layerSet(kKeyA, kFull, 2);
    // An ID other than the one derived from the key shows that replacing keeps the stored ID and
    // does not make it anew.
    stored.layers.front().id = layerID(9);
    stored.activeLayerID = layerID(2);
    store->setLayers(stored, kKeyA);

    store->replaceConfigurations({{kKeyA, kStoredHalves}, {kKeyB, kThirds}});
    // Layer 2 was active but is dropped, so the active ID must move to the remaining Main layer,
    // 9. kKeyB had nothing stored and gets the derived ID.
    const DesktopLayerSet expectedA{{{layerID(9), "Main", true, kStoredHalves}}, layerID(9)};
    EXPECT_EQ(store->layersByNativeSpaceID(), (SpaceLayoutStore::LayerSets{{kKeyA, expectedA}, {kKeyB, layerSet(kKeyB, kThirds)}}));
}

TEST_F(SpaceLayoutStoreTest, AFailedWriteRestoresBothMaps) {
    writeFile(file, nlohmann::json{{kKeyA, "split-30-70"}}.dump());
    const auto store = open();
    // Done after opening, so that the load and upgrade succeed and just the later writes fail.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);  // a folder where the file should be

    EXPECT_ANY_THROW(store->setLayers(layerSet(kKeyB, kFull), kKeyB));
    EXPECT_ANY_THROW(store->migrateLegacyLayouts({}, BuiltInLayouts::full()));
    EXPECT_ANY_THROW(store->replaceLayers({{kKeyB, layerSet(kKeyB, kFull)}}));
    // Had a failed change stayed in memory, kKeyB would show up here or the legacy ID of kKeyA
    // would be gone.
    EXPECT_TRUE(store->layersByNativeSpaceID().empty());
    EXPECT_EQ(store->legacyLayoutIDsByNativeSpaceID(), (SpaceLayoutStore::LayoutIDs{{kKeyA, "split-30-70"}}));
}

TEST_F(SpaceLayoutStoreTest, ARejectedFileIsRestoredFromItsBackupButNeverWrittenOver) {
    writeFile(folder / "elsewhere.json", "whatever");
    std::filesystem::create_symlink(folder / "elsewhere.json", file);
    writeFile(backup, nlohmann::json{{kKeyA, "full"}}.dump());
    const auto store = open();
    // A symbolic link is refused as a settings file. The state names the link's own path and not a
    // preserved copy, and the restored IDs are held in memory while link and target stay as they
    // were.
    EXPECT_EQ(store->recovery(), SpaceLayoutRecoveryState::restoredBackup(file.string()));
    EXPECT_EQ(store->legacyLayoutIDsByNativeSpaceID(), (SpaceLayoutStore::LayoutIDs{{kKeyA, "full"}}));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(folder / "elsewhere.json"), "whatever");
}

}  // namespace
}  // namespace corvane
