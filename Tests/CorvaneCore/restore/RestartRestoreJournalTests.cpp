/*
 * Tests the journal that remembers windows across a restart, using two real files: the saved
 * envelope and the record of a restore under way. Opening a journal reads the files and fixes the
 * launch decision, so tests write them first. Ordinary saves and deletions are queued and need
 * settle(), while sealing to completion, saving at quit and beginning a restore can be read from
 * disk at once. A journal moves between saving, sealed and restoring, and several tests check
 * which writes each state lets through. The last test pins the file format.
 */
#include "CorvaneCore/restore/RestartRestoreFile.hpp"
#include "CorvaneCore/restore/RestartRestoreTestSupport.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using Kind = RestartRestoreLaunchDecision::Kind;

class RestartRestoreJournalTest : public ::testing::Test, public RestartRestoreFixture {
protected:
    // Tests write files here before a journal is opened, so the folder has to exist already.
    RestartRestoreJournalTest() { std::filesystem::create_directories(folder()); }

    void writeEnvelope(const RestartRestoreEnvelope& envelope) { writeFile(journalFile(), restart_restore_file::encode(envelope)); }
    void writePending(const RestartRestorePending& pending) { writeFile(pendingFile(), restart_restore_file::encode(pending)); }
    // Gives nullopt for a missing file as well as for one that cannot be decoded. Tests that
    // expect a file to be gone therefore ask the file system instead.
    std::optional<RestartRestoreEnvelope> journalOnDisk() const {
        if (!std::filesystem::exists(journalFile())) return std::nullopt;
        return restart_restore_file::decodeEnvelope(bytesOf(readFile(journalFile())));
    }
    std::optional<RestartRestorePending> pendingOnDisk() const {
        if (!std::filesystem::exists(pendingFile())) return std::nullopt;
        return restart_restore_file::decodePending(bytesOf(readFile(pendingFile())));
    }
    // Lets queued writes and deletions run.
    void settle() { runtime.runUntilIdle(); }
};

// A seal is dated 600 s before the epoch and the save 700 s before it, so the seal follows the
// save. `quitCleanly` is independent of `sealed`.
RestartRestoreEnvelope envelopeOf(RestartRestoreContent content, std::optional<std::string> boot, bool sealed, bool quitCleanly = false) {
    RestartRestoreEnvelope envelope;
    envelope.bootSessionUUID = std::move(boot);
    if (sealed) envelope.sealedAt = Date::fromSecondsSince1970(kEpoch - 600);
    envelope.quitCleanly = quitCleanly;
    envelope.savedAt = Date::fromSecondsSince1970(kEpoch - 700);
    envelope.content = std::move(content);
    return envelope;
}

// A negative age puts the start in the future: -30 gives 30 s after the epoch, as if the clock had
// been set back.
RestartRestorePending pendingOf(std::optional<std::string> boot, double startedSecondsAgo) {
    return {Date::fromSecondsSince1970(kEpoch - startedSecondsAgo), std::move(boot), RestartRestoreTrigger::bootChanged, contentWith(2, "pending")};
}

TEST_F(RestartRestoreJournalTest, TheLaunchDecisionFollowsTheJournalThePendingRecordAndTheBootSessions) {
    struct Case {
        const char* name;
        std::optional<RestartRestoreEnvelope> envelope;
        std::optional<RestartRestorePending> pending;
        std::optional<std::string> processBoot;
        bool enabled;
        Kind expected;
        // Compared in the rows that expect a start.
        RestartRestoreTrigger trigger = RestartRestoreTrigger::sealed;
    };
    // The rules apply in this order. A sealed journal with a window starts, whatever its boot and
    // even after a clean quit. Otherwise a pending record of the same boot resumes if it is
    // younger than 180 s: 10 s and -30 s pass, exactly 180 s does not. Otherwise an unsealed
    // journal with a window from another boot starts, unless that boot quit cleanly. Two absent
    // boot sessions match for the pending record, but a journal never starts as `bootChanged` when
    // either side is absent.
    const Case cases[] = {
        {"sealed with a window beats a fresh pending record", envelopeOf(contentWith(1), kThisBoot, true), pendingOf(kThisBoot, 10), kThisBoot, true,
         Kind::start},
        {"sealed with a window, another boot that quit cleanly", envelopeOf(contentWith(1), kOtherBoot, true, true), std::nullopt, kThisBoot, true,
         Kind::start},
        {"sealed without windows and a same-boot record 10 s old", envelopeOf(contentWith(0), kThisBoot, true), pendingOf(kThisBoot, 10), kThisBoot,
         true, Kind::resume},
        {"a same-boot record exactly 180 s old", std::nullopt, pendingOf(kThisBoot, 180), kThisBoot, true, Kind::none},
        {"a same-boot record from the future (clock set back)", std::nullopt, pendingOf(kThisBoot, -30), kThisBoot, true, Kind::resume},
        {"both boot sessions absent count as one boot", std::nullopt, pendingOf(std::nullopt, 10), std::nullopt, true, Kind::resume},
        {"a record of another boot", std::nullopt, pendingOf(kOtherBoot, 10), kThisBoot, true, Kind::none},
        {"another boot, not quit cleanly, one window", envelopeOf(contentWith(1), kOtherBoot, false), std::nullopt, kThisBoot, true, Kind::start,
         RestartRestoreTrigger::bootChanged},
        {"another boot that quit cleanly", envelopeOf(contentWith(1), kOtherBoot, false, true), std::nullopt, kThisBoot, true, Kind::none},
        {"another boot without windows", envelopeOf(contentWith(0), kOtherBoot, false), std::nullopt, kThisBoot, true, Kind::none},
        {"the same boot", envelopeOf(contentWith(1), kThisBoot, false), std::nullopt, kThisBoot, true, Kind::none},
        {"the journal without a boot session", envelopeOf(contentWith(1), std::nullopt, false), std::nullopt, kThisBoot, true, Kind::none},
        {"the process without a boot session", envelopeOf(contentWith(1), kOtherBoot, false), std::nullopt, std::nullopt, true, Kind::none},
        {"disabled", envelopeOf(contentWith(1), kThisBoot, true), pendingOf(kThisBoot, 10), kThisBoot, false, Kind::none},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one folder, so files of the row before would otherwise change the
        // decision.
        std::filesystem::remove(journalFile());
        std::filesystem::remove(pendingFile());
        if (row.envelope) writeEnvelope(*row.envelope);
        if (row.pending) writePending(*row.pending);
        const auto journal = openJournal(row.processBoot, row.enabled);
        const auto& decision = journal->launchDecision();
        EXPECT_EQ(decision.kind, row.expected);
        if (row.expected == Kind::start) {
            EXPECT_EQ(decision.trigger, row.trigger);
            EXPECT_EQ(decision.envelope, row.envelope);
        }
        if (row.expected == Kind::resume) {
            EXPECT_EQ(decision.pending, row.pending);
        }
        EXPECT_TRUE(layoutMessages().empty());
    }
}

TEST_F(RestartRestoreJournalTest, UndecodableFilesAreLoggedOnceUnreadableOnesSilentlyAndADisabledJournalLeavesThePendingFileUnread) {
    // Valid JSON that lacks required keys, against a pending file that is no JSON at all. Both
    // count as undecodable and are logged the same way.
    writeFile(journalFile(), std::string(R"({"schemaVersion":1,"quitCleanly":false})"));
    writeFile(pendingFile(), std::string("{not json"));
    // A disabled journal still reads the envelope, hence one message about it, but leaves the
    // pending file alone.
    openJournal(kThisBoot, false);
    EXPECT_EQ(layoutMessages(), std::vector<std::string>{"[restart-restore] Ignoring unreadable restart-restore.json."});
    EXPECT_EQ(systemLog.entries().back().level, LogLevel::info);

    systemLog.clear();
    openJournal();
    EXPECT_EQ(layoutMessages(), (std::vector<std::string>{"[restart-restore] Ignoring unreadable restart-restore.json.",
                                                          "[restart-restore] Ignoring unreadable restart-restore-pending.json."}));

    // A folder where the files should be cannot be read at all: nothing is said.
    systemLog.clear();
    std::filesystem::remove(journalFile());
    std::filesystem::remove(pendingFile());
    std::filesystem::create_directories(journalFile());
    std::filesystem::create_directories(pendingFile());
    EXPECT_EQ(openJournal()->launchDecision().kind, Kind::none);
    EXPECT_TRUE(layoutMessages().empty());
}

TEST_F(RestartRestoreJournalTest, ThePreferenceIsOnUnlessStoredAsFalse) {
    SimUserDefaults defaults;
    EXPECT_TRUE(RestartRestorePreference::isEnabled(defaults));
    // The text "false" is not a stored Boolean, so it does not switch the feature off.
    defaults.setValue(RestartRestorePreference::kDefaultsKey, DefaultsValue(std::string("false")));
    EXPECT_TRUE(RestartRestorePreference::isEnabled(defaults));
    defaults.setBool(RestartRestorePreference::kDefaultsKey, false);
    EXPECT_FALSE(RestartRestorePreference::isEnabled(defaults));
}

TEST_F(RestartRestoreJournalTest, ASaveQueuedBeforeASealBeganWritesNothing) {
    const auto journal = openJournal();
    journal->save(contentWith(2), {});
    // Called before the queued save has run. The missing file shows that the save was dropped when
    // its turn came and that beginning the seal wrote nothing by itself.
    journal->beginSeal();
    settle();
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
}

TEST_F(RestartRestoreJournalTest, EqualSavesWriteOnceAndUnsealingRewritesUnchangedContent) {
    const auto journal = openJournal();
    journal->save(contentWith(2), {});
    settle();
    const auto written = journalOnDisk();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->content, contentWith(2));
    EXPECT_FALSE(written->sealedAt);
    EXPECT_EQ(written->bootSessionUUID, kThisBoot);

    // With the file deleted, a skipped write can be told from a repeated one.
    std::filesystem::remove(journalFile());
    journal->save(contentWith(2), {});
    settle();
    EXPECT_FALSE(std::filesystem::exists(journalFile())) << "an equal save writes nothing";

    wallSeconds = 30;
    // The seal writes although the content is unchanged, which brings the deleted file back with
    // its seal date.
    journal->beginSeal();
    settle();
    ASSERT_TRUE(journalOnDisk());
    EXPECT_EQ(journalOnDisk()->sealedAt, dateAt(30));
    journal->save(contentWith(3), {});
    settle();
    EXPECT_EQ(journalOnDisk()->content, contentWith(2)) << "saves wait while sealed";

    // Unsealing writes the last saved content again without the seal date. The save of three
    // windows made while sealed is not caught up; it takes the new save below to get it on disk.
    journal->unseal();
    settle();
    EXPECT_EQ(journalOnDisk()->content, contentWith(2));
    EXPECT_FALSE(journalOnDisk()->sealedAt);
    journal->save(contentWith(3), {});
    settle();
    EXPECT_EQ(journalOnDisk()->content, contentWith(3));
}

TEST_F(RestartRestoreJournalTest, TheSaveAtQuitIsMarkedAndDisablingDeletesBothFilesAndStopsSaves) {
    const auto journal = openJournal();
    // Written before the call returns, as the process may end right after it; no settle() is
    // needed.
    journal->saveForTermination(contentWith(1), {});
    ASSERT_TRUE(journalOnDisk());
    EXPECT_TRUE(journalOnDisk()->quitCleanly);
    writePending(pendingOf(kThisBoot, 5));

    journal->setEnabled(false);
    // The four calls below cover every way of writing content used in this file. Settling after
    // all of them would reveal a file that one of them had created again.
    journal->save(contentWith(4), {});
    journal->saveForTermination(contentWith(4), {});
    journal->beginSeal();
    journal->completeSeal(contentWith(4), {});
    settle();
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
}

TEST_F(RestartRestoreJournalTest, AFailedWriteIsLoggedAndTheNextEqualSaveWritesAgain) {
    std::filesystem::remove_all(folder());
    // A plain file in place of the folder makes the write fail without any need for special
    // permissions.
    writeFile(folder(), std::string("a file where the folder goes"));
    const auto journal = openJournal();
    journal->save(contentWith(2), {});
    settle();
    const auto messages = layoutMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[restart-restore] Could not save restart-restore.json: ")) << messages[0];
    EXPECT_EQ(systemLog.entries().back().level, LogLevel::error);

    std::filesystem::remove(folder());
    // The same content as in the failed attempt. A failed write must not be remembered as done, or
    // this save would be skipped as equal and the content lost.
    journal->save(contentWith(2), {});
    settle();
    ASSERT_TRUE(journalOnDisk());
    EXPECT_EQ(journalOnDisk()->content, contentWith(2));
    // The journal had to create the folder itself here, and makes it accessible to its owner
    // alone.
    EXPECT_EQ(testing::permissionsOf(folder()), 0700u);
}

TEST_F(RestartRestoreJournalTest, BeginningARestoreWritesThePendingRecordAndReopensTheJournalOfThisBoot) {
    const auto sealed = envelopeOf(contentWith(3), kOtherBoot, true);
    writeEnvelope(sealed);
    wallSeconds = 12;
    const auto journal = openJournal();
    journal->save(contentWith(1), {});
    settle();
    EXPECT_EQ(journalOnDisk(), sealed) << "a journal about to be restored is not overwritten";

    // Both files are read below without settle(), so the pending record and the reopened journal
    // are on disk before the caller starts restoring.
    const auto pending = journal->beginRestore();
    const RestartRestorePending expected{dateAt(12), kThisBoot, RestartRestoreTrigger::sealed, contentWith(3)};
    EXPECT_EQ(pending, expected);
    EXPECT_EQ(pendingOnDisk(), expected);
    // Clearing the seal matters: a sealed journal with windows beats a pending record, so a
    // relaunch during the restore would start over. The new boot session keeps it from starting as
    // `bootChanged` instead.
    auto reopened = sealed;
    reopened.bootSessionUUID = kThisBoot;
    reopened.sealedAt.reset();
    EXPECT_EQ(journalOnDisk(), reopened) << "its own date and content stay";
    // The clock still stands at 12 s, when the record was written, so the record is well within
    // its 180 s.
    EXPECT_EQ(openJournal()->launchDecision().kind, Kind::resume) << "a relaunch in this boot resumes instead of starting again";

    journal->finishRestore({});
    settle();
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
}

TEST_F(RestartRestoreJournalTest, WithNothingToRestoreTheSameBootContentIsCarriedAndThePendingFileGoes) {
    auto old = contentWith(2, "old");
    old.windows[1].desktopKey = kDesktopB;
    // Same boot and unsealed, with a pending record of another boot next to it, so neither file
    // gives a reason to restore.
    writeEnvelope(envelopeOf(old, kThisBoot, false));
    writePending(pendingOf(kOtherBoot, 10));
    const auto journal = openJournal();
    EXPECT_EQ(journal->beginRestore(), std::nullopt);
    settle();
    EXPECT_FALSE(std::filesystem::exists(pendingFile()));
    // The second argument names the Desktops already initialised. Desktop A is described by the
    // new content, so `old.windows[0]` is dropped, while the old window on Desktop B is carried
    // into the file.
    journal->save(contentWith(1, "new"), {kDesktopA});
    settle();
    const auto windows = journalOnDisk()->content.windows;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].bundleIdentifier, "com.example.new");
    EXPECT_EQ(windows[1], old.windows[1]);
}

TEST_F(RestartRestoreJournalTest, CarriedWindowsOfDesktopsNotYetInitialisedJoinEverySave) {
    const Uuid layerB = *Uuid::fromString("BBBBBBBB-0000-4000-8000-000000000001");
    RestartRestoreContent carried;
    carried.spaces = {{kDesktopA, "DISPLAY-1", 1}, {kDesktopB, "DISPLAY-1", 2}};
    carried.desktops = {{kDesktopA, {}}, {kDesktopB, {layerB, {{layerB, 4}}}}};
    carried.windows = {slotOf("com.example.a", kDesktopA), slotOf("com.example.a", kDesktopA, Rect(5, 5, 10, 10)), slotOf("com.example.b", kDesktopB)};
    writeEnvelope(envelopeOf(carried, kThisBoot, false));
    const auto journal = openJournal();
    // With nothing to restore, this call is what makes the journal carry the old content; merged()
    // relies on it below.
    journal->beginRestore();

    struct Case {
        const char* name;
        bool newContentHasB;
    };
    for (const auto& row : {Case{"the new content lacks B", false}, Case{"the new content has B already", true}}) {
        SCOPED_TRACE(row.name);
        RestartRestoreContent fresh;
        fresh.spaces = {{kDesktopA, "DISPLAY-1", 1}};
        fresh.windows = {slotOf("com.example.new", kDesktopA)};
        if (row.newContentHasB) {
            fresh.spaces.push_back({kDesktopB, "DISPLAY-2", 7});
            fresh.desktops[kDesktopB] = {};
        }
        const auto merged = journal->merged(fresh, {kDesktopA});
        // New windows come first, followed by carried ones of Desktops not yet initialised. Both
        // old windows of Desktop A are left out, and B's window is added even when the new content
        // already describes B.
        EXPECT_EQ(merged.windows, (std::vector{fresh.windows[0], carried.windows[2]}));
        auto expectedSpaces = fresh.spaces;
        // Existing entries win over carried ones: in the second row B stays at DISPLAY-2 with
        // index 7 and is not joined by the old DISPLAY-1 entry with index 2.
        if (!row.newContentHasB) expectedSpaces.push_back(carried.spaces[1]);
        EXPECT_EQ(merged.spaces, expectedSpaces);
        EXPECT_EQ(merged.desktops.at(kDesktopB), row.newContentHasB ? RestartRestoreSavedDesktop{} : carried.desktops.at(kDesktopB));
        // Desktop A is initialised, so its old record is not brought back although the new content
        // has none for it.
        EXPECT_FALSE(merged.desktops.contains(kDesktopA));
    }
}

TEST_F(RestartRestoreJournalTest, ASealTakesTheFullestContentNotedInTheLastMinute) {
    struct Case {
        double sealAt;
        RestartRestoreContent expected;
    };
    // Sealing at 70 s looks back to 10 s. The save at 0 s is too old, so the five windows of
    // "second" win over the three of "third" and the two at the seal. At 130 s the saves are 130,
    // 110 and 90 s old, yet the latest one still counts and its three windows beat the two at the
    // seal.
    for (const auto& row : {Case{70, contentWith(5, "second")}, Case{130, contentWith(3, "third")}}) {
        SCOPED_TRACE(row.sealAt);
        // A sealed journal left by the first row would be waiting for a restore, and saves are not
        // written in that state.
        std::filesystem::remove(journalFile());
        const auto journal = openJournal();
        const std::pair<double, RestartRestoreContent> saves[] = {
            {0, contentWith(5, "first")}, {20, contentWith(5, "second")}, {40, contentWith(3, "third")}};
        for (const auto& [at, content] : saves) {
            // The clock is moved and the queue settled for each save, so that every content is
            // noted at its own time.
            wallSeconds = at;
            journal->save(content, {});
            settle();
        }
        wallSeconds = row.sealAt;
        journal->completeSeal(contentWith(2, "at the seal"), {});
        ASSERT_TRUE(journalOnDisk());
        EXPECT_EQ(journalOnDisk()->content, row.expected);
        EXPECT_EQ(journalOnDisk()->sealedAt, dateAt(row.sealAt));
    }
}

TEST_F(RestartRestoreJournalTest, RecordsRoundTripCompactWithSortedKeysAndAMissingRequiredKeyMakesThemUnreadable) {
    // Given in lower case on purpose; the file is expected to hold it in upper case.
    const Uuid layer = *Uuid::fromString("0a0b0c0d-0000-4000-8000-00000000000e");
    auto content = contentWith(1);
    content.windows[0].layerID = layer;
    // A slot without a frame has to survive the round trip too.
    content.windows.push_back(slotOf("com.example.frameless", kDesktopB, std::nullopt));
    content.desktops[kDesktopA] = {layer, {{layer, 3}}};
    auto envelope = envelopeOf(content, kThisBoot, true);
    envelope.savedAt = Date::fromSecondsSince1970(1'772'356'502);
    const auto text = textOf(restart_restore_file::encode(envelope));
    // nlohmann::json keeps object keys sorted and dumps without spaces by default, so text that
    // equals its own parsed and dumped form has both properties.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump()) << "compact, keys sorted";
    EXPECT_NE(text.find(R"("savedAt":"2026-03-01T09:15:02Z")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("selectedWorkAreaByLayerID":{"0A0B0C0D-0000-4000-8000-00000000000E":3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("frame":[[0.0,0.0],[800.0,600.0]])"), std::string::npos) << text;
    EXPECT_EQ(restart_restore_file::decodeEnvelope(bytesOf(text)), envelope);
    // Has no boot session, so an absent value is covered by the round trip as well.
    const auto pending = pendingOf(std::nullopt, 10);
    EXPECT_EQ(restart_restore_file::decodePending(restart_restore_file::encode(pending)), pending);

    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
    };
    // Each row damages one place, and a single fault rejects the whole envelope instead of filling
    // in a default. Values are not adjusted either: WorkArea 1.5 is not rounded, and a date ending
    // in .481Z is not cut to the second.
    const Case cases[] = {
        {"quitCleanly", [](nlohmann::json& json) { json.erase("quitCleanly"); }},
        {"savedAt", [](nlohmann::json& json) { json.erase("savedAt"); }},
        {"a slot's isFront", [](nlohmann::json& json) { json["content"]["windows"][0].erase("isFront"); }},
        {"a slot's wasHiddenByLayer", [](nlohmann::json& json) { json["content"]["windows"][0].erase("wasHiddenByLayer"); }},
        {"a space's desktopIndex", [](nlohmann::json& json) { json["content"]["spaces"][0].erase("desktopIndex"); }},
        {"a Desktop's selected WorkAreas", [](nlohmann::json& json) { json["content"]["desktops"][kDesktopA].erase("selectedWorkAreaByLayerID"); }},
        {"a fractional WorkArea", [](nlohmann::json& json) { json["content"]["windows"][0]["workAreaID"] = 1.5; }},
        {"a date with a fraction", [](nlohmann::json& json) { json["savedAt"] = "2026-03-01T09:15:02.481Z"; }},
        {"a layer key that is no UUID", [](nlohmann::json& json) { json["content"]["desktops"][kDesktopA]["selectedWorkAreaByLayerID"] = {{"main", 1}}; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto json = nlohmann::json::parse(text);
        row.damage(json);
        EXPECT_EQ(restart_restore_file::decodeEnvelope(bytesOf(json.dump())), std::nullopt);
    }
    auto damagedPending = nlohmann::json::parse(textOf(restart_restore_file::encode(pending)));
    // An unknown trigger name makes the record undecodable rather than falling back to a known
    // trigger.
    damagedPending["trigger"] = "crashed";
    EXPECT_EQ(restart_restore_file::decodePending(bytesOf(damagedPending.dump())), std::nullopt);
}

}  // namespace
}  // namespace corvane::testing
