/*
 * Drives TraceDump in simulated time, with real files in a scratch folder. After startListening,
 * notifications posted to the simulated centers add trace lines, write a dump at once or schedule
 * one, and advancing the runtime lets scheduled dumps come due. A dump holds the lines present
 * when it is written, not when it was scheduled. Other tests call write directly to check names,
 * headers, cleaned labels, pruning and failures.
 */
#include "CorvaneCore/shell/TraceDump.hpp"

#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace corvane {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

// 2026-01-01T00:00:00Z.
constexpr double kNewYear2026 = 1'767'225'600;

// Sorts because a folder is listed in no fixed order. With the error_code overload a missing
// folder gives an empty list instead of an exception.
std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Local time is two hours ahead of UTC for the length of a test, so file
// names show that they use local time and headers that they use UTC.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was not set at all; the destructor then removes the variable rather than
    // setting it to an empty string.
    std::optional<std::string> previous_;
};

// The order of members matters: the zone is set before the rest is built and restored last, and
// traceDump is built from the runtime, log and centers above it.
class TraceDumpTest : public ::testing::Test {
protected:
    // Static, as it supplies the initializer of runtime. The wall clock reads epoch plus uptime,
    // so a test begins at 00:01:40 UTC, which is 02:01:40 local time.
    static DeterministicRuntime::Options options() {
        auto options = deterministicTestOptions();
        options.initialUptime = 100;
        options.wallClockEpoch = kNewYear2026;
        return options;
    }

    std::filesystem::path dumpFolder() const { return applicationSupport.path() / "Corvane" / "trace-dumps"; }
    std::vector<std::string> dumps() const { return fileNames(dumpFolder()); }

    // POSIX zone strings count westward, so -2 means two hours ahead of UTC.
    LocalTimeZone timeZone{"XST-2"};
    ScratchFolder applicationSupport;
    DeterministicRuntime runtime{options()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<TraceDump> traceDump = TraceDump::make(runtime, log, centers.darwin, centers.distributed, applicationSupport.path());
};

TEST_F(TraceDumpTest, ADumpIsNamedByLocalTimeAndLabelAndStartsWithItsHeader) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string contents;
    };
    // The header is followed by the joined lines and a line feed, so an empty list still leaves
    // one blank line.
    const Case cases[] = {
        {"two lines", {"uptime=1.000000 trace event=a.b", "uptime=2.000000 trace event=c.d"},
         "# label=manual wallclock=2026-01-01T00:01:40Z uptime=100.125 lines=2\n"
         "uptime=1.000000 trace event=a.b\nuptime=2.000000 trace event=c.d\n"},
        {"no lines", {}, "# label=manual wallclock=2026-01-01T00:01:40Z uptime=100.125 lines=0\n\n"},
    };
    for (const Case& entry : cases) {
        // Fractions of a second are dropped from the wall clock, not rounded: 100.75 s past
        // midnight gives 00:01:40. The uptime keeps three decimals.
        auto file = traceDump->write("manual", entry.lines, kNewYear2026 + 100.75, 100.125, dumpFolder());

        ASSERT_TRUE(file) << entry.name;
        EXPECT_EQ(file->filename(), "traces-20260101-020140-manual.log") << entry.name;
        EXPECT_EQ(readFile(*file), entry.contents) << entry.name;
    }
    // The same label in the same second names the same file: the later dump replaces the earlier.
    EXPECT_EQ(dumps(), std::vector<std::string>{"traces-20260101-020140-manual.log"});
}

TEST_F(TraceDumpTest, LabelsKeepLettersAndNumbersOfAnyScriptAndDashEverythingElse) {
    struct Case {
        const char* label;
        const char* cleaned;
    };
    // One dash replaces one character, without merging: the six dots and slashes of ../../etc
    // become six dashes, so the label adds no folder to the path. The e followed by a combining
    // accent shows that marks stay with their letters.
    const Case cases[] = {
        {"unlock-20s", "unlock-20s"},
        {"after wake/retry", "after-wake-retry"},
        {"../../etc", "------etc"},
        {"Größe Ärger", "Größe-Ärger"},
        {"日本語テスト٣", "日本語テスト٣"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9"},
        {"tab\tand.dot", "tab-and-dot"},
        {"", ""},
    };
    for (const Case& entry : cases) EXPECT_EQ(TraceDump::cleanedLabel(entry.label), entry.cleaned) << entry.label;

    auto file = traceDump->write("a b/c", {}, kNewYear2026, 1, dumpFolder());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "traces-20260101-020000-a-b-c.log");
    EXPECT_TRUE(readFile(*file).starts_with("# label=a-b-c wallclock="));
}

TEST_F(TraceDumpTest, TheNewestThirtyDumpsAreKeptAndOtherFilesAreLeftAlone) {
    std::filesystem::create_directories(dumpFolder());
    // Thirty dumps reach the limit. The new one makes 31, so the one from 1 December goes and 29
    // old ones remain beside it.
    for (int day = 1; day <= 30; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "traces-202512%02d-120000-manual.log", day);
        writeFile(dumpFolder() / name, std::string("old\n"));
    }
    writeFile(dumpFolder() / "notes.txt", std::string("keep\n"));
    // Has traces- in its name but not at the start, so it is neither counted nor pruned.
    writeFile(dumpFolder() / "a-traces-copy.log", std::string("keep\n"));

    ASSERT_TRUE(traceDump->write("manual", {}, kNewYear2026, 1, dumpFolder()));

    const auto names = dumps();
    auto has = [&](const std::string& name) { return std::ranges::find(names, name) != names.end(); };
    EXPECT_EQ(std::ranges::count_if(names, [](const std::string& name) { return name.starts_with("traces-"); }), 30);
    EXPECT_FALSE(has("traces-20251201-120000-manual.log"));
    EXPECT_TRUE(has("traces-20251202-120000-manual.log"));
    EXPECT_TRUE(has("traces-20260101-020000-manual.log"));
    EXPECT_TRUE(has("notes.txt"));
    EXPECT_TRUE(has("a-traces-copy.log"));
}

TEST_F(TraceDumpTest, AMissingFolderIsCreatedAndAnUnwritableOneIsLogged) {
    EXPECT_TRUE(traceDump->write("manual", {"x"}, kNewYear2026, 1, dumpFolder()));
    EXPECT_EQ(dumps().size(), 1u);

    const std::filesystem::path blocked = applicationSupport.path() / "blocked";
    writeFile(blocked, std::string("a file where the folder should be"));
    // A failure comes back as an empty result and one log line, not as an exception.
    EXPECT_FALSE(traceDump->write("manual", {"x"}, kNewYear2026, 1, blocked / "trace-dumps"));

    const auto messages = systemLog.messages("app");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Trace dump failed: ")) << messages[0];
}

TEST_F(TraceDumpTest, WhileOffNothingIsObservedAndNothingIsWritten) {
    // startListening has not been called, so this request is dropped and the posts below reach no
    // observer.
    traceDump->schedule(TraceDump::kWakeLabel, TraceDump::kWakeDelay);
    centers.distributed->post(std::string(distributed_notification::kScreenIsUnlocked));
    centers.darwin->post(std::string(darwin_notification::kDumpTraces));
    runtime.runUntilIdle(300);

    EXPECT_FALSE(traceDump->isSchedulingEnabled());
    EXPECT_EQ(centers.darwin->observerCount(), 0u);
    EXPECT_EQ(centers.distributed->observerCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dumpFolder()));
    EXPECT_TRUE(systemLog.traceLines().empty());
}

TEST_F(TraceDumpTest, TheDumpRequestFromAnotherProcessWritesAManualDumpAtOnce) {
    traceDump->startListening();
    log.trace("focus.settled");
    centers.darwin->post(std::string(darwin_notification::kDumpTraces));
    runtime.runUntilIdle(1);

    ASSERT_EQ(dumps(), std::vector<std::string>{"traces-20260101-020140-manual.log"});
    const std::string contents = readFile(dumpFolder() / dumps()[0]);
    // The count is 1 because the request itself adds no trace line.
    EXPECT_TRUE(contents.starts_with("# label=manual wallclock=2026-01-01T00:01:40Z uptime=100.000 lines=1\n")) << contents;
    EXPECT_NE(contents.find("event=focus.settled"), std::string::npos);
}

TEST_F(TraceDumpTest, AnUnlockDumpsTheLinesOfTwentySecondsLaterIncludingALockInBetween) {
    traceDump->startListening();
    centers.distributed->post(std::string(distributed_notification::kScreenIsUnlocked));
    runtime.advance(5);
    centers.distributed->post(std::string(distributed_notification::kScreenIsLocked));
    // Moves uptime from 105 to 121, past the dump due at 120, which is 00:02:00 UTC. It holds the
    // lock line from 105 as well as the unlock line from 100.
    runtime.advance(16);

    ASSERT_EQ(dumps(), std::vector<std::string>{"traces-20260101-020200-unlock-20s.log"});
    const std::string contents = readFile(dumpFolder() / dumps()[0]);
    EXPECT_TRUE(contents.starts_with("# label=unlock-20s wallclock=2026-01-01T00:02:00Z uptime=120.000 lines=2\n")) << contents;
    EXPECT_NE(contents.find("event=session.screen-unlocked\n"), std::string::npos) << contents;
    EXPECT_NE(contents.find("event=session.screen-locked\n"), std::string::npos) << contents;

    // Uptime reaches 281, past the second dump due 180 s after the unlock: 280 s is 00:04:40 UTC.
    // The lock cancelled neither dump and asked for none.
    runtime.advance(160);
    EXPECT_EQ(dumps(), (std::vector<std::string>{"traces-20260101-020200-unlock-20s.log", "traces-20260101-020440-unlock-180s.log"}));
}

TEST_F(TraceDumpTest, AtMostOneDumpPerLabelWaitsToBeWritten) {
    traceDump->startListening();
    traceDump->schedule(TraceDump::kWakeLabel, 20);
    runtime.advance(5);
    // Ignored, as a wake dump is already waiting: the file bears the time of 120 (100 + 20), not
    // 125. The other label waits on its own and comes due at 113, or 02:01:53 local time.
    traceDump->schedule(TraceDump::kWakeLabel, 20);
    traceDump->schedule(TraceDump::kExternalActivationLabel, 8);
    runtime.advance(40);

    EXPECT_EQ(dumps(), (std::vector<std::string>{"traces-20260101-020153-external-activation.log", "traces-20260101-020200-wake-20s.log"}));

    // Once written, the label can be scheduled again.
    traceDump->schedule(TraceDump::kWakeLabel, 20);
    // Scheduled at 145 and due at 165, so the new dump gets a name of its own.
    runtime.advance(21);
    EXPECT_EQ(dumps().size(), 3u);
}

TEST_F(TraceDumpTest, ListeningTwiceAddsNoSecondObservers) {
    traceDump->startListening();
    traceDump->startListening();

    // The Darwin observer is for dump requests; the two distributed ones are for lock and unlock.
    EXPECT_EQ(centers.darwin->observerCount(), 1u);
    EXPECT_EQ(centers.distributed->observerCount(), 2u);
}

}  // namespace
}  // namespace corvane
