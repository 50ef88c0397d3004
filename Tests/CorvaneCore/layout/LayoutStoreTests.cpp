/*
 * Runs a real LayoutStore against files in a scratch folder and checks what it lists, writes,
 * recovers and refuses. Small helpers build layouts and the JSON envelope, so one definition
 * serves both as input and as expected file content. A store loads its file while it is
 * constructed, so a test prepares the disk first and opens the store afterwards. Opening another
 * store on the same path shows what reached the disk, as opposed to what is held in memory.
 */
#include "CorvaneCore/layout/LayoutStore.hpp"

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;
using testing::writeFile;

// Work area 1 starts at 0 and takes 0.4 of the width; work area 2 starts at 0.4 and takes 0.6, so
// together they fill it. Tests can then break one property, such as the title, and know what was
// refused.
LayoutDefinition columns(std::string id, std::string title = "Columns") {
    return {std::move(id), std::move(title), 1, {{1, 0, 0, 0.4, 1}, {2, 0.4, 0, 0.6, 1}}};
}

// The bare array serves twice: as the legacy file format, and as the layouts member of the current
// one.
nlohmann::json layoutsJSON(const std::vector<LayoutDefinition>& layouts) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& layout : layouts) array.push_back(layout.toJSON());
    return array;
}

// The defaults describe a healthy file, so a test spells out just what differs.
// starterLayoutsInstalled follows from the version: 1 gives true, 0 gives false.
std::string envelope(const std::vector<LayoutDefinition>& layouts, int starterVersion = 1, const std::string& defaultID = "full",
                     int schemaVersion = 1) {
    return nlohmann::json{{"schemaVersion", schemaVersion},
                          {"layouts", layoutsJSON(layouts)},
                          {"starterLayoutsVersion", starterVersion},
                          {"starterLayoutsInstalled", starterVersion > 0},
                          {"defaultLayoutID", defaultID}}
        .dump();
}

std::vector<std::string> ids(const std::vector<LayoutDefinition>& layouts) {
    std::vector<std::string> result;
    for (const auto& layout : layouts) result.push_back(layout.id);
    return result;
}

// Turns a thrown LayoutStoreError into a value that EXPECT_EQ can compare. A call that does not
// throw gives nullopt, which equals no error, so a missing refusal fails the test. Other exception
// types pass through.
template <class Call>
std::optional<LayoutStoreError> errorOf(Call&& call) {
    try {
        call();
    } catch (const LayoutStoreError& error) {
        return error;
    }
    return std::nullopt;
}

class LayoutStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<LayoutStore> open() { return std::make_unique<LayoutStore>(file, log); }
    // The path is worked out from the contents and the file path, so a test can name the recovery
    // copy without searching the folder.
    std::filesystem::path quarantineOf(const std::string& contents) const { return SettingsFile::quarantinePath(bytesOf(contents), file); }
    nlohmann::json fileJSON() const { return nlohmann::json::parse(readFile(file)); }
    std::vector<std::string> layoutLog() const { return systemLog.messages("layout"); }

    // Members are initialised in this order: the paths need the folder, and the log needs the
    // clock, system log and health monitor, so those stay above it.
    ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    std::filesystem::path file = folder / "layouts.json";
    std::filesystem::path backup = folder / "layouts.json.backup";
};

TEST_F(LayoutStoreTest, AFirstStartWritesTheStarterLayoutsOnce) {
    const auto store = open();
    EXPECT_EQ(store->recovery(), LayoutStoreRecoveryState::healthy());
    EXPECT_EQ(store->storedDefaultLayoutID(), "full");
    EXPECT_EQ(ids(store->definitions()), (std::vector<std::string>{"full", "split-30-70", "split-50-50"}));
    EXPECT_EQ(fileJSON(), nlohmann::json::parse(envelope(BuiltInLayouts::starterLayouts())));

    store->deleteLayout("split-30-70");
    // The first store is still alive, so the new one sees the deletion only if deleteLayout had
    // already written the file.
    const auto reopened = open();
    EXPECT_EQ(ids(reopened->definitions()), (std::vector<std::string>{"full", "split-50-50"})) << "a deleted starter never returns";
}

TEST_F(LayoutStoreTest, LoadingRecoversThroughTheBackupAndSaysHow) {
    // One entry uses a starter ID. Migration must add split-30-70 but keep this split-50-50, so
    // two layouts become three, listed as four with the built-in one.
    const std::string legacy = layoutsJSON({columns("a"), columns("split-50-50", "Mine")}).dump();
    // The layout inside is valid; the schema version alone makes the store turn the file down.
    const std::string schemaTwo = envelope({columns("a")}, 1, "full", 2);
    const std::string emptyTitle = envelope({columns("a", "  ")});
    const std::string inBackup = envelope({columns("b")}, 1, "b");
    // The stored default points at no layout. The store answers "full" but stays healthy and
    // leaves "gone" in the file.
    const std::string deletedDefault = envelope({columns("a")}, 1, "gone");
    enum class FileAfter { unchanged, rewritten, link };
    const struct Case {
        const char* name;
        std::optional<std::string> fileContents;
        bool fileIsLink;
        std::optional<std::string> backupContents;
        std::vector<std::string> listed;
        std::string defaultID;
        // A function, because the expected state may name a quarantine path, which depends on the
        // row's contents and the fixture's folder.
        std::function<LayoutStoreRecoveryState(const Case&)> recovery;
        FileAfter fileAfter;
        // False just for the symbolic link; even the unavailable store keeps startup writes
        // permitted.
        bool permitsStartupWrites;
        // The reason that ends the single expected log line; nullopt means that loading must log
        // nothing.
        std::optional<std::string> logged;
    } cases[] = {
        {"a bare list of layouts", legacy, false, std::nullopt, {"full", "a", "split-30-70", "split-50-50"}, "full",
         [](const Case&) { return LayoutStoreRecoveryState::migratedLegacyFormat(); }, FileAfter::rewritten, true, std::nullopt},
        {"schema version 2 with a valid backup", schemaTwo, false, inBackup, {"full", "b"}, "b",
         [this](const Case& row) { return LayoutStoreRecoveryState::restoredBackup(quarantineOf(*row.fileContents).string()); },
         FileAfter::rewritten, true, "Invalid layout: unsupported or corrupt settings file."},
        {"a blank title without backup", emptyTitle, false, std::nullopt, {"full"}, "full",
         [this](const Case& row) { return LayoutStoreRecoveryState::unavailable(quarantineOf(*row.fileContents).string()); },
         FileAfter::unchanged, true, "Invalid layout: title is required."},
        {"a default that names a deleted layout", deletedDefault, false, std::nullopt, {"full", "a"}, "full",
         [](const Case&) { return LayoutStoreRecoveryState::healthy(); }, FileAfter::unchanged, true, std::nullopt},
        {"a missing file with a valid backup", std::nullopt, false, inBackup, {"full", "b"}, "b",
         [this](const Case&) { return LayoutStoreRecoveryState::restoredBackup(file.string()); }, FileAfter::rewritten, true,
         "The file could not be read."},
        {"a symbolic link with a valid backup", envelope({columns("a")}), true, inBackup, {"full", "b"}, "b",
         [this](const Case&) { return LayoutStoreRecoveryState::restoredBackup(file.string()); }, FileAfter::link, false,
         "The file could not be read."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Rows share the fixture's paths, so a backup or quarantine copy left by one row would
        // change what the next one loads.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        systemLog.clear();
        if (row.fileContents && row.fileIsLink) {
            writeFile(folder / "elsewhere.json", *row.fileContents);
            // The link target holds a valid envelope, so what gets turned down is the link and not
            // the contents.
            std::filesystem::create_symlink(folder / "elsewhere.json", file);
        } else if (row.fileContents) {
            writeFile(file, *row.fileContents);
        }
        if (row.backupContents) writeFile(backup, *row.backupContents);

        const auto store = open();
        EXPECT_EQ(ids(store->definitions()), row.listed);
        EXPECT_EQ(store->storedDefaultLayoutID(), row.defaultID);
        EXPECT_EQ(store->recovery(), row.recovery(row));
        EXPECT_EQ(store->permitsStartupWrites(), row.permitsStartupWrites);
        switch (row.fileAfter) {
            case FileAfter::unchanged:
                EXPECT_EQ(readFile(file), *row.fileContents);
                break;
            case FileAfter::rewritten: {
                const auto written = fileJSON();
                EXPECT_EQ(written["schemaVersion"], 1);
                EXPECT_EQ(written["starterLayoutsVersion"], 1);
                EXPECT_EQ(written["defaultLayoutID"], row.defaultID);
                // The built-in "full" is listed but not stored, hence one fewer: a restored backup
                // lists full and b, and writes b alone.
                EXPECT_EQ(written["layouts"].size(), row.listed.size() - 1);
                break;
            }
            case FileAfter::link:
                EXPECT_TRUE(std::filesystem::is_symlink(file));
                // Recovery must not write through the link into its target.
                EXPECT_EQ(readFile(folder / "elsewhere.json"), *row.fileContents);
                break;
        }
        if (row.logged) {
            EXPECT_EQ(layoutLog(), (std::vector<std::string>{"[layouts] Could not load " + file.string() + ": " + *row.logged}));
        } else {
            EXPECT_TRUE(layoutLog().empty());
        }
        // A copy is expected where a regular file was present but failed to load. A missing file
        // has nothing to copy, and for the link the recovery state names the file itself.
        if (row.fileContents && !row.fileIsLink && row.logged) {
            EXPECT_EQ(readFile(quarantineOf(*row.fileContents)), *row.fileContents);
        }
    }
}

TEST_F(LayoutStoreTest, AMigratedListKeepsACustomLayoutThatUsesAStarterID) {
    writeFile(file, layoutsJSON({columns("split-50-50", "Mine")}).dump());
    const auto store = open();
    // The title decides here: the ID would look the same if the starter had replaced the custom
    // layout.
    EXPECT_EQ(store->definition("split-50-50").title, "Mine");
    EXPECT_EQ(store->recovery().warning(), "Custom layouts were upgraded to the current format.");
}

TEST_F(LayoutStoreTest, AnUnavailableStoreAnswersLookupsRefusesChangesAndIsRepairedByReplacing) {
    // Unfinished JSON with no backup beside it leaves the store nothing to load from.
    writeFile(file, "[{");
    const auto store = open();
    ASSERT_TRUE(store->recovery().isUnavailable());
    EXPECT_EQ(store->recovery().warning(), "Custom layouts could not be read. Original settings or recovery copy: " +
                                               quarantineOf("[{").string() + ". Management is paused until they are reset.");
    EXPECT_EQ(store->definition("full"), BuiltInLayouts::full());
    // The recovery state outweighs the arguments: layout "a" does not exist and "full" would be a
    // valid default, yet all five calls below get this error.
    const LayoutStoreError refused = LayoutStoreError::invalidLayout("settings recovery is required");
    EXPECT_EQ(errorOf([&] { store->save(columns("a")); }), refused);
    EXPECT_EQ(errorOf([&] { store->rename("a", columns("b")); }), refused);
    EXPECT_EQ(errorOf([&] { store->validateDeletion("a"); }), refused);
    EXPECT_EQ(errorOf([&] { store->deleteLayout("a"); }), refused);
    EXPECT_EQ(errorOf([&] { store->setDefaultLayoutID("full"); }), refused);
    EXPECT_EQ(readFile(file), "[{");

    // Replacing supplies the whole set, so it needs nothing from the damaged file. Starter version
    // 1 is recorded, but the starters are not added back: the file holds "a" alone.
    store->replaceCustomLayouts({columns("a")});
    EXPECT_EQ(store->recovery(), LayoutStoreRecoveryState::healthy());
    EXPECT_EQ(store->installedStarterLayoutsVersion(), 1);
    EXPECT_EQ(fileJSON(), nlohmann::json::parse(envelope({columns("a")})));
}

TEST_F(LayoutStoreTest, ChangesAreCheckedInOrderAndRefusalsChangeNothing) {
    const auto store = open();
    store->save(columns("a"));
    store->save(columns("b"));
    store->setDefaultLayoutID("a");
    const std::string before = readFile(file);
    // One reserved ID gives two kinds of error: saving, renaming onto or deleting "full" reports a
    // read-only layout, while a replacement list that contains it is invalid. The rows share one
    // store, so a refusal that still took effect would also disturb later rows.
    const struct {
        const char* name;
        std::function<void()> change;
        LayoutStoreError error;
    } cases[] = {
        {"saving over the built-in layout", [&] { store->save(columns("full")); }, LayoutStoreError::builtInLayoutIsReadOnly("full")},
        {"saving a layout without title", [&] { store->save(columns("c", "")); }, LayoutStoreError::invalidLayout("title is required.")},
        {"renaming onto an existing id", [&] { store->rename("a", columns("b")); },
         LayoutStoreError::invalidLayout("layout id 'b' already exists.")},
        {"renaming an unknown layout", [&] { store->rename("zz", columns("c")); }, LayoutStoreError::unknownLayout("zz")},
        {"renaming onto the built-in id", [&] { store->rename("a", columns("full")); }, LayoutStoreError::builtInLayoutIsReadOnly("full")},
        {"deleting the built-in layout", [&] { store->deleteLayout("full"); }, LayoutStoreError::builtInLayoutIsReadOnly("full")},
        {"deleting an unknown layout", [&] { store->deleteLayout("zz"); }, LayoutStoreError::unknownLayout("zz")},
        {"defaulting to an unknown layout", [&] { store->setDefaultLayoutID("zz"); }, LayoutStoreError::unknownLayout("zz")},
        {"replacing with a reserved id", [&] { store->replaceCustomLayouts({columns("full")}); },
         LayoutStoreError::invalidLayout("persisted custom layout uses reserved id 'full'.")},
    };
    for (const auto& row : cases) EXPECT_EQ(errorOf(row.change), row.error) << row.name;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(ids(store->definitions()), (std::vector<std::string>{"full", "a", "b", "split-30-70", "split-50-50"}));
    EXPECT_EQ(errorOf([&] { store->definition("zz"); }), LayoutStoreError::unknownLayout("zz"));
}

TEST_F(LayoutStoreTest, TheDefaultFollowsRenamesAndFallsBackWhenItsLayoutGoes) {
    const auto store = open();
    store->save(columns("a"));
    store->setDefaultLayoutID("a");
    store->rename("a", columns("renamed"));
    EXPECT_EQ(store->storedDefaultLayoutID(), "renamed");
    EXPECT_EQ(fileJSON()["defaultLayoutID"], "renamed");

    store->deleteLayout("renamed");
    EXPECT_EQ(store->storedDefaultLayoutID(), "full");

    // The first replacement list lacks split-50-50, so the default falls back to "full". The
    // second still contains x, so the default survives although the set was replaced.
    store->setDefaultLayoutID("split-50-50");
    store->replaceCustomLayouts({columns("x")});
    EXPECT_EQ(store->storedDefaultLayoutID(), "full");
    store->setDefaultLayoutID("x");
    store->replaceCustomLayouts({columns("x"), columns("y")});
    EXPECT_EQ(store->storedDefaultLayoutID(), "x");
}

TEST_F(LayoutStoreTest, AFailedWriteLeavesMemoryAsItWas) {
    const std::filesystem::path nested = folder / "settings" / "layouts.json";
    // Opened before the path is spoiled, so that the store already holds the starter layouts in
    // memory.
    LayoutStore store(nested, log);
    std::filesystem::remove_all(folder / "settings");
    // With a regular file in the place of the parent folder, the settings path can no longer be
    // written.
    writeFile(folder / "settings", "a file where the folder should be");

    EXPECT_ANY_THROW(store.save(columns("a")));
    EXPECT_ANY_THROW(store.deleteLayout("split-30-70"));
    EXPECT_ANY_THROW(store.setDefaultLayoutID("split-30-70"));
    // Had memory changed before the write, this empty list would have removed the starters from
    // the listing checked below.
    EXPECT_ANY_THROW(store.replaceCustomLayouts({}));
    EXPECT_EQ(ids(store.definitions()), (std::vector<std::string>{"full", "split-30-70", "split-50-50"}));
    EXPECT_EQ(store.storedDefaultLayoutID(), "full");
}

}  // namespace
}  // namespace corvane
