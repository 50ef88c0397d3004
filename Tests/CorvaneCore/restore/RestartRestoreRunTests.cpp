/*
 * Drives a restore run through time on the fixture's runtime, from start() to its close. startRun
 * builds the run from a pending record, a census provider and lambdas that read the wall clock and
 * the initialised Desktops from the fixture, and a callback collects the passes with their
 * uptimes. Tests then compare these with the published report, the report file, the log or the
 * journal. The first pass happens inside start(), so whatever it should see must be set before
 * startRun is called; later changes reach the run through the lambdas, as when the wall clock is
 * set back.
 */
#include "CorvaneCore/restore/RestartRestoreRun.hpp"
#include "CorvaneCore/restore/RestartRestoreTestSupport.hpp"

#include <gtest/gtest.h>

// Named apart: the restore tests share one unity batch.
namespace corvane::testing::restore_run {
namespace {

const std::string kEditor = "com.example.editor";
// Saved on DISPLAY-9 in pendingWith but absent from kLiveSpaces, so a slot on it gets the
// displayAbsent outcome.
const std::string kUnpluggedDesktop = "display:any|space-uuid:UNPLUGGED";
const Rect kFrame{0, 0, 800, 600};

RestartRestoreCensusWindow windowOf(std::int64_t id, std::string bundle, std::string desktop, Rect frame = kFrame) {
    return {.windowID = id, .pid = 321, .bundleIdentifier = std::move(bundle), .frame = frame, .desktopKey = std::move(desktop)};
}

const std::vector<RestartRestoreLiveSpace> kLiveSpaces{{kDesktopA, "DISPLAY-1", 1, true}, {kDesktopB, "DISPLAY-1", 2, true}};

// Running times stay empty here; a test that needs a long-running application fills them in on the
// returned census.
RestartRestoreRun::Census censusOf(std::vector<RestartRestoreCensusWindow> windows) { return {std::move(windows), {}, kLiveSpaces}; }

class RestartRestoreRunTest : public ::testing::Test, public RestartRestoreFixture {
protected:
    // The folder has to exist beforehand because the run does not create the one its report goes
    // to.
    RestartRestoreRunTest() { std::filesystem::create_directories(folder()); }

    // startedSecondsAgo dates the start back, as for a run that is resumed: 100 leaves 80 s of the
    // 180 s limit. The date is built from kEpoch and uptime like the run's own clock, so with
    // wallOffset at 0 the elapsed time comes out exact.
    RestartRestorePending pendingWith(std::vector<RestartRestoreSlot> slots, double startedSecondsAgo = 0) const {
        RestartRestorePending pending{.startedAt = Date::fromSecondsSince1970(kEpoch + runtime.uptime() - startedSecondsAgo),
                                      .bootSessionUUID = kThisBoot};
        pending.content.spaces = {{kDesktopA, "DISPLAY-1", 1}, {kDesktopB, "DISPLAY-1", 2}, {kUnpluggedDesktop, "DISPLAY-9", 3}};
        pending.content.windows = std::move(slots);
        return pending;
    }

    // Without a reportURL the report goes to reportFile(). The 2.0 is the pass interval that
    // applies once the first ten seconds are over.
    std::shared_ptr<RestartRestoreRun> startRun(RestartRestorePending pending, RestartRestoreRun::CensusProvider census,
                                                std::optional<std::filesystem::path> reportURL = std::nullopt) {
        run = std::make_shared<RestartRestoreRun>(
            runtime, log, std::move(pending), journal, reportURL ? reportURL : std::optional(reportFile()), 2.0,
            [this] { return Date::fromSecondsSince1970(kEpoch + runtime.uptime() + wallOffset); }, [this] { return initialized; }, std::move(census),
            [this](const RestartRestorePass& pass) {
                // Both lists grow in step, so passUptimes[i] is the time of passes[i]; clear them
                // together.
                passes.push_back(pass);
                passUptimes.push_back(runtime.uptime());
            });
        run->start();
        return run;
    }

    std::filesystem::path reportFile() const { return folder() / RestartRestoreRun::kReportFileName; }
    std::optional<RestartRestoreReportFile> reportOnDisk() const {
        if (!std::filesystem::exists(reportFile())) return std::nullopt;
        return restart_restore_report_file::decode(bytesOf(readFile(reportFile())));
    }
    std::vector<std::string> rowOutcomes() const {
        std::vector<std::string> outcomes;
        const auto file = reportOnDisk();
        // A marker instead of an empty list: a report on no slots has no rows, and must be told
        // apart from a report that was not written.
        if (!file) return {"no report"};
        for (const auto& row : file->rows) outcomes.push_back(row.outcome);
        return outcomes;
    }

    std::shared_ptr<RestartRestoreJournal> journal = openJournal();
    std::shared_ptr<RestartRestoreRun> run;
    std::vector<RestartRestorePass> passes;
    std::vector<double> passUptimes;
    std::set<std::string> initialized;
    // Shifts the wall clock alone, not runtime.uptime(); a negative value sets it back.
    double wallOffset = 0;
};

TEST_F(RestartRestoreRunTest, PassesComeEveryHalfSecondForTenSecondsThenAtThePassInterval) {
    startRun(pendingWith({slotOf(kEditor, kDesktopA)}), [] { return censusOf({}); });
    // The bound is needed because the editor never shows up: the run stays open and would go on
    // making passes after 20 s.
    runtime.runUntilIdle(20);
    std::vector<double> expected;
    // Half steps 0 to 20 give 21 passes, from 0 to 10.0; the next one is due a full interval
    // later, at 12.
    for (int half = 0; half <= 20; ++half) expected.push_back(half * 0.5);
    for (double at : {12.0, 14.0, 16.0, 18.0, 20.0}) expected.push_back(at);
    EXPECT_EQ(passUptimes, expected);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back().heldBundles, std::set<std::string>{kEditor}) << "an application that has not shown up is held";
    EXPECT_FALSE(run->publishedReport().isClosed);
}

TEST_F(RestartRestoreRunTest, EverySlotInPlaceOnTheFirstPassClosesTheRunAtOnceWithAReportThatReadsBack) {
    // The start lies 4 s back, so even a run closed by its first pass reports 4 seconds to
    // resolve. The viewer's window is 1 pt off in x, which still counts as in place.
    const auto pending = pendingWith({slotOf(kEditor, kDesktopA), slotOf("com.example.viewer", kDesktopB, Rect(5, 5, 300, 200))}, 4);
    startRun(pending, [] { return censusOf({windowOf(21, kEditor, kDesktopA), windowOf(22, "com.example.viewer", kDesktopB, Rect(6, 5, 300, 200))}); });
    ASSERT_EQ(passes.size(), 1u) << "the first pass runs inside start()";
    EXPECT_TRUE(passes[0].isClosed);
    EXPECT_TRUE(passes[0].heldBundles.empty());
    ASSERT_EQ(passes[0].matches.size(), 2u);
    EXPECT_EQ(passes[0].matches[1], (RestartRestorePass::Match{pending.content.windows[1], 22, 321, false, kDesktopB}));
    // A closed run must leave no further pass scheduled, so letting the runtime go on adds none.
    runtime.runUntilIdle();
    EXPECT_EQ(passes.size(), 1u);

    const RestartRestoreReport expected{.trigger = RestartRestoreTrigger::sealed,
                                        .slots = 2,
                                        .matchesByTier = {{RestartRestoreMatchTier::inPlace, 2}},
                                        .passes = 1,
                                        .secondsToResolve = 4,
                                        .isClosed = true};
    EXPECT_EQ(run->publishedReport(), expected);
    const auto file = reportOnDisk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->startedAt, pending.startedAt);
    EXPECT_EQ(file->report, expected);
    EXPECT_EQ(file->rows[0], (RestartRestoreReportRow{kEditor, 1, "matched", RestartRestoreMatchTier::inPlace, 1}));
    EXPECT_EQ(file->rows[1], (RestartRestoreReportRow{"com.example.viewer", 2, "matched", RestartRestoreMatchTier::inPlace, 2}));
    const auto text = readFile(reportFile());
    // nlohmann::json holds object keys in sorted order, so parsing and dumping with an indent of 2
    // gives back the same text only if the file was written that way.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump(2)) << "pretty-printed, keys sorted";

    const auto traces = systemLog.traceLines();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("restart-restore.started"), std::string::npos) << traces[0];
    EXPECT_NE(traces[0].find("slots=2"), std::string::npos) << traces[0];
    EXPECT_NE(traces[1].find("restart-restore.closed"), std::string::npos) << traces[1];
    EXPECT_NE(traces[1].find("matched=2"), std::string::npos) << traces[1];
}

TEST_F(RestartRestoreRunTest, AMatchThatNeedsAMoveKeepsTheRunOpenUntilTheWindowIsOnItsDesktop) {
    startRun(pendingWith({slotOf(kEditor, kDesktopA)}), [this] {
        // Stands in for the move itself: from uptime 3 on, the census simply shows the window on
        // kDesktopA.
        auto census = censusOf({windowOf(21, kEditor, runtime.uptime() < 3 ? kDesktopB : kDesktopA)});
        // Already running for 60 s, so the editor's age cannot be what keeps it from settling.
        census.runTimes[kEditor] = 60;
        return census;
    });
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_FALSE(passes[0].isClosed);
    // The last member is the Desktop the window is on now, kDesktopB, while the slot wants
    // kDesktopA; hence the true before it.
    EXPECT_EQ(passes[0].matches, (std::vector<RestartRestorePass::Match>{{slotOf(kEditor, kDesktopA), 21, 321, true, kDesktopB}}));
    EXPECT_EQ(run->publishedReport().wouldMove, 1);
    runtime.runUntilIdle();
    // 3.0 falls on a half-second pass, so the run closes with the first census that shows the
    // window in place.
    EXPECT_EQ(passUptimes.back(), 3.0);
    EXPECT_TRUE(passes.back().isClosed);
    EXPECT_EQ(run->publishedReport().secondsToResolve, 3.0);
    EXPECT_EQ(run->publishedReport().wouldMove, 0);
}

TEST_F(RestartRestoreRunTest, ARunThatCannotResolveClosesAtItsTimeLimitAndFoldsWhatWasStillOpen) {
    struct Case {
        const char* name;
        std::vector<RestartRestoreSlot> slots;
        bool hasCensus;
        double startedSecondsAgo;
        double setBackAfterStart;
        double closesAt;
        std::vector<std::string> rows;
        std::int64_t unmatched;
        std::int64_t missingDesktops;
    };
    // The limit is 180 s from the recorded start. A fresh run reaches it exactly, with passes
    // every 2 s after 10. An empty slot list does not count as resolved and also stays open until
    // then. Without a census the slot ends as unknown, which adds to neither unmatched nor
    // missingDesktops.
    const Case cases[] = {
        {"two waiting and one on an absent display",
         {slotOf(kEditor, kDesktopA), slotOf(kEditor, kDesktopB), slotOf("com.example.viewer", kUnpluggedDesktop)},
         true, 0, 0, 180, {"unmatched", "unmatched", "displayAbsent"}, 2, 1},
        {"no slots", {}, true, 0, 0, 180, {}, 0, 0},
        {"no census ever", {slotOf(kEditor, kDesktopA)}, false, 0, 0, 180, {"unknown"}, 0, 0},
        // The pass after the first always comes 0.5 s later; then every 2 s: 0, 0.5, 2.5 ... 80.5.
        {"resumed 100 s after its first start", {slotOf(kEditor, kDesktopA)}, true, 100, 0, 80.5, {"unmatched"}, 1, 0},
        {"the wall clock set back an hour", {slotOf(kEditor, kDesktopA)}, true, 0, 3600, 180, {"unmatched"}, 1, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        passes.clear();
        passUptimes.clear();
        wallOffset = 0;
        std::filesystem::remove(reportFile());
        // The runtime is shared by the rows and its uptime carries on, so closing times are
        // measured from here.
        const double startUptime = runtime.uptime();
        // Captured by value because the run is a fixture member and outlives the table row.
        const bool hasCensus = row.hasCensus;
        startRun(pendingWith(row.slots, row.startedSecondsAgo),
                 [hasCensus]() -> std::optional<RestartRestoreRun::Census> { return hasCensus ? std::optional(censusOf({})) : std::nullopt; });
        // Set after startRun, so the first pass still sees the unshifted clock. Elapsed time taken
        // from the wall clock alone would keep the run open an hour longer; the row expects 180
        // all the same.
        wallOffset = -row.setBackAfterStart;
        runtime.runUntilIdle();
        EXPECT_EQ(passUptimes.back() - startUptime, row.closesAt);
        EXPECT_TRUE(passes.back().isClosed);
        EXPECT_TRUE(passes.back().heldBundles.empty());
        EXPECT_EQ(rowOutcomes(), row.rows);
        const auto report = reportOnDisk()->report;
        EXPECT_EQ(report.waitingForApp, 0);
        // Closing folds the counts: waiting slots go to unmatched and absent displays to
        // missingDesktops. The rows keep displayAbsent as their outcome, but waiting ones read
        // unmatched.
        EXPECT_EQ(report.displayAbsent, 0);
        EXPECT_EQ(report.unmatched, row.unmatched);
        EXPECT_EQ(report.missingDesktops, row.missingDesktops);
        EXPECT_EQ(report.secondsToResolve, std::nullopt);
        EXPECT_EQ(report.passes, static_cast<std::int64_t>(passes.size()));
    }
}

TEST_F(RestartRestoreRunTest, TheCloseKeepsCarryingOnlyMatchedSlotsOfDesktopsNotYetInitialised) {
    const auto onA = slotOf(kEditor, kDesktopA);
    const auto onB = slotOf("com.example.viewer", kDesktopB);
    // Has no window in the census, so it holds the run open until the time limit. It is then not
    // carried, although its Desktop is as uninitialised as that of onB.
    const auto neverSeen = slotOf("com.example.gone", kDesktopB);
    initialized = {kDesktopA};
    writeFile(journal->pendingURL(), std::string("{}"));
    startRun(pendingWith({onA, onB, neverSeen}), [] { return censusOf({windowOf(21, kEditor, kDesktopA), windowOf(22, "com.example.viewer", kDesktopB)}); });
    runtime.runUntilIdle();
    ASSERT_TRUE(run->publishedReport().isClosed);
    // onA was matched too but drops out because kDesktopA is initialised, which leaves onB alone.
    // The pending file written above is gone after the close.
    EXPECT_EQ(journal->merged({}, {}).windows, std::vector{onB});
    EXPECT_FALSE(std::filesystem::exists(journal->pendingURL()));
}

TEST_F(RestartRestoreRunTest, AReportThatCannotBeWrittenIsLoggedAndTheRunClosesAllTheSame) {
    // The window is in place on the first pass, so the run has closed and tried to write its
    // report before startRun returns; the runtime need not advance.
    startRun(pendingWith({slotOf(kEditor, kDesktopA)}), [] { return censusOf({windowOf(21, kEditor, kDesktopA)}); },
             scratch / "no such folder" / RestartRestoreRun::kReportFileName);
    EXPECT_TRUE(run->publishedReport().isClosed);
    const auto messages = layoutMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[restart-restore] Could not save the run report: ")) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(scratch / "no such folder")) << "the report's folder is not created";
}

}  // namespace
}  // namespace corvane::testing::restore_run
