/*
 * Checks the store that records which Desktops are managed and which still wait for
 * reconciliation, mostly against real files in a scratch folder. Opening a store loads the file,
 * falls back to the backup or to defaults, and exposes how that went as a recovery state. Changes
 * are written to disk and advance a generation number; a lease remembers that number and its
 * Desktop, so later changes can end it. A Desktop without a mapping counts as managed. The tests
 * therefore follow disk contents, snapshot and leases together, including after refused or failed
 * changes.
 */
#include "CorvaneCore/model/DesktopManagementStore.hpp"

#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;
using testing::writeFile;
using Mode = DesktopManagementMode;

// Both keys are already canonical, so they can be compared directly with what the store returns.
const std::string kDesktopA = "display:any|space-uuid:AAAA";
const std::string kDesktopB = "display:any|space-uuid:BBBB";

// Builds the file text, and can also build text the store must refuse. The JSON library reads a
// braced list of string-keyed pairs as an object and a braced list of plain strings as an array,
// which is why both arguments can be written in braces. An empty mapping has to be passed as an
// explicit object, because empty braces would give null.
std::string envelope(const nlohmann::json& mappings, const nlohmann::json& pending = nlohmann::json::array(), int version = 1) {
    return nlohmann::json{{"schemaVersion", version}, {"managementByNativeSpaceID", mappings}, {"pendingReconciliationNativeSpaceIDs", pending}}
        .dump();
}

class DesktopManagementStoreTest : public ::testing::Test {
protected:
    // Loading and recovery happen while the store is constructed, so a test must put its files in
    // place before calling this.
    std::unique_ptr<DesktopManagementStore> open() {
        return std::make_unique<DesktopManagementStore>(file, Logger(clock, systemLog, "app"));
    }
    // The quarantine path follows from the contents and the original path, so a test can work out
    // where a refused file must end up.
    std::filesystem::path quarantineOf(const std::string& contents) const { return SettingsFile::quarantinePath(bytesOf(contents), file); }
    nlohmann::json fileJSON() const { return nlohmann::json::parse(readFile(file)); }

    // Has to be declared before the two paths, since members are initialised in declaration order
    // and both paths are built from it.
    ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    std::filesystem::path file = folder / "desktop-management.json";
    std::filesystem::path backup = folder / "desktop-management.json.backup";
};

TEST_F(DesktopManagementStoreTest, LoadingRecoversThroughTheBackupAndSaysHow) {
    const std::string good = envelope({{kDesktopA, "unmanaged"}});
    // Names another Desktop than the main file and adds a pending one, so a state loaded from the
    // backup cannot be mistaken for one loaded from the file.
    const std::string inBackup = envelope({{kDesktopB, "unmanaged"}}, {kDesktopA});
    const std::string schemaTwo = envelope({{kDesktopA, "unmanaged"}}, nlohmann::json::array(), 2);
    // A numeric Space id is no stable identity, and one such key makes the whole file invalid.
    const std::string spaceNumberKey = envelope({{"display:D1|space-id:5", "managed"}});
    // Contradicts itself: only a managed Desktop can wait for reconciliation, so the file is
    // refused as a whole.
    const std::string pendingButUnmanaged = envelope({{kDesktopA, "unmanaged"}}, {kDesktopA});
    const std::string unknownMode = envelope({{kDesktopA, "sometimes"}});
    // The state of the main path after opening. For a symbolic link, both the link and its target
    // must be as before, even when the backup supplied the state.
    enum class FileAfter { absent, unchanged, defaults, backupContents, symbolicLink };
    const struct Case {
        const char* name;
        std::optional<std::string> fileContents;
        bool fileIsLink;
        std::optional<std::string> backupContents;
        DesktopManagementStore::Mappings mappings;
        DesktopManagementStore::PendingKeys pending;
        // A function, because the expected path depends on the fixture's folder and, for
        // quarantined files, on the row's contents. A missing file or a link has no quarantined
        // copy, so those rows expect the original path.
        std::function<DesktopManagementRecoveryState(const Case&)> recovery;
        FileAfter fileAfter;
    } cases[] = {
        {"no file and no backup", std::nullopt, false, std::nullopt, {}, {}, [](const Case&) { return DesktopManagementRecoveryState::healthy(); },
         FileAfter::absent},
        {"a valid file", good, false, std::nullopt, {{kDesktopA, Mode::unmanaged}}, {},
         [](const Case&) { return DesktopManagementRecoveryState::healthy(); }, FileAfter::unchanged},
        {"schema version 2 with a valid backup", schemaTwo, false, inBackup, {{kDesktopB, Mode::unmanaged}}, {kDesktopA},
         [this](const Case& row) { return DesktopManagementRecoveryState::restoredBackup(quarantineOf(*row.fileContents).string()); },
         FileAfter::backupContents},
        {"a Space-number key with a valid backup", spaceNumberKey, false, inBackup, {{kDesktopB, Mode::unmanaged}}, {kDesktopA},
         [this](const Case& row) { return DesktopManagementRecoveryState::restoredBackup(quarantineOf(*row.fileContents).string()); },
         FileAfter::backupContents},
        {"a pending Desktop that is unmanaged, without backup", pendingButUnmanaged, false, std::nullopt, {}, {},
         [this](const Case& row) { return DesktopManagementRecoveryState::resetToDefaults(quarantineOf(*row.fileContents).string()); },
         FileAfter::defaults},
        {"an unknown mode and a damaged backup", unknownMode, false, std::string("{"), {}, {},
         [this](const Case& row) { return DesktopManagementRecoveryState::resetToDefaults(quarantineOf(*row.fileContents).string()); },
         FileAfter::defaults},
        {"a link to a damaged file without backup", unknownMode, true, std::nullopt, {}, {},
         [this](const Case&) { return DesktopManagementRecoveryState::unavailable(file.string()); }, FileAfter::symbolicLink},
        {"a missing file with a valid backup", std::nullopt, false, inBackup, {{kDesktopB, Mode::unmanaged}}, {kDesktopA},
         [this](const Case&) { return DesktopManagementRecoveryState::restoredBackup(file.string()); }, FileAfter::backupContents},
        {"a symbolic link with a valid backup", good, true, inBackup, {{kDesktopB, Mode::unmanaged}}, {kDesktopA},
         [this](const Case&) { return DesktopManagementRecoveryState::restoredBackup(file.string()); }, FileAfter::symbolicLink},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one folder. Without this, a backup or quarantined copy from one row would
        // change how the next one loads.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        if (row.fileContents && row.fileIsLink) {
            // The link points at a real file with the row's contents, so what is tested is the
            // treatment of the link and not a dangling target.
            writeFile(folder / "elsewhere.json", *row.fileContents);
            std::filesystem::create_symlink(folder / "elsewhere.json", file);
        } else if (row.fileContents) {
            writeFile(file, *row.fileContents);
        }
        if (row.backupContents) writeFile(backup, *row.backupContents);

        const auto store = open();
        const auto state = store->snapshot();
        EXPECT_EQ(state.mappings, row.mappings);
        EXPECT_EQ(state.pendingReconciliations, row.pending);
        EXPECT_EQ(store->recovery(), row.recovery(row));
        // Loading is not counted as a change, even when it restored a backup or wrote defaults.
        EXPECT_EQ(state.generation, 0u);
        switch (row.fileAfter) {
            case FileAfter::absent:
                EXPECT_FALSE(std::filesystem::exists(file));
                break;
            case FileAfter::unchanged:
                EXPECT_EQ(readFile(file), *row.fileContents);
                break;
            case FileAfter::defaults:
                // Compared as parsed JSON, so that the store is free to choose its own whitespace.
                EXPECT_EQ(fileJSON(), nlohmann::json::parse(envelope(nlohmann::json::object())));
                break;
            case FileAfter::backupContents:
                EXPECT_EQ(fileJSON(), nlohmann::json::parse(*row.backupContents));
                break;
            case FileAfter::symbolicLink:
                EXPECT_TRUE(std::filesystem::is_symlink(file));
                EXPECT_EQ(readFile(folder / "elsewhere.json"), *row.fileContents);
                break;
        }
        // Just a regular file that was refused is moved aside, and its copy must hold the exact
        // bytes so that nothing the user had is lost.
        if (row.fileContents && !row.fileIsLink && store->recovery() != DesktopManagementRecoveryState::healthy()) {
            EXPECT_EQ(readFile(quarantineOf(*row.fileContents)), *row.fileContents);
        }
        // Every recovery says, of this file by name, what became of it and
        // of its backup; one that restored nothing is an error to act on.
        const auto entries = systemLog.entries();
        if (store->recovery() == DesktopManagementRecoveryState::healthy()) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            const auto& recovery = store->recovery().value;
            const bool restored = std::holds_alternative<DesktopManagementRecoveryState::RestoredBackup>(recovery);
            const bool reset = std::holds_alternative<DesktopManagementRecoveryState::ResetToDefaults>(recovery);
            EXPECT_EQ(entries.front().level, restored ? LogLevel::notice : LogLevel::error);
            EXPECT_TRUE(entries.front().message.starts_with("[settings] Desktop management: " + file.string() + " ")) << entries.front().message;
            // Puts the expected ending together from the row. A damaged file with a damaged backup
            // ends in " could not be used either, so the defaults were written in its place.", and
            // a link without a backup in "; it had no backup, and nothing was restored."
            const std::string backupFate = row.backupContents ? " could not be used either" : "; it had no backup";
            const std::string ending = restored ? " was restored." : backupFate + (reset ? ", so the defaults were written in its place." : ", and nothing was restored.");
            EXPECT_TRUE(entries.front().message.ends_with(ending)) << entries.front().message;
        }
        // The log outlives the row, and the next one expects either no entry or exactly one.
        systemLog.clear();
    }
}

TEST_F(DesktopManagementStoreTest, LoadedKeysBecomeCanonicalAndAnUnmanagedDuplicateWins) {
    // For AAAA the canonical key is present and wins, so the Desktop is managed despite the
    // unmanaged display key. BBBB and CCCC have only display keys, and unmanaged wins whether it
    // sorts second or first. The pending BBBB key is mapped as managed under its own spelling, so
    // the file is accepted, and the conflict arises only once the keys are collapsed.
    writeFile(file, envelope(
                        {
                            {"display:D1|space-uuid:AAAA", "unmanaged"},
                            {kDesktopA, "managed"},
                            {"display:D1|space-uuid:BBBB", "managed"},
                            {"display:D2|space-uuid:BBBB", "unmanaged"},
                            {"display:D2|space-uuid:CCCC", "unmanaged"},
                            {"display:D3|space-uuid:CCCC", "managed"},
                        },
                        {"display:D1|space-uuid:DDDD", "display:D1|space-uuid:BBBB"}));
    const auto store = open();
    const auto state = store->snapshot();
    const DesktopManagementStore::Mappings expected{
        {kDesktopA, Mode::managed},
        {kDesktopB, Mode::unmanaged},
        {"display:any|space-uuid:CCCC", Mode::unmanaged},
    };
    EXPECT_EQ(state.mappings, expected);
    // The pending Desktop whose canonical key is now unmanaged is dropped.
    EXPECT_EQ(state.pendingReconciliations, (DesktopManagementStore::PendingKeys{"display:any|space-uuid:DDDD"}));
}

// A link at the path is the user's and is never moved aside.
TEST_F(DesktopManagementStoreTest, AnUnavailableStoreRefusesChangesAndLeasesUntilReset) {
    // Neither the link's target nor the backup can be parsed, which leaves the store with nothing
    // to load and no file of its own to replace.
    writeFile(folder / "elsewhere.json", "not json");
    std::filesystem::create_symlink(folder / "elsewhere.json", file);
    writeFile(backup, "neither");
    const auto store = open();
    ASSERT_TRUE(store->recovery().isUnavailable());
    EXPECT_EQ(store->recovery().warning(), "Desktop management mappings could not be read. Original settings or recovery copy: " + file.string() +
                                               ". Management is paused until they are reset.");

    try {
        // The change must throw before it touches the disk. The call after it records a failure if
        // no exception arrives.
        store->setMode(Mode::unmanaged, kDesktopA);
        ADD_FAILURE() << "setMode succeeded";
    } catch (const DesktopManagementError& error) {
        EXPECT_EQ(error, DesktopManagementError::recoveryRequired());
        EXPECT_EQ(error.description(), "Desktop management mappings must be reset before they can be changed.");
    }
    EXPECT_THROW(store->markPendingReconciliation(kDesktopA), DesktopManagementError);
    EXPECT_THROW(store->replaceMappings({{kDesktopA, Mode::managed}}), DesktopManagementError);
    // Leases are refused with an empty result instead of an exception, so a caller can simply go
    // without managing.
    EXPECT_EQ(store->acquireManagedLease(kDesktopA), std::nullopt);
    EXPECT_EQ(store->acquireResumeLease(kDesktopA), std::nullopt);
    // This lease is made by hand with the current generation and the right Desktop, so only the
    // unavailable state can make it invalid.
    EXPECT_FALSE(store->isCurrent({0, kDesktopA}, kDesktopA, false));
    EXPECT_EQ(readFile(folder / "elsewhere.json"), "not json");

    // Reset is the one change accepted in this state. Afterwards the path reads as an empty
    // envelope and normal changes work again.
    store->reset();
    EXPECT_EQ(store->recovery(), DesktopManagementRecoveryState::healthy());
    EXPECT_EQ(fileJSON(), nlohmann::json::parse(envelope(nlohmann::json::object())));
    store->setMode(Mode::unmanaged, kDesktopA);
    EXPECT_EQ(store->mode(kDesktopA), Mode::unmanaged);
}

TEST_F(DesktopManagementStoreTest, ARestoredBackupBecomesHealthyAtTheFirstWrite) {
    writeFile(backup, envelope({{kDesktopA, "unmanaged"}}));
    const auto store = open();
    // The main file was missing, so the warning names its own path and not a quarantined copy.
    EXPECT_EQ(store->recovery().warning(),
              "Desktop management mappings were restored from backup; original settings or recovery copy (" + file.string() + ").");
    // A restored backup is usable at once. Unlike the unavailable state, it gives leases and
    // accepts changes before the warning is gone.
    ASSERT_TRUE(store->acquireManagedLease(kDesktopB));
    // The backup had this Desktop unmanaged, so this is a real change and does write.
    store->setMode(Mode::managed, kDesktopA);
    EXPECT_EQ(store->recovery(), DesktopManagementRecoveryState::healthy());
}

TEST_F(DesktopManagementStoreTest, ChangesWriteTheEnvelopeAndOnlyRealChangesAdvanceTheGeneration) {
    const auto store = open();
    store->clearPendingReconciliation(kDesktopA);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";

    store->setMode(Mode::unmanaged, kDesktopB);
    store->markPendingReconciliation(kDesktopA);
    EXPECT_EQ(fileJSON(), nlohmann::json::parse(envelope({{kDesktopB, "unmanaged"}}, {kDesktopA})));
    // The backup is kept equal to the latest file, so a later recovery returns the newest accepted
    // state.
    EXPECT_EQ(readFile(backup), readFile(file));
    // One step for the mode and one for the pending mark; the clear that found nothing to remove
    // added none.
    EXPECT_EQ(store->snapshot().generation, 2u);

    // Setting the mode a Desktop already has writes nothing and keeps leases.
    const auto lease = store->acquireManagedLease(std::string("display:any|space-uuid:CCCC"));
    ASSERT_TRUE(lease);
    // With the file deleted, any write would bring it back, so its absence below proves that the
    // two repeated calls wrote nothing.
    std::filesystem::remove(file);
    store->setMode(Mode::unmanaged, kDesktopB);
    store->markPendingReconciliation(kDesktopA);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(store->snapshot().generation, 2u);
    EXPECT_TRUE(store->isCurrent(*lease, "display:any|space-uuid:CCCC", false));

    // Another Desktop's change ends the lease taken before it.
    store->clearPendingReconciliation(kDesktopA);
    // The generation belongs to the whole store and not to one Desktop, so clearing the mark of
    // AAAA also ends the lease for CCCC.
    EXPECT_FALSE(store->isCurrent(*lease, "display:any|space-uuid:CCCC", false));
}

TEST_F(DesktopManagementStoreTest, LeasesHoldOnlyForTheActiveDesktopInTheStateTheyWereTakenFor) {
    const auto store = open();
    const auto managed = store->acquireManagedLease(kDesktopA);
    ASSERT_TRUE(managed);
    // A lease is just the generation and the Desktop key. Whether it holds is decided again at
    // each isCurrent() call.
    EXPECT_EQ(*managed, (DesktopManagementLease{0, kDesktopA}));
    EXPECT_EQ(store->acquireResumeLease(kDesktopA), std::nullopt) << "a resume lease requires a pending Desktop";
    EXPECT_TRUE(store->isCurrent(*managed, kDesktopA, false));
    // The second argument is the Desktop that is active now, and without one no lease holds. The
    // last argument asks for a resume lease, which a settled Desktop cannot satisfy.
    EXPECT_FALSE(store->isCurrent(*managed, kDesktopB, false));
    EXPECT_FALSE(store->isCurrent(*managed, std::nullopt, false));
    EXPECT_FALSE(store->isCurrent(*managed, kDesktopA, true));

    // Moves the Desktop from settled to pending. The two kinds of lease exclude each other: a
    // managed one is now refused and a resume one becomes available.
    store->markPendingReconciliation(kDesktopA);
    EXPECT_EQ(store->acquireManagedLease(kDesktopA), std::nullopt);
    const auto resume = store->acquireResumeLease(kDesktopA);
    ASSERT_TRUE(resume);
    EXPECT_TRUE(store->isCurrent(*resume, kDesktopA, true));
    EXPECT_FALSE(store->isCurrent(*resume, kDesktopA, false));

    // A reset that clears only pending keys keeps the generation but ends
    // the resume lease; the Desktop is settled again.
    store->reset();
    // Still the 1 from marking the Desktop. The resume lease therefore ends because the mark is
    // gone, not because the number differs.
    EXPECT_EQ(store->snapshot().generation, 1u);
    EXPECT_FALSE(store->isCurrent(*resume, kDesktopA, true));
    const auto settled = store->acquireManagedLease(kDesktopA);
    ASSERT_TRUE(settled);

    store->setMode(Mode::unmanaged, kDesktopA);
    EXPECT_EQ(store->acquireManagedLease(kDesktopA), std::nullopt);
    EXPECT_FALSE(store->isCurrent({store->snapshot().generation, kDesktopA}, kDesktopA, false)) << "an unmanaged Desktop has no current lease";
    // A reset that clears a mapping ends every lease.
    const auto other = store->acquireManagedLease(kDesktopB);
    // The lease belongs to a Desktop that had no mapping itself, and it ends all the same because
    // the reset removes another Desktop's mapping.
    store->reset();
    EXPECT_FALSE(store->isCurrent(*other, kDesktopB, false));
}

TEST_F(DesktopManagementStoreTest, PendingMarksFollowTheMode) {
    const auto store = open();
    store->setMode(Mode::unmanaged, kDesktopA);
    // Marking an unmanaged Desktop is ignored without an error, which keeps the rule that a
    // pending Desktop is a managed one.
    store->markPendingReconciliation(kDesktopA);
    EXPECT_FALSE(store->requiresReconciliation(kDesktopA));

    store->markPendingReconciliation(kDesktopB);
    EXPECT_TRUE(store->requiresReconciliation(kDesktopB));
    // The same rule from the other side: leaving management drops a mark that was already set.
    store->setMode(Mode::unmanaged, kDesktopB);
    EXPECT_FALSE(store->requiresReconciliation(kDesktopB));

    store->setMode(Mode::managed, kDesktopB);
    store->markPendingReconciliation(kDesktopB);
    // Replacing the mappings must canonicalise the new key before it looks for marks to drop.
    // Compared as written, the D9 key would not match the pending one and the mark would stay.
    store->replaceMappings({{"display:D9|space-uuid:BBBB", Mode::unmanaged}});
    EXPECT_EQ(store->snapshot().mappings, (DesktopManagementStore::Mappings{{kDesktopB, Mode::unmanaged}}));
    EXPECT_FALSE(store->requiresReconciliation(kDesktopB));
}

TEST_F(DesktopManagementStoreTest, InvalidKeysAreUnmanagedAndRefusedWithoutChange) {
    const auto store = open();
    store->setMode(Mode::unmanaged, kDesktopA);
    // In order: a numeric Space id, an empty UUID, an empty display, no display part, an extra
    // part, and a UUID that itself starts with a Space id prefix.
    const std::string invalidKeys[] = {"display:D1|space-id:4", "display:any|space-uuid:", "display:|space-uuid:U", "space-uuid:U",
                                       "display:any|space-uuid:U|x", "display:any|space-uuid:space-id:3"};
    for (const auto& key : invalidKeys) {
        SCOPED_TRACE(key);
        // A key without a stable identity reads as unmanaged, although a valid key without a
        // mapping reads as managed, so such a Desktop is left alone.
        EXPECT_EQ(store->mode(key), Mode::unmanaged);
        EXPECT_EQ(store->acquireManagedLease(key), std::nullopt);
        // The replacement contains a valid entry next to the invalid one. It must be refused as a
        // whole, or the valid entry for BBBB would show up in the mappings checked at the end.
        for (const auto& change : std::initializer_list<std::function<void()>>{
                 [&] { store->setMode(Mode::managed, key); },
                 [&] { store->markPendingReconciliation(key); },
                 [&] { store->replaceMappings({{kDesktopB, Mode::unmanaged}, {key, Mode::managed}}); },
             }) {
            try {
                change();
                ADD_FAILURE() << "accepted";
            } catch (const DesktopManagementError& error) {
                EXPECT_EQ(error.description(), "A stable native Space identity is unavailable for the active Desktop.");
            }
        }
    }
    EXPECT_EQ(store->snapshot().mappings, (DesktopManagementStore::Mappings{{kDesktopA, Mode::unmanaged}}));
    // The 1 comes from the valid change at the start; none of the refused ones may advance it.
    EXPECT_EQ(store->snapshot().generation, 1u);
    // A key with a specific display is valid input even though it is not canonical, since the
    // store rewrites it itself.
    EXPECT_TRUE(DesktopManagementNativeSpaceID::isValid("display:37D8832A|space-uuid:U"));
}

TEST_F(DesktopManagementStoreTest, AFailedWriteLeavesTheStateAndTheLeasesAsTheyWere) {
    const std::filesystem::path nested = folder / "settings" / "desktop-management.json";
    // Opened while the settings folder does not exist, so the store starts healthy and empty, and
    // the failure comes only with the first write.
    DesktopManagementStore store(nested, Logger(clock, systemLog, "app"));
    const auto lease = store.acquireManagedLease(kDesktopA);
    // A regular file now occupies the folder's name, so the folder cannot be created and writes
    // below it fail.
    writeFile(folder / "settings", "a file where the folder should be");

    // Accepts any exception, because the type depends on which file operation fails.
    EXPECT_ANY_THROW(store.setMode(Mode::unmanaged, kDesktopA));
    // The new state may only become visible once it is on disk. If memory were changed first, the
    // mode, the generation and the lease would disagree with the file after a failure.
    EXPECT_EQ(store.mode(kDesktopA), Mode::managed);
    EXPECT_EQ(store.snapshot().generation, 0u);
    EXPECT_TRUE(store.isCurrent(*lease, kDesktopA, false));
    // Reset has to report the failed write as well, even though the state in memory already equals
    // the defaults.
    EXPECT_ANY_THROW(store.reset());
}

// The number goes into the text as given, except that stableIdentityUnavailable(0) says "the
// active Desktop" instead of naming a Desktop 0. This is also the text that the store's refusal of
// invalid keys must show.
TEST(DesktopManagementErrorTest, DescriptionsNameTheDesktop) {
    const struct {
        DesktopManagementError error;
        const char* description;
    } cases[] = {
        {DesktopManagementError::activeDesktopUnmanaged(3), "Corvane is not managing Desktop 3."},
        {DesktopManagementError::stableIdentityUnavailable(0), "A stable native Space identity is unavailable for the active Desktop."},
        {DesktopManagementError::stableIdentityUnavailable(2), "A stable native Space identity is unavailable for Desktop 2."},
        {DesktopManagementError::activeDesktopResumePending(4), "Desktop 4 is waiting for management reconciliation."},
        {DesktopManagementError::resumeFailed(5), "Corvane could not rebuild Desktop 5 from its current windows."},
        {DesktopManagementError::activeDesktopChanged(), "The active Desktop changed while the operation was in progress."},
        {DesktopManagementError::recoveryRequired(), "Desktop management mappings must be reset before they can be changed."},
    };
    for (const auto& row : cases) EXPECT_EQ(row.error.description(), row.description);
}

}  // namespace
}  // namespace corvane
