/*
 * Checks that one trace call feeds three places: the system log, an in-memory buffer of recent
 * lines and the session health monitor. The system log gets a fuller line than the buffer, whose
 * free text is redacted because the buffer goes into the diagnostic snapshot. The tests use
 * controlled clocks, so uptimes can be compared exactly across the three. Number formatting, the
 * size limit of the buffer and the shape of the snapshot are covered as well.
 */
#include "CorvaneCore/shell/AppLog.hpp"

#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

class AppLogTest : public ::testing::Test {
protected:
    // 100.25 has an exact binary form, so it prints as 100.250000 and can be compared with == in
    // the snapshot test.
    TestClock clock{100.25};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    // Declared last because it is built from the three members above; they are created before it
    // and destroyed after it.
    AppLog log{clock, systemLog, sessionHealth};
};

TEST_F(AppLogTest, TraceLogsThePlainLineAndBuffersTheRedactedOne) {
    // Details are given out of order and come out sorted by key. "timed out" holds a space, so the
    // log line puts it in quotes.
    log.trace("focus.correction", "7", {{"failureReason", "timed out"}, {"windowTitle", "Inbox"}, {"errorCount", "2"}});

    auto entries = systemLog.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subsystem, "com.halvorne.corvane");
    EXPECT_EQ(entries[0].category, "desktop");
    EXPECT_EQ(entries[0].level, LogLevel::debug);
    // The entry is marked private because its message still carries the text of failureReason. The
    // window title is redacted even here.
    EXPECT_TRUE(entries[0].isPrivate);
    EXPECT_EQ(entries[0].message,
              "uptime=100.250000 trace event=focus.correction transaction=7 errorCount=2 failureReason=\"timed out\" windowTitle=redacted");
    // The buffered line keeps the numeric errorCount but redacts failureReason, which the system
    // log line showed.
    EXPECT_EQ(log.recentTransitions(),
              std::vector<std::string>{"uptime=100.250000 trace event=focus.correction transaction=7 errorCount=2 failureReason=redacted windowTitle=redacted"});
}

// A log that keeps no debug entries, as the production one by default.
class DebugDroppingSystemLog final : public SystemLog {
public:
    // Counts calls regardless of level, so a trace that ignored writes() would show up as a
    // nonzero count.
    void write(const LogEntry&) override { ++written; }
    bool writes(LogLevel level) const override { return level != LogLevel::debug; }
    int written = 0;
};

// The early exit for an unwanted debug level may skip only the system log. If it skipped the whole
// trace, diagnostics would be empty whenever debug logging is off.
TEST(AppLogWithoutDebugEntries, TracesStillReachTheBufferAndTheMonitor) {
    TestClock clock{100.25};
    DebugDroppingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};

    log.trace("focus.correction", "7", {{"failureReason", "timed out"}, {"windowTitle", "Inbox"}, {"errorCount", "2"}});

    EXPECT_EQ(systemLog.written, 0);
    EXPECT_EQ(log.recentTransitions(),
              std::vector<std::string>{"uptime=100.250000 trace event=focus.correction transaction=7 errorCount=2 failureReason=redacted windowTitle=redacted"});
    EXPECT_EQ(sessionHealth.state().events, 1u);
}

TEST_F(AppLogTest, TraceWritesToTheCategoryItIsGiven) {
    // Holds the addresses of the log's own category handles. When trace is given no handle it uses
    // the desktop category, as the first test shows.
    const std::pair<const Logger*, const char*> categories[] = {
        {&log.app(), "app"}, {&log.autoTile(), "autotile"}, {&log.desktop(), "desktop"},
        {&log.hotkey(), "hotkey"}, {&log.layout(), "layout"}, {&log.menu(), "menu"},
    };
    for (const auto& [handle, name] : categories) {
        systemLog.clear();
        log.trace("a.b", {}, {}, *handle);
        auto entries = systemLog.entries();
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].category, name);
    }
}

// Zero is a real transaction id and must be written, while nullopt leaves the field out. The
// largest 64-bit value shows that ids don't pass through a signed or floating-point type on the
// way.
TEST_F(AppLogTest, NumericTransactionIdsAreWrittenInDecimal) {
    log.trace("a.b", std::uint64_t{0});
    log.trace("a.b", 0);
    log.trace("a.b", std::numeric_limits<std::uint64_t>::max());
    log.trace("a.b", std::nullopt);
    EXPECT_EQ(systemLog.traceLines(), (std::vector<std::string>{
                                          "uptime=100.250000 trace event=a.b transaction=0",
                                          "uptime=100.250000 trace event=a.b transaction=0",
                                          "uptime=100.250000 trace event=a.b transaction=18446744073709551615",
                                          "uptime=100.250000 trace event=a.b",
                                      }));
}

// Whole numbers keep a ".0", and 1e16 is written out in full where common shortest formatting
// would switch to an exponent.
TEST(AppLogNumbers, DecimalsAreTheShortestRoundTripTextWithoutAnExponent) {
    const std::pair<double, const char*> cases[] = {
        {15, "15.0"}, {2.5, "2.5"}, {0.1, "0.1"}, {40, "40.0"}, {1e16, "10000000000000000.0"}, {1700000000.0, "1700000000.0"},
        {0.0001, "0.0001"}, {1700000000.25, "1700000000.25"}, {-3, "-3.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(AppLog::shortestDecimalText(value), text) << value;
}

// A duration detail in whole milliseconds, as the start-up bootstrap traces it.
TEST(AppLogNumbers, WholeMillisecondsAreTruncatedTowardZero) {
    // 2.3456 s is 2345.6 ms and gives "2345"; 0.0009 s is 0.9 ms and gives "0". Rounding would
    // give 2346 and 1.
    const std::pair<double, const char*> cases[] = {{2.3456, "2345"}, {0.0009, "0"}, {0, "0"}, {1.9999, "1999"}, {86400, "86400000"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AppLog::wholeMillisecondsText(seconds), text) << seconds;
}

// Each reading moves time on, so a second reading within one event shows.
class SteppingClock final : public Clock {
public:
    // The first reading is 11, the next 12. The counter is mutable because uptime() is const in
    // the interface.
    double uptime() const override { return next_ += 1; }
    double wallClockSeconds() const override { return 0; }

private:
    mutable double next_ = 10;
};

// trace has to read the clock once and pass that value on. If the log, the buffer or the monitor
// took its own reading, it would show 12 or more instead of 11.
TEST(AppLogClock, OneEventCarriesOneUptimeInTheLogTheBufferAndTheMonitor) {
    SteppingClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log(clock, systemLog, sessionHealth);

    log.trace("workspace.window-closure.retirement-capture", {}, {{"elapsedMs", "3"}});

    EXPECT_EQ(systemLog.entries().at(0).uptime, 11);
    EXPECT_TRUE(systemLog.entries().at(0).message.starts_with("uptime=11.000000 "));
    EXPECT_TRUE(log.recentTransitions().at(0).starts_with("uptime=11.000000 "));
    EXPECT_EQ(log.recentTraces().entries().at(0).health.uptime, 11);
    EXPECT_EQ(sessionHealth.state().recent.at(0).uptime, 11);
}

// 1001 lines go into a buffer of 1000, so n=1 is dropped and index i holds n = i + 2: index 0 is
// n=2, index 999 is n=1001.
TEST_F(AppLogTest, TheBufferKeepsTheNewestThousandLinesOldestFirst) {
    for (int i = 1; i <= 1001; ++i) log.trace("a.b", {}, {{"n", std::to_string(i)}});
    auto lines = log.recentTransitions();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_TRUE(lines.front().ends_with(" n=2"));
    EXPECT_TRUE(lines.back().ends_with(" n=1001"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].ends_with(" n=" + std::to_string(i + 2))) << i;
    }
}

TEST_F(AppLogTest, DiagnosticSnapshotHoldsTheBufferedLinesTheSummaryAndTheSessionCounters) {
    // The event and its latency of 1600 ms are what the monitor classes as closure-verification
    // and records as an incident. The free-text reason is redacted in the buffered line.
    log.trace("workspace.window-closure.provisional-focus-verified", {}, {{"closeToVerificationLatencyMs", "1600"}, {"reason", "late"}});
    // Sets the two events one second apart, so that oldest and newest uptime differ.
    clock.advance(1);
    log.trace("unclassified.event");

    auto snapshot = log.diagnosticTraceSnapshot();
    EXPECT_EQ(snapshot.lines, log.recentTransitions());
    EXPECT_EQ(snapshot.lines.at(0),
              "uptime=100.250000 trace event=workspace.window-closure.provisional-focus-verified closeToVerificationLatencyMs=1600 reason=redacted");
    EXPECT_EQ(snapshot.health["scope"], "retained-trace-events");
    EXPECT_EQ(snapshot.health["retainedEventCount"], 2);
    EXPECT_EQ(snapshot.health["oldestUptime"], 100.25);
    EXPECT_EQ(snapshot.health["newestUptime"], 101.25);
    EXPECT_EQ(snapshot.health["closureVerificationMilliseconds"]["maximum"], 1600.0);

    const auto& session = snapshot.health["session"];
    EXPECT_EQ(session["scope"], "process-session-events");
    // Both events are observed, but only the first falls into a counted class, so counts holds a
    // single entry.
    EXPECT_EQ(session["observedEventCount"], 2);
    EXPECT_EQ(session["counts"], (nlohmann::json{{"closure-verification", 1}}));
    EXPECT_EQ(session["maximumMilliseconds"], (nlohmann::json{{"closure-verification", 1600.0}}));
    EXPECT_EQ(session["suppressedIncidentCount"], 0);
    ASSERT_EQ(session["incidents"].size(), 1u);
    EXPECT_EQ(session["incidents"][0]["trigger"], "closure-verification");
    // The monitor's state has a recent list that the exported session leaves out. contains() is
    // needed here, since operator[] on a const json object requires the key to exist.
    EXPECT_FALSE(session.contains("recent"));
    EXPECT_FALSE(session.contains("failures"));
}

TEST_F(AppLogTest, DiagnosticSnapshotOfANewLogIsEmptyButComplete) {
    auto snapshot = log.diagnosticTraceSnapshot();
    EXPECT_TRUE(snapshot.lines.empty());
    EXPECT_EQ(snapshot.health["retainedEventCount"], 0);
    EXPECT_EQ(snapshot.health["session"]["observedEventCount"], 0);
    // An explicit empty array, not null or a missing key, so a reader of the export can always
    // iterate over it.
    EXPECT_EQ(snapshot.health["session"]["incidents"], nlohmann::json::array());
}

}  // namespace
}  // namespace corvane
