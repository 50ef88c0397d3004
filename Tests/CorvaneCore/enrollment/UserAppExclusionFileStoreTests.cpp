/*
 * Checks the stored list of excluded applications against real files in a scratch folder, from
 * loading and recovery through edits to reading an application's bundle. A test typically prepares
 * the file and its backup, opens a store over them, and then compares the recovery state, the
 * entries in memory, the JSON on disk and the posted notifications. Opening a second store over
 * the same path stands for a restart and shows what was really saved. The stores of one test share
 * a notification centre, so its counts add up over the whole test.
 */
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvanePlatform/linux/DesktopEntryBundles.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using testing::readFile;
using testing::writeFile;

// The two names differ in case on purpose of the ordering check: ignoring case, "atlas" comes
// before "Notes", while plain byte order would put the capital N (78) before the small a (97).
// Only this entry has a path, which covers both forms of the optional field.
const UserAppExclusion kNotes{"com.example.notes", "Notes", "/Applications/Notes.app"};
const UserAppExclusion kAtlas{"com.example.atlas", "atlas", std::nullopt};

// Builds the text of a settings file without going through the store, so a test can also produce a
// schema version that the store does not accept, such as 2.
std::string exclusionFile(const std::vector<UserAppExclusion>& exclusions, int schemaVersion = 1) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& exclusion : exclusions) {
        nlohmann::json entry{{"bundleIdentifier", exclusion.bundleIdentifier}, {"displayName", exclusion.displayName}};
        // An absent path leaves the key out altogether instead of writing null.
        if (exclusion.applicationPath) entry["applicationPath"] = *exclusion.applicationPath;
        entries.push_back(entry);
    }
    return nlohmann::json{{"schemaVersion", schemaVersion}, {"exclusions", entries}}.dump();
}

class UserAppExclusionStoreTest : public ::testing::Test {
protected:
    // Loading happens here, since tests read the recovery state straight afterwards. Files must
    // therefore be written, and `file` reassigned if need be, before this call.
    std::unique_ptr<UserAppExclusionFileStore> open() {
        return std::make_unique<UserAppExclusionFileStore>(runtime, log, notifications, platform.applicationBundles, file);
    }
    // Runs the queued work first so that changes still under way are counted. Nothing resets the
    // count between calls, so a test compares it with an earlier value or with the total number of
    // edits made so far.
    std::size_t postedChanges() {
        runtime.runUntilIdle(0);
        std::size_t count = 0;
        for (const Notification& notification : notifications->postedNotifications()) {
            if (notification.name == default_notification::kUserAppExclusionsDidChange) ++count;
        }
        return count;
    }
    // Returns the error case with which a call was refused. An exception of another type is not
    // caught here and fails the test by itself.
    template <class Call>
    UserAppExclusionError::Case refusal(Call&& call) {
        try {
            call();
        } catch (const UserAppExclusionError& error) {
            return error.error();
        }
        ADD_FAILURE() << "the change was not refused";
        // Reached only when nothing was thrown. The value merely satisfies the return type; the
        // failure recorded above fails the test even where a caller expects this very case.
        return UserAppExclusionError::Case::missingBundleIdentifier;
    }

    // Members are built in this order and destroyed in reverse, and later ones use earlier ones:
    // the desktop, the logger's clock and the notification centre need the runtime, the logger
    // needs `systemLog`, and both paths need the folder. Keep a member below whatever it refers
    // to.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    testing::ScratchFolder folder;
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::filesystem::path file = folder / "excluded-apps.json";
    std::filesystem::path backup = folder / "excluded-apps.json.backup";
};

// With neither file nor backup there is nothing to recover, so the state is healthy. A missing
// file next to a good backup is a different case and counts as a restore, as the next test shows.
TEST_F(UserAppExclusionStoreTest, AFirstStartIsEmptyAndWritesNothing) {
    const auto store = open();
    EXPECT_EQ(store->recovery(), UserAppExclusionRecoveryState::healthy());
    EXPECT_EQ(store->recovery().warning(), std::nullopt);
    EXPECT_TRUE(store->all().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(UserAppExclusionStoreTest, LoadingUpgradesOldFilesAndRecoversThroughTheBackup) {
    const std::string legacy = nlohmann::json::array({{{"bundleIdentifier", "com.example.notes"}, {"displayName", "Notes"}}}).dump();
    const std::string schemaTwo = exclusionFile({kAtlas}, 2);
    const std::string good = exclusionFile({kNotes});
    // Nine megabytes of blanks: the size is what matters, and the good backup is used while this
    // file stays where it is.
    const std::string oversized(9 * 1024 * 1024, ' ');
    enum class FileAfter { unchanged, current };
    const struct Case {
        const char* shows;
        // An absent value means that the file does not exist at all, which differs from an empty
        // file.
        std::optional<std::string> fileContents;
        std::optional<std::string> backupContents;
        // Evaluated after the store has loaded. The path inside the state tells where the original
        // went: a quarantine path worked out from the damaged bytes if it was moved aside, or
        // `file` itself if it was missing or left in place.
        std::function<UserAppExclusionRecoveryState()> recovery;
        std::vector<std::string> loaded;
        FileAfter fileAfter;
    } cases[] = {
        {"a bare list is upgraded", legacy, std::nullopt, [] { return UserAppExclusionRecoveryState::migratedLegacyFormat(); },
         {"com.example.notes"}, FileAfter::current},
        {"schema version 2 with a good backup", schemaTwo, good,
         [&] { return UserAppExclusionRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(schemaTwo), file).string()); },
         {"com.example.notes"}, FileAfter::current},
        {"a missing file with a good backup", std::nullopt, good, [&] { return UserAppExclusionRecoveryState::restoredBackup(file.string()); },
         {"com.example.notes"}, FileAfter::current},
        {"an oversized file is not rewritten", oversized, good, [&] { return UserAppExclusionRecoveryState::restoredBackup(file.string()); },
         {"com.example.notes"}, FileAfter::unchanged},
        {"a damaged file and backup: moved aside for the defaults", std::string("{"), std::string("[]"),
         [&] { return UserAppExclusionRecoveryState::resetToDefaults(SettingsFile::quarantinePath(bytesOf("{"), file).string()); }, {},
         FileAfter::current},
    };
    for (const Case& c : cases) {
        // Both paths are cleared because the previous case may have left a rewritten file or a
        // backup, which would change what this case recovers from.
        std::filesystem::remove(file);
        std::filesystem::remove(backup);
        if (c.fileContents) writeFile(file, *c.fileContents);
        if (c.backupContents) writeFile(backup, *c.backupContents);
        const auto store = open();
        EXPECT_EQ(store->recovery(), c.recovery()) << c.shows;
        std::vector<std::string> loaded;
        for (const auto& exclusion : store->all()) loaded.push_back(exclusion.bundleIdentifier);
        EXPECT_EQ(loaded, c.loaded) << c.shows;
        if (c.fileAfter == FileAfter::current) {
            // Also catches a bare list that was not upgraded: looking up a key by name in a JSON
            // array throws, which fails the test.
            EXPECT_EQ(nlohmann::json::parse(readFile(file))["schemaVersion"], 1) << c.shows;
        } else if (c.fileContents) {
            // Comparing sizes is enough to notice a rewrite as a short JSON document, and keeps
            // megabytes of blanks out of a failure message.
            EXPECT_EQ(std::filesystem::file_size(file), c.fileContents->size()) << c.shows;
        }
    }
    EXPECT_EQ(postedChanges(), 0u) << "loading posts nothing";
}

TEST_F(UserAppExclusionStoreTest, WarningsSayWhatHappenedAndWhereTheCopyIs) {
    EXPECT_EQ(UserAppExclusionRecoveryState::migratedLegacyFormat().warning(), "Excluded-app settings were upgraded to the current format.");
    // The wording leaves open whether the path is the original or a copy, because a restore can
    // report either one.
    EXPECT_EQ(UserAppExclusionRecoveryState::restoredBackup("/x.json").warning(),
              "Excluded-app settings were restored from backup; original settings or recovery copy (/x.json).");
    EXPECT_EQ(UserAppExclusionRecoveryState::resetToDefaults("/x.json").warning(),
              "Excluded-app settings could not be read and were reset to their defaults; the damaged file was kept as /x.json.");
    EXPECT_EQ(UserAppExclusionRecoveryState::unavailable("/x.json").warning(),
              "Excluded-app settings could not be read. Original settings or recovery copy: /x.json. Automatic management is paused until they are reset.");
}

// A link at the path is the user's and is never moved aside.
TEST_F(UserAppExclusionStoreTest, AnUnavailableStoreRefusesEditsUntilReset) {
    // The link's target is damaged, so loading cannot use it, and there is no backup to fall back
    // on. The store then stays unavailable instead of starting with defaults.
    writeFile(folder / "shared.json", "{");
    std::filesystem::create_symlink(folder / "shared.json", file);
    const auto store = open();
    ASSERT_TRUE(store->recovery().isUnavailable());
    EXPECT_EQ(refusal([&] { store->replaceOrAppend(kNotes); }), UserAppExclusionError::Case::recoveryRequired);
    EXPECT_EQ(refusal([&] { store->remove("com.example.notes"); }), UserAppExclusionError::Case::recoveryRequired);
    // The refused edits must not have written through the link either.
    EXPECT_EQ(readFile(folder / "shared.json"), "{");

    // Reset is the way out of the unavailable state: it writes an empty current file, after which
    // edits work again.
    store->reset();
    EXPECT_EQ(store->recovery(), UserAppExclusionRecoveryState::healthy());
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json::parse(R"({"exclusions": [], "schemaVersion": 1})"));
    store->replaceOrAppend(kNotes);
    EXPECT_TRUE(store->contains("com.example.notes"));
    // One for the reset and one for the accepted edit; the two refused edits add nothing.
    EXPECT_EQ(postedChanges(), 2u);
}

TEST_F(UserAppExclusionStoreTest, TheFileListsApplicationsByIdentifierWhateverTheOrderInMemory) {
    const auto store = open();
    store->replaceOrAppend(kNotes);
    store->replaceOrAppend(kAtlas);
    // Same identifier, new name and no path. The entry is replaced as a whole, so the old path
    // must not survive in the file.
    store->replaceOrAppend(UserAppExclusion{"com.example.notes", "Notes 2", std::nullopt});
    // Parsed JSON is compared, so key order and spacing do not matter, but the order of the array
    // does: atlas comes first although notes was added first.
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json::parse(R"({"schemaVersion": 1, "exclusions": [
                  {"bundleIdentifier": "com.example.atlas", "displayName": "atlas"},
                  {"bundleIdentifier": "com.example.notes", "displayName": "Notes 2"}]})"));
    const auto all = store->all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].displayName, "atlas") << "listed by display name, ignoring case";
    EXPECT_EQ(all[1].displayName, "Notes 2") << "a repeated application replaces its entry";
    // A fresh store over the saved file must give the same entries in the same order.
    EXPECT_EQ(open()->all(), all);
    EXPECT_EQ(postedChanges(), 3u);
    const Notification posted = notifications->postedNotifications().back();
    // The cast yields the address of the base class part, which C++ does not promise to equal the
    // address of the derived object.
    EXPECT_EQ(posted.sender, static_cast<const UserAppExclusionStore*>(store.get()));
}

TEST_F(UserAppExclusionStoreTest, MembershipIsExactAndNeverForTheEmptyIdentifier) {
    const auto store = open();
    store->replaceOrAppend(kNotes);
    EXPECT_TRUE(store->contains("com.example.notes"));
    EXPECT_FALSE(store->contains("com.example.Notes"));
    EXPECT_FALSE(store->contains(""));
    EXPECT_EQ(store->bundleIdentifiers(), std::set<std::string>{"com.example.notes"});
    EXPECT_EQ(refusal([&] { store->replaceAll({kNotes, kNotes}); }), UserAppExclusionError::Case::emptyBundleIdentifier);
    EXPECT_EQ(refusal([&] { store->replaceAll({UserAppExclusion{"", "Nameless", std::nullopt}}); }),
              UserAppExclusionError::Case::emptyBundleIdentifier);
    // A refused replacement is all or nothing: the earlier list stays in force.
    EXPECT_EQ(store->bundleIdentifiers(), std::set<std::string>{"com.example.notes"});
}

TEST_F(UserAppExclusionStoreTest, AddingAnApplicationReadsItsBundle) {
    // The bundles lose one field after another to show the order in which a name is chosen:
    // "Notes" wins over "NotesName", Atlas falls back to its last field, and Plain, with neither
    // name, takes the file name without ".app".
    desktop.world()->installApplicationBundle("/Applications/Notes.app", {"com.example.notes", "Notes", "NotesName"});
    desktop.world()->installApplicationBundle("/Applications/Atlas.app", {"com.example.atlas", std::nullopt, "Atlas"});
    desktop.world()->installApplicationBundle("/Applications/Plain.app", {"com.example.plain", std::nullopt, std::nullopt});
    desktop.world()->installApplicationBundle("/Applications/Anonymous.app", {std::nullopt, "Anonymous", std::nullopt});
    const auto store = open();
    EXPECT_EQ(store->addApplication("/Applications/Notes.app"), kNotes);
    EXPECT_EQ(store->addApplication("/Applications/Atlas.app").displayName, "Atlas");
    EXPECT_EQ(store->addApplication("/Applications/Plain.app").displayName, "Plain");
    try {
        store->addApplication("/Applications/Anonymous.app");
        ADD_FAILURE() << "an application without bundle identifier was added";
    } catch (const UserAppExclusionError& error) {
        EXPECT_EQ(error.description(), "Anonymous.app does not have a bundle identifier.");
    }
    EXPECT_EQ(refusal([&] { store->addApplication("/Applications/Missing.app"); }), UserAppExclusionError::Case::missingBundleIdentifier);
    // Three bundles were accepted; the anonymous and the missing one left no entry behind.
    EXPECT_EQ(store->bundleIdentifiers().size(), 3u);
}

// On X11 Add App… takes what the Launchers pane takes, a desktop entry or a
// program, and refuses any other file in the same words.
TEST_F(UserAppExclusionStoreTest, OnX11OnlyADesktopEntryOrAProgramIsAnApplication) {
    const LauncherTexts x11 = x11DesktopSystemNames().launchers;
    // Built by hand instead of through open(), because X11 needs another bundle reader and its own
    // words for a file without identity.
    const auto store = std::make_unique<UserAppExclusionFileStore>(runtime, log, notifications, std::make_shared<DesktopEntryBundles>(), file,
                                                                   x11.missingIdentityReason);
    const auto entry = folder / "xterm.desktop";
    testing::writeFile(entry, "[Desktop Entry]\nName=XTerm\nExec=xterm\nStartupWMClass=XTerm\n");
    const auto plainFile = folder / "hostname";
    testing::writeFile(plainFile, "corvane-test\n");
    // Some systems leave an execute bit on plain files; it makes no program.
    std::filesystem::permissions(plainFile, std::filesystem::perms::owner_all);
    // The identifier comes from inside the entry: "XTerm", not the file name's "xterm".
    EXPECT_EQ(store->addApplication(entry).bundleIdentifier, "XTerm");
    try {
        store->addApplication(plainFile);
        ADD_FAILURE() << "a file that is no application was added";
    } catch (const UserAppExclusionError& error) {
        EXPECT_EQ(error.description(), "hostname is not an application: it is neither a desktop entry nor an executable program.");
    }
    EXPECT_EQ(store->bundleIdentifiers(), std::set<std::string>{"XTerm"});
}

TEST_F(UserAppExclusionStoreTest, AFailedWriteDuringRemovalKeepsTheEntryAndPostsNothing) {
    // The folder does not exist yet, so the first edit succeeds only if saving creates it.
    file = folder / "blocked" / "excluded-apps.json";
    const auto store = open();
    store->replaceOrAppend(kNotes);
    // Taken after the first edit, whose notification would otherwise be mistaken for one from the
    // failed removal.
    const std::size_t postedBefore = postedChanges();
    std::filesystem::remove_all(folder / "blocked");
    // A plain file in place of the folder makes every path below it impossible to create, even for
    // a user whom permission bits would not stop.
    writeFile(folder / "blocked", "a file where the folder should be");
    EXPECT_THROW(store->remove("com.example.notes"), std::exception);
    // The entry must outlive the failed save, or memory and a later restart would disagree about
    // the exclusion.
    EXPECT_TRUE(store->contains("com.example.notes"));
    EXPECT_EQ(postedChanges(), postedBefore);
}

}  // namespace
}  // namespace corvane
