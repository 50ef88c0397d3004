/*
 * Checks how the launcher list is loaded, recovered, changed, matched and announced, using real
 * files in a scratch folder and a simulated desktop for installed applications. The fixture's
 * open() builds a new store over the same file each time, so a test stages the file and its backup
 * first and then opens the store to see what it makes of them. Changes are followed through three
 * traces: the file's contents, the log and the posted notifications. The last tests also call the
 * eligibility rules directly, which decide from a bundle's Info values and its running instances
 * whether an application may be a launcher.
 */
#include "CorvaneCore/launch/LauncherEligibility.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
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

const UserLauncher kNotes{"com.example.notes", "Notes", "/Applications/Notes.app"};
// The lower-case name matters: sorted by bytes, "Notes" would come before "atlas", so finding
// atlas first shows that the list's order by display name ignores case. The missing path covers
// the optional field.
const UserLauncher kAtlas{"com.example.atlas", "atlas", std::nullopt};

// Nothing is validated here, so tests can also produce files the store has to reject, such as
// duplicates, empty identifiers or another schema version.
std::string launcherFile(const std::vector<UserLauncher>& launchers, int schemaVersion = 1) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& launcher : launchers) {
        // With nlohmann's brace syntax a list of pairs that each begin with a string becomes an
        // object, not an array.
        nlohmann::json entry{{"bundleIdentifier", launcher.bundleIdentifier}, {"displayName", launcher.displayName}};
        // Without a path the key is left out altogether rather than written as null.
        if (launcher.applicationPath) entry["applicationPath"] = *launcher.applicationPath;
        entries.push_back(entry);
    }
    // Dumped on a single line, unlike the store's own indented output, so a file made here never
    // equals a rewritten one byte for byte. Tests compare such files after parsing.
    return nlohmann::json{{"schemaVersion", schemaVersion}, {"launchers", entries}}.dump();
}

// A running instance of an application, as the workspace lists it.
class ScriptedRunningApplication final : public RunningApplication {
public:
    // Only the identifier and the activation policy vary, the two things the launcher rules are
    // tested on. The other answers are fixed.
    ScriptedRunningApplication(std::string bundleIdentifier, ActivationPolicy policy) : bundle_(std::move(bundleIdentifier)), policy_(policy) {}
    ProcessID processIdentifier() const override { return 42; }
    std::optional<std::string> bundleIdentifier() const override { return bundle_; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<double> launchDate() const override { return std::nullopt; }
    ActivationPolicy activationPolicy() const override { return policy_; }
    bool isHidden() const override { return false; }
    bool isTerminated() const override { return false; }
    bool activate() override { return false; }
    bool isActivationOnItsWay() const override { return false; }

private:
    std::string bundle_;
    ActivationPolicy policy_;
};

// A list with a single instance, in the form addApplication takes. An empty list stands for an
// application that isn't running.
std::vector<std::shared_ptr<RunningApplication>> running(const std::string& bundleIdentifier, ActivationPolicy policy) {
    return {std::make_shared<ScriptedRunningApplication>(bundleIdentifier, policy)};
}

class LauncherFileStoreTest : public ::testing::Test {
protected:
    // With no writer given, the store writes to disk in its own way. A test passes one to watch a
    // write or to make it fail.
    std::unique_ptr<LauncherFileStore> open(LauncherFileStore::Writer writer = {}) {
        // Built-ins carry identifiers first and names second. The own identifier is what makes the
        // store refuse Corvane itself.
        LauncherFileStore::Configuration configuration{
            .builtIns = {{"com.apple.Spotlight", "com.raycast.macos"}, {"Spotlight", "Raycast"}},
            .fileURL = file,
            .ownBundleIdentifier = std::string("dev.corvane.app")};
        return std::make_unique<LauncherFileStore>(runtime, log, notifications, platform.applicationBundles, configuration, std::move(writer));
    }
    std::size_t postedChanges() {
        // Posts may still be waiting on the main queue, so the queue is drained before counting.
        runtime.runUntilIdle(0);
        // The count covers the whole test, not the time since the last call: after one change it
        // is 1, and after a second it is 2.
        std::size_t count = 0;
        for (const Notification& notification : notifications->postedNotifications()) {
            if (notification.name == default_notification::kLaunchersDidChange) ++count;
        }
        return count;
    }
    // Only a store error counts as a refusal, and any other exception goes on to the test. When
    // nothing is thrown the test is marked as failed, and the empty text returned makes the
    // caller's comparison fail too.
    template <class Call>
    std::string refusal(Call&& call) {
        try {
            call();
        } catch (const LauncherStoreError& error) {
            return error.description();
        }
        ADD_FAILURE() << "the change was not refused";
        return {};
    }
    void install(const std::string& path, const std::string& bundleIdentifier, std::optional<LauncherEligibility::InfoDictionary> info) {
        // The display name comes from the path's stem, so "/Applications/Menu Search.app" is
        // called "Menu Search".
        ApplicationBundleInfo bundle{bundleIdentifier, std::nullopt, std::filesystem::path(path).stem().string()};
        // No dictionary and an empty one are different cases: the first stands for a program that
        // cannot declare anything, the second for a bundle that declares nothing.
        bundle.info = std::move(info);
        desktop.world()->installApplicationBundle(path, bundle);
    }

    // Declaration order is construction order here: the desktop, the log and the notification
    // center are built from the runtime, and the two paths from the folder.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    testing::ScratchFolder folder;
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::filesystem::path file = folder / "launchers.json";
    std::filesystem::path backup = folder / "launchers.json.backup";
};

TEST_F(LauncherFileStoreTest, TheFileListsLaunchersByIdentifierInSchemaOne) {
    const auto store = open();
    EXPECT_FALSE(std::filesystem::exists(file)) << "both files missing: nothing is written before a change";
    EXPECT_EQ(store->recoveryState(), LauncherRecoveryState::healthy());
    // Passed with notes first. The file must still list atlas first, because it is ordered by
    // identifier and not by the order given.
    store->replaceAll({kNotes, kAtlas});
    // Compared as exact text, so the indentation, the order of keys and the missing path of atlas
    // are all part of the format being held.
    EXPECT_EQ(readFile(file), R"({
  "launchers": [
    {
      "bundleIdentifier": "com.example.atlas",
      "displayName": "atlas"
    },
    {
      "applicationPath": "/Applications/Notes.app",
      "bundleIdentifier": "com.example.notes",
      "displayName": "Notes"
    }
  ],
  "schemaVersion": 1
})");
    // A second store reads the file back, which shows that the list survives a restart with its
    // optional path intact.
    EXPECT_EQ(open()->userLaunchers(), (std::vector<UserLauncher>{kAtlas, kNotes}));
}

TEST_F(LauncherFileStoreTest, AnUnusableFileIsPreservedAndItsBackupUsed) {
    const std::string good = launcherFile({kNotes});
    // Valid in every respect but the version, so nothing else can be the reason for its rejection.
    const std::string schemaTwo = launcherFile({kAtlas}, 2);
    const std::string duplicate = launcherFile({kAtlas, kAtlas});
    const std::string empty = launcherFile({UserLauncher{"", "Nameless", std::nullopt}});
    // Written by hand because launcherFile always adds a display name.
    const std::string noName = R"({"schemaVersion": 1, "launchers": [{"bundleIdentifier": "com.example.atlas"}]})";
    enum class FileAfter { rewritten, defaults, unchanged, absent };
    // The first four rows share one good backup and differ only in what is wrong with the file.
    // The later rows vary what is missing. A damaged file with no usable backup gives way to the
    // defaults, whereas no file beside a damaged backup makes the list unavailable and writes
    // nothing.
    const struct Case {
        const char* shows;
        std::optional<std::string> fileContents;
        std::optional<std::string> backupContents;
        // A function, so the expected state is worked out when its row is checked. The recovery
        // path is computed from the rejected bytes as well as the file's path.
        std::function<LauncherRecoveryState()> recovery;
        std::vector<UserLauncher> loaded;
        FileAfter fileAfter;
    } cases[] = {
        {"schema version 2", schemaTwo, good,
         [&] { return LauncherRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(schemaTwo), file).string()); }, {kNotes},
         FileAfter::rewritten},
        {"a duplicate identifier", duplicate, good,
         [&] { return LauncherRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(duplicate), file).string()); }, {kNotes},
         FileAfter::rewritten},
        {"an empty identifier", empty, good,
         [&] { return LauncherRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(empty), file).string()); }, {kNotes},
         FileAfter::rewritten},
        {"no display name", noName, good,
         [&] { return LauncherRecoveryState::restoredBackup(SettingsFile::quarantinePath(bytesOf(noName), file).string()); }, {kNotes},
         FileAfter::rewritten},
        {"a missing file with a backup", std::nullopt, good, [&] { return LauncherRecoveryState::restoredBackup(file.string()); }, {kNotes},
         FileAfter::rewritten},
        {"no valid backup: moved aside for the defaults", std::string("{"), std::string("[]"),
         [&] { return LauncherRecoveryState::resetToDefaults(SettingsFile::quarantinePath(bytesOf("{"), file).string()); }, {},
         FileAfter::defaults},
        {"no file and no valid backup", std::nullopt, std::string("{"), [&] { return LauncherRecoveryState::unavailable(file.string()); }, {},
         FileAfter::absent},
    };
    for (const Case& c : cases) {
        // Each row starts without the files of the row before. Removing a path that doesn't exist
        // is no error, so the first pass needs no special case.
        std::filesystem::remove(file);
        std::filesystem::remove(backup);
        if (c.fileContents) writeFile(file, *c.fileContents);
        if (c.backupContents) writeFile(backup, *c.backupContents);
        const auto store = open();
        EXPECT_EQ(store->recoveryState(), c.recovery()) << c.shows;
        EXPECT_EQ(store->userLaunchers(), c.loaded) << c.shows;
        // Rows that start without a file have nothing to preserve.
        if (c.fileContents && c.fileAfter != FileAfter::unchanged) {
            EXPECT_TRUE(std::filesystem::exists(SettingsFile::quarantinePath(bytesOf(*c.fileContents), file))) << c.shows << ": preserved copy";
        }
        switch (c.fileAfter) {
            case FileAfter::rewritten:
                // The backup holds notes while the rejected files name atlas or nothing usable, so
                // finding notes here shows that the contents came from the backup.
                EXPECT_EQ(nlohmann::json::parse(readFile(file))["launchers"][0]["bundleIdentifier"], "com.example.notes") << c.shows;
                break;
            case FileAfter::defaults:
                // The defaults are an empty list of user launchers, since the built-ins come from
                // the configuration and not from the file.
                EXPECT_EQ(nlohmann::json::parse(readFile(file))["launchers"], nlohmann::json::array()) << c.shows;
                break;
            case FileAfter::unchanged:
                EXPECT_EQ(readFile(file), *c.fileContents) << c.shows;
                break;
            case FileAfter::absent:
                // An unavailable list must not create a file, or the next start would take it for
                // a healthy one.
                EXPECT_FALSE(std::filesystem::exists(file)) << c.shows;
                break;
        }
    }
    // Checked once after the loop, and so for all the stores opened in it.
    EXPECT_EQ(postedChanges(), 0u) << "loading posts nothing";
    EXPECT_EQ(LauncherRecoveryState::restoredBackup("/x.json").warning(),
              "Launcher settings were restored from backup; original settings or recovery copy (/x.json).");
    EXPECT_EQ(LauncherRecoveryState::unavailable("/x.json").warning(),
              "Launcher settings could not be read. Original settings or recovery copy: /x.json. Automatic management is paused until they are "
              "reset.");
}

// The log names the file it is about and says what became of it and of its
// backup, in each way a file may be unusable.
TEST_F(LauncherFileStoreTest, ARecoveryIsLoggedNamingTheFileAndWhatWasDoneWithIt) {
    const std::string good = launcherFile({kNotes});
    // Every damaged file in the table has the contents "{", so one recovery path serves all of
    // those rows.
    const std::string copy = SettingsFile::quarantinePath(bytesOf("{"), file).string();
    const struct Case {
        const char* shows;
        std::function<void()> stage;
        std::string logged;
    } cases[] = {
        {"a damaged file and a good backup",
         [&] {
             writeFile(file, "{");
             writeFile(backup, good);
         },
         file.string() + " could not be decoded and was kept as " + copy + "; its backup " + backup.string() + " was restored."},
        {"a damaged file and a damaged backup",
         [&] {
             writeFile(file, "{");
             writeFile(backup, "[]");
         },
         file.string() + " could not be decoded and was moved to " + copy + "; its backup " + backup.string() +
             " could not be used either, so the defaults were written in its place."},
        {"a damaged file and no backup", [&] { writeFile(file, "{"); },
         file.string() + " could not be decoded and was moved to " + copy + "; it had no backup, so the defaults were written in its place."},
        {"no file and a link for a backup",
         [&] {
             // The link leads to perfectly good settings, so the backup is turned down for being a
             // link and not for its contents.
             writeFile(folder / "elsewhere.json", good);
             std::filesystem::create_symlink(folder / "elsewhere.json", backup);
         },
         file.string() + " is missing; its backup " + backup.string() + " could not be used either, and nothing was restored."},
        {"a link for a file and a good backup",
         [&] {
             // The target is valid here too. The store still restores from the backup and leaves
             // the link in place.
             writeFile(folder / "elsewhere.json", good);
             std::filesystem::create_symlink(folder / "elsewhere.json", file);
             writeFile(backup, good);
         },
         file.string() + " is a link, not a regular file, or too large, and was left as it is; its backup " + backup.string() + " was restored."},
    };
    for (const Case& c : cases) {
        // Removing a link deletes the link and not its target, so the target is removed by name as
        // well.
        for (const auto& path : {file, backup, folder / "elsewhere.json"}) std::filesystem::remove(path);
        c.stage();
        // Entries pile up across rows. With 3 entries logged so far, the message of this row is
        // the one at index 3.
        const auto before = systemLog.entries().size();
        // The store is dropped at once, because loading alone writes the message.
        open();
        const auto entries = systemLog.entries();
        // Stops the test here if nothing was logged, as the next line would otherwise read past
        // the end.
        ASSERT_GT(entries.size(), before) << c.shows;
        EXPECT_EQ(entries[before].message, "[settings] Launchers: " + c.logged) << c.shows;
    }
}

// A link at the path is the user's and is never moved aside.
TEST_F(LauncherFileStoreTest, AnUnavailableListChangesOnlyThroughReplaceAll) {
    writeFile(folder / "shared.json", "{");
    // The link leads to damaged contents and there is no backup, so the store can neither read the
    // list nor move the file aside.
    std::filesystem::create_symlink(folder / "shared.json", file);
    const auto store = open();
    ASSERT_TRUE(store->recoveryState().isUnavailable());
    EXPECT_EQ(store->unavailableWarning(), store->recoveryState().warning());
    // This application would normally be accepted, so the refusal below can only come from the
    // unavailable list.
    install("/Applications/Quick.app", "com.example.quick", LauncherEligibility::InfoDictionary{{"LSUIElement", true}});
    const std::string required = LauncherStoreError::recoveryRequired().description();
    EXPECT_EQ(refusal([&] { store->addApplication("/Applications/Quick.app", {}); }), required);
    // The identifier isn't in the list. A healthy store answers false for that, so the recovery
    // check has to come before the lookup.
    EXPECT_EQ(refusal([&] { store->remove("com.example.quick"); }), required);
    // The refused changes must not have written through the link.
    EXPECT_EQ(readFile(folder / "shared.json"), "{");
    EXPECT_EQ(postedChanges(), 0u);

    // Replacing the whole list needs nothing from the unreadable one, which is why it is allowed
    // and brings the store back to healthy. Even an empty list counts as a change and is
    // announced.
    store->replaceAll({});
    EXPECT_EQ(store->recoveryState(), LauncherRecoveryState::healthy());
    EXPECT_EQ(store->unavailableWarning(), std::nullopt);
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json::parse(R"({"launchers": [], "schemaVersion": 1})"));
    EXPECT_EQ(postedChanges(), 1u);
    // Cast to the base because the sender is compared by address, and a base part may lie at
    // another address than the whole object.
    EXPECT_EQ(notifications->postedNotifications().back().sender, static_cast<const LauncherStore*>(store.get()));
}

TEST_F(LauncherFileStoreTest, MatchingIsExactAndUserLaunchersMatchByIdentifierOnly) {
    const auto store = open();
    store->replaceAll({kNotes});
    // Either part is enough for a built-in: here the name matches although the identifier is
    // empty.
    EXPECT_TRUE(store->isLauncher("", "Spotlight"));
    EXPECT_TRUE(store->isLauncher("com.apple.Spotlight", ""));
    // One letter in another case is enough to miss, since these built-ins compare exactly.
    EXPECT_FALSE(store->isLauncher("com.apple.spotlight", ""));
    EXPECT_TRUE(store->isLauncher("com.example.notes", ""));
    // Names of user launchers don't count. Otherwise any application that happened to be called
    // Notes would pass as one.
    EXPECT_FALSE(store->isLauncher("", "Notes"));
    EXPECT_FALSE(store->isLauncher("com.example.Notes", "Notes"));
    // Two empty strings match nothing, so a window with no known identity is not taken for a
    // launcher.
    EXPECT_FALSE(store->isLauncher("", ""));
    EXPECT_EQ(store->effective().bundleIdentifiers,
              (std::set<std::string, LauncherIdentityLess>{"com.apple.Spotlight", "com.example.notes", "com.raycast.macos"}));
    // The user's Notes is missing from the names, while its identifier was merged with the
    // built-in ones above.
    EXPECT_EQ(store->effective().appNames, (std::set<std::string, LauncherIdentityLess>{"Raycast", "Spotlight"}));
    // A duplicate or an empty identifier rejects the whole import. The check at the end shows that
    // the earlier list is kept.
    EXPECT_EQ(refusal([&] { store->replaceAll({kNotes, kNotes}); }), LauncherStoreError::invalidImport().description());
    EXPECT_EQ(refusal([&] { store->replaceAll({UserLauncher{"", "Nameless", std::nullopt}}); }), LauncherStoreError::invalidImport().description());
    EXPECT_EQ(store->userBundleIdentifiers(), std::set<std::string>{"com.example.notes"});
}

TEST_F(LauncherFileStoreTest, AddingChecksIdentityBuiltInsAndTheDockIconInOrder) {
    using Info = LauncherEligibility::InfoDictionary;
    // Corvane and Spot both declare that they have no Dock icon, so they would pass that check.
    // Their refusals therefore come from the identity and built-in checks.
    install("/Applications/Corvane.app", "dev.corvane.app", Info{{"LSUIElement", true}});
    install("/Applications/Spot.app", "com.apple.Spotlight", Info{{"LSUIElement", true}});
    // Docked and Menu Search declare nothing, so their running instances decide: a regular one
    // means refusal, and none at all means the store cannot tell.
    install("/Applications/Docked.app", "com.example.docked", Info{});
    install("/Applications/Menu Search.app", "com.example.menu", Info{});
    // Installed directly because the helper always sets an identifier.
    desktop.world()->installApplicationBundle("/Applications/Nameless.app", {std::nullopt, std::nullopt, std::string("Nameless")});
    const auto store = open();
    const struct Case {
        const char* path;
        std::vector<std::shared_ptr<RunningApplication>> running;
        std::string error;
    } cases[] = {
        {"/Applications/Nameless.app", {}, "Nameless.app does not have a bundle identifier."},
        {"/Applications/Missing.app", {}, "Missing.app does not have a bundle identifier."},
        {"/Applications/Corvane.app", {}, "Corvane cannot be its own launcher."},
        {"/Applications/Spot.app", {}, "Spot is already a built-in launcher."},
        {"/Applications/Docked.app", running("com.example.docked", ActivationPolicy::regular), LauncherStoreError::notALauncherApp("Docked").description()},
        {"/Applications/Menu Search.app", {},
         "Corvane can't tell whether Menu Search is a launcher while it isn't running. Open Menu Search, then add it again."},
    };
    // An application that isn't installed gets the same message as one without an identifier, with
    // the name taken from the path.
    for (const Case& c : cases) EXPECT_EQ(refusal([&] { store->addApplication(c.path, c.running); }), c.error) << c.path;
    EXPECT_EQ(postedChanges(), 0u);
    // No refusal may leave a file behind, so the first accepted addition is also the first write.
    EXPECT_FALSE(std::filesystem::exists(file));

    // The same bundle was refused a moment ago while it wasn't running. A running accessory
    // instance is now enough evidence.
    const UserLauncher added = store->addApplication("/Applications/Menu Search.app", running("com.example.menu", ActivationPolicy::accessory));
    EXPECT_EQ(added, (UserLauncher{"com.example.menu", "Menu Search", "/Applications/Menu Search.app"}));
    EXPECT_TRUE(store->isLauncher("com.example.menu", ""));
    EXPECT_EQ(postedChanges(), 1u);

    // A desktop entry or a program file has no Info values: its running
    // instances alone tell whether it shows ordinary windows.
    install("/usr/share/applications/rofi.desktop", "rofi", std::nullopt);
    // Installed with no Info at all, unlike the empty dictionaries above. That changes the answer
    // for a program that isn't running from a refusal to acceptance.
    install("/usr/bin/xterm", "xterm", std::nullopt);
    EXPECT_EQ(refusal([&] { store->addApplication("/usr/bin/xterm", running("xterm", ActivationPolicy::regular)); }),
              LauncherStoreError::notALauncherApp("xterm").description());
    EXPECT_EQ(store->addApplication("/usr/share/applications/rofi.desktop", {}).bundleIdentifier, "rofi") << "not running: taken at its word";
    // Adding an application that is already listed is not an error.
    EXPECT_EQ(store->addApplication("/usr/share/applications/rofi.desktop", running("rofi", ActivationPolicy::accessory)).bundleIdentifier, "rofi");
    // Being listed already doesn't spare it the check: a regular instance is refused all the same.
    EXPECT_EQ(refusal([&] { store->addApplication("/usr/share/applications/rofi.desktop", running("rofi", ActivationPolicy::regular)); }),
              LauncherStoreError::notALauncherApp("rofi").description());
}

TEST_F(LauncherFileStoreTest, WhereIdentitiesIgnoreCaseAWindowClassMatchesTheChosenProgram) {
    // The set itself carries the case rule, so entries and questions are compared alike. It is
    // passed to the store directly because open() always sets up exact matching.
    LauncherSet builtIns = LauncherSet::matching(true);
    builtIns.bundleIdentifiers.insert("rofi");
    builtIns.appNames.insert("rofi");
    LauncherFileStore store(runtime, log, notifications, platform.applicationBundles, {.builtIns = builtIns, .fileURL = file});
    EXPECT_TRUE(store.isLauncher("Rofi", "")) << "rofi's panels carry the window class Rofi";
    EXPECT_TRUE(store.isLauncher("", "ROFI"));
    // Case is ignored, but the whole identifier still has to match. A shared beginning is not
    // enough.
    EXPECT_FALSE(store.isLauncher("Rofix", ""));
    install("/usr/bin/ulauncher", "ulauncher", std::nullopt);
    store.addApplication("/usr/bin/ulauncher", {});
    // Added as "ulauncher" and found as "Ulauncher", so user launchers follow the case rule of the
    // built-in set.
    EXPECT_TRUE(store.isLauncher("Ulauncher", "")) << "a user's launcher too";
    EXPECT_TRUE(store.effective().contains("ULAUNCHER", ""));
}

TEST_F(LauncherFileStoreTest, DockIconFlagsAcceptBooleansNumbersAndYesWords) {
    using LauncherEligibility::DockIcon;
    using Info = LauncherEligibility::InfoDictionary;
    // A true flag wins even over a regular running instance, as in the first row. A false flag
    // proves nothing: with no instance running the answer is unknown, not shown. Without flags the
    // instances decide, and one regular instance among accessories is enough for shown. Of the
    // words, "1", "TRUE" and "Yes" count as true, but "on" does not.
    const struct Case {
        Info info;
        std::vector<ActivationPolicy> running;
        DockIcon expected;
    } cases[] = {
        {{{"LSUIElement", true}}, {ActivationPolicy::regular}, DockIcon::hidden},
        {{{"LSBackgroundOnly", 1.0}}, {}, DockIcon::hidden},
        {{{"LSUIElement", std::string("1")}}, {}, DockIcon::hidden},
        {{{"LSUIElement", std::string("TRUE")}}, {}, DockIcon::hidden},
        {{{"LSUIElement", std::string("Yes")}}, {}, DockIcon::hidden},
        {{{"LSUIElement", false}}, {}, DockIcon::unknown},
        {{{"LSUIElement", 0.0}}, {}, DockIcon::unknown},
        {{{"LSUIElement", std::string("on")}}, {}, DockIcon::unknown},
        {{}, {ActivationPolicy::accessory, ActivationPolicy::regular}, DockIcon::shown},
        {{}, {ActivationPolicy::accessory, ActivationPolicy::prohibited}, DockIcon::hidden},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(LauncherEligibility::dockIcon(cases[i].info, cases[i].running), cases[i].expected) << "case " << i;
    }
}

TEST_F(LauncherFileStoreTest, ReAddingMovesTheEntryToTheEndAndRemovingAnAbsentOneChangesNothing) {
    // Quick and Quick 2 are two bundles with one identifier, as when an application was copied or
    // renamed.
    install("/Applications/Quick.app", "com.example.quick", LauncherEligibility::InfoDictionary{{"LSUIElement", true}});
    install("/Applications/Quick 2.app", "com.example.quick", LauncherEligibility::InfoDictionary{{"LSUIElement", true}});
    install("/Applications/Other.app", "com.example.other", LauncherEligibility::InfoDictionary{{"LSUIElement", true}});
    const auto store = open();
    store->addApplication("/Applications/Quick.app", {});
    store->addApplication("/Applications/Other.app", {});
    // Replaces the first Quick entry instead of adding a duplicate, so the name and path of the
    // later bundle win and the list still has two entries.
    store->addApplication("/Applications/Quick 2.app", {});
    EXPECT_EQ(store->userLaunchers(), (std::vector<UserLauncher>{{"com.example.other", "Other", "/Applications/Other.app"},
                                                                 {"com.example.quick", "Quick 2", "/Applications/Quick 2.app"}}));
    // In memory the re-added entry went last: the display-name sort keeps
    // the stored order of equal names.
    store->replaceAll({{"b", "Same", std::nullopt}, {"a", "same", std::nullopt}});
    // "Same" and "same" count as equal names, so b stays first as given. Ordering equal names by
    // identifier would have put a first.
    EXPECT_EQ(store->userLaunchers()[0].bundleIdentifier, "b");
    // Three additions and one replacement.
    EXPECT_EQ(postedChanges(), 4u);

    const std::string before = readFile(file);
    // Removing an absent entry is answered with false and is no error. It neither writes the file
    // nor posts, so observers don't reload for nothing.
    EXPECT_FALSE(store->remove("com.example.absent"));
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(postedChanges(), 4u);
    EXPECT_TRUE(store->remove("a"));
    EXPECT_EQ(store->userBundleIdentifiers(), std::set<std::string>{"b"});
    EXPECT_EQ(postedChanges(), 5u);
}

TEST_F(LauncherFileStoreTest, AFailedWriteLeavesTheListAndReadersNeverWaitForTheDisk) {
    bool failWrites = false;
    std::vector<bool> seenDuringWrite;
    // The writer is handed over before the store exists, so it reaches the store through this
    // pointer, set right after open(). That works because loading with both files missing writes
    // nothing.
    LauncherFileStore* observed = nullptr;
    const auto store = open([&](const Bytes&, const std::filesystem::path&) {
        // A reader on another thread asks while the write is under way: it
        // sees the list as it was, without taking the write lock.
        seenDuringWrite.push_back(observed->isLauncher("com.example.notes", ""));
        // Thrown after the answer was noted, so failed writes have their entry in the list too.
        if (failWrites) throw std::runtime_error("disk full");
    });
    observed = store.get();
    store->replaceAll({kNotes});
    // False, because the new list becomes visible only once the write has succeeded. A single
    // entry also shows that one change calls the writer once.
    EXPECT_EQ(seenDuringWrite, std::vector<bool>{false});
    EXPECT_TRUE(store->isLauncher("com.example.notes", ""));

    failWrites = true;
    EXPECT_THROW(store->remove("com.example.notes"), std::runtime_error);
    EXPECT_THROW(store->replaceAll({kAtlas}), std::runtime_error);
    // During both failed changes notes was still listed. Had memory been updated first, the
    // removal would have shown false.
    EXPECT_EQ(seenDuringWrite, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(store->userLaunchers(), std::vector<UserLauncher>{kNotes});
    // Only the first replacement succeeded, and a failed change must not announce itself.
    EXPECT_EQ(postedChanges(), 1u);
}

TEST_F(LauncherFileStoreTest, ImportKeepsLaunchersUnlessTheirInstalledAppShowsADockIcon) {
    using Info = LauncherEligibility::InfoDictionary;
    // Each identifier names its own situation. The map is ordered, so the imported list comes out
    // alphabetical, from accessory to stopped.
    const std::map<std::string, std::optional<ApplicationBundleInfo>> installed{
        {"not.installed", std::nullopt},
        {"no.info", ApplicationBundleInfo{"no.info", std::nullopt, std::nullopt, std::nullopt}},
        {"declared", ApplicationBundleInfo{"declared", std::nullopt, std::nullopt, Info{{"LSBackgroundOnly", std::string("yes")}}}},
        {"docked", ApplicationBundleInfo{"docked", std::nullopt, std::nullopt, Info{}}},
        {"accessory", ApplicationBundleInfo{"accessory", std::nullopt, std::nullopt, Info{}}},
        {"stopped", ApplicationBundleInfo{"stopped", std::nullopt, std::nullopt, Info{}}},
    };
    // The entry for stopped is left out on purpose, and the lookup below turns that into an empty
    // list, meaning not running.
    const std::map<std::string, std::vector<ActivationPolicy>> policies{
        {"not.installed", {ActivationPolicy::regular}}, {"no.info", {ActivationPolicy::regular}}, {"declared", {ActivationPolicy::regular}},
        {"docked", {ActivationPolicy::accessory, ActivationPolicy::regular}}, {"accessory", {ActivationPolicy::accessory}}};
    std::vector<UserLauncher> imported;
    for (const auto& [identifier, bundle] : installed) imported.push_back({identifier, identifier, std::nullopt});
    // The rules get their facts through two lookups by identifier, so no store and no simulated
    // desktop is needed here.
    const auto split = LauncherEligibility::importable(
        imported, [&](const std::string& identifier) { return installed.at(identifier); },
        [&](const std::string& identifier) { return policies.contains(identifier) ? policies.at(identifier) : std::vector<ActivationPolicy>{}; });
    std::vector<std::string> kept;
    for (const auto& launcher : split.kept) kept.push_back(launcher.bundleIdentifier);
    // An import is more lenient than adding by hand: stopped has empty Info and no instance, which
    // addApplication refuses, and no.info is kept despite its regular instance. The declared flag
    // again outweighs a regular instance.
    EXPECT_EQ(kept, (std::vector<std::string>{"accessory", "declared", "no.info", "not.installed", "stopped"}));
    ASSERT_EQ(split.dropped.size(), 1u);
    // Dropped because its bundle declares nothing and one of its two instances is regular. The
    // entry is returned rather than lost, so a caller can report it.
    EXPECT_EQ(split.dropped[0].bundleIdentifier, "docked");
}

}  // namespace
}  // namespace corvane
