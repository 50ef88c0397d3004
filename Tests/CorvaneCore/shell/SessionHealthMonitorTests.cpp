/*
 * Feeds SessionHealthMonitor named events with details and an uptime, then inspects the state it
 * builds up. A recorded event is counted, and if its name is classified it also becomes an
 * observation with a kind, an optional duration and a failure count. Long durations, failed focus
 * waits and bursts of failures raise incidents, which copy the recent observations and are held
 * back if they follow the last one too closely. Time comes solely from the uptime argument, so the
 * tests need no clock, but the order of the calls matters.
 */
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using Observation = SessionHealthMonitor::Observation;

// Event names used in several places below. The monitor files them under shorter kinds, in this
// order: closure-verification, retirement-capture and retirement-queue-wait.
constexpr const char* kProvisionalFocusVerified = "workspace.window-closure.provisional-focus-verified";
constexpr const char* kRetirementCapture = "workspace.window-closure.retirement-capture";
constexpr const char* kRetirementCommitAdmitted = "workspace.window-closure.retirement-commit-admitted";

// One event recorded in a new monitor, and whether it alone raises an incident.
struct ThresholdCase {
    const char* name;
    const char* event;
    TraceDetails details;
    bool raisesIncident;
};

TEST(SessionHealthMonitor, SlowWorkAndFailedFocusWaitsRaiseIncidentsAtTheirThresholds) {
    // The limits are inclusive: 1499.9 stays quiet and 1500 raises an incident. Each kind reads
    // its duration from its own key, so 900 under queueWaitMs means nothing to a retirement
    // capture, which looks at elapsedMs.
    const ThresholdCase cases[] = {
        {"closure verification just under 1500 ms", kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "1499.9"}}, false},
        {"closure verification of exactly 1500 ms", kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "1500"}}, true},
        {"already-current closure verification", "workspace.window-closure.provisional-focus-already-current", {{"closeToVerificationLatencyMs", "1500"}}, true},
        {"launch focus verification", "workspace.window-closure.provisional-launch-focus-verified", {{"closeToVerificationLatencyMs", "1500"}}, true},
        {"closure verification of 1000 ms is not slow work", kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "1000"}}, false},
        {"retirement capture just under 500 ms", kRetirementCapture, {{"elapsedMs", "499.9"}}, false},
        {"retirement capture of exactly 500 ms", kRetirementCapture, {{"elapsedMs", "500"}}, true},
        {"retirement queue wait of 500 ms", kRetirementCommitAdmitted, {{"queueWaitMs", "500"}}, true},
        {"a failed focus wait at once", "focus.wait.failed-or-timed-out", {}, true},
        {"a single candidate failure", "autotile.candidate.failed", {}, false},
        {"a duration under another key", kRetirementCapture, {{"queueWaitMs", "900"}}, false},
    };
    for (const auto& c : cases) {
        // A new monitor for each case: the events share uptime 50, so in a common one the first
        // incident would suppress those that follow.
        SessionHealthMonitor monitor;
        monitor.record(c.event, c.details, 50);
        auto incidents = monitor.state().incidents;
        EXPECT_EQ(incidents.size(), c.raisesIncident ? 1u : 0u) << c.name;
    }
}

struct FailureBurstCase {
    const char* name;
    // Event name and uptime, in the order they are recorded; the last one is expected to trigger
    // the incident.
    std::vector<std::pair<const char*, double>> failures;
    bool raisesIncident;
};

TEST(SessionHealthMonitor, ThreeFailuresWithinTenSecondsRaiseAnIncident) {
    const FailureBurstCase cases[] = {
        {"three inside the window", {{"autotile.candidate.failed", 100}, {"autotile.candidate.failed", 104}, {"autotile.candidate.failed", 109.9}}, true},
        {"the first has left the window", {{"autotile.candidate.failed", 100}, {"autotile.candidate.failed", 104}, {"autotile.candidate.failed", 110.5}}, false},
        {"exactly ten seconds still counts", {{"autotile.candidate.failed", 100}, {"autotile.candidate.failed", 105}, {"autotile.candidate.failed", 110}}, true},
        {"failures of different kinds add up",
         {{"autotile.candidate.failed", 100}, {"automatic-frame-rejection.recorded", 101}, {"autotile.candidate.failed", 102}}, true},
        {"two failures are not a burst", {{"autotile.candidate.failed", 100}, {"automatic-frame-rejection.recorded", 101}}, false},
    };
    for (const auto& c : cases) {
        SessionHealthMonitor monitor;
        for (const auto& [event, uptime] : c.failures) monitor.record(event, {}, uptime);
        auto incidents = monitor.state().incidents;
        ASSERT_EQ(incidents.size(), c.raisesIncident ? 1u : 0u) << c.name;
        if (c.raisesIncident) {
            // The incident is dated by the failure that completed the burst, not by the one that
            // began it.
            EXPECT_EQ(incidents[0].uptime, c.failures.back().second) << c.name;
        }
    }
}

// When 100 is recorded, the failure at 200 lies ahead of it and is dropped. Had it been kept, the
// call at 101 would have made three failures and raised an incident.
TEST(SessionHealthMonitor, AFailureTimeFromTheFutureIsForgotten) {
    SessionHealthMonitor monitor;
    monitor.record("autotile.candidate.failed", {}, 200);
    monitor.record("autotile.candidate.failed", {}, 100);
    monitor.record("autotile.candidate.failed", {}, 101);
    EXPECT_EQ(monitor.state().failures, (std::vector<double>{100, 101}));
    EXPECT_TRUE(monitor.state().incidents.empty());
}

// The event at 104.9 comes 4.9 s after the incident at 100 and is suppressed. The one at 105 is
// exactly 5 s after it and is raised, which also shows that the gap runs from the last raised
// incident, not from the suppressed one.
TEST(SessionHealthMonitor, IncidentsWithinFiveSecondsOfTheLastAreSuppressed) {
    SessionHealthMonitor monitor;
    for (double uptime : {100.0, 104.9, 105.0}) monitor.record("focus.wait.failed-or-timed-out", {}, uptime);

    auto state = monitor.state();
    ASSERT_EQ(state.incidents.size(), 2u);
    EXPECT_EQ(state.incidents[0].uptime, 100);
    EXPECT_EQ(state.incidents[1].uptime, 105);
    EXPECT_EQ(state.suppressed, 1u);
    EXPECT_EQ(state.lastIncidentUptime, 105);
}

TEST(SessionHealthMonitor, EventsAtNegativeOrNonFiniteUptimesChangeNothing) {
    SessionHealthMonitor monitor;
    // Both a classified and an unclassified event are tried, since they take different routes and
    // neither may add even to the event total.
    for (double uptime : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        monitor.record("focus.wait.failed-or-timed-out", {}, uptime);
        monitor.record("unclassified.event", {}, uptime);
    }
    auto state = monitor.state();
    EXPECT_EQ(state.events, 0u);
    EXPECT_TRUE(state.counts.empty());
    EXPECT_TRUE(state.recent.empty());
    EXPECT_TRUE(state.incidents.empty());
}

// The unclassified event adds to the total but leaves no count or observation, and its elapsedMs
// of 9000 raises nothing. The second event is classified, so it appears in counts and recent.
TEST(SessionHealthMonitor, UnclassifiedEventsOnlyCountAsEvents) {
    SessionHealthMonitor monitor;
    monitor.record("hotkey.received", {{"elapsedMs", "9000"}}, 1);
    monitor.record("workspace.window-lifecycle.completed", {}, 2);
    auto state = monitor.state();
    EXPECT_EQ(state.events, 2u);
    EXPECT_EQ(state.counts, (std::map<std::string, std::uint64_t>{{"workspace.window-lifecycle.completed", 1}}));
    ASSERT_EQ(state.recent.size(), 1u);
}

// Only cannotComplete counts as a failure here, so the first correction has one and its uptime
// joins the failure window. The second has none, yet still counts as an observation of its kind.
TEST(SessionHealthMonitor, CorrectionResponsesCountAsFailuresUnlessSuccessOrUnchanged) {
    SessionHealthMonitor failing;
    failing.record("focus.correction", {{"focusResult", "success"}, {"raiseResult", "cannotComplete"}}, 10);
    EXPECT_EQ(failing.state().recent.at(0).failureCount, 1);
    EXPECT_EQ(failing.state().failures, std::vector<double>{10});

    SessionHealthMonitor unchanged;
    unchanged.record("focus.correction", {{"focusResult", "unchanged"}, {"raiseResult", "unchanged"}}, 10);
    EXPECT_EQ(unchanged.state().recent.at(0).failureCount, 0);
    EXPECT_TRUE(unchanged.state().failures.empty());
    EXPECT_EQ(unchanged.state().counts.at("focus.correction"), 1u);
}

// The observation is kept without a duration, not with a duration of 0, so no maximum is made up
// for the kind.
TEST(SessionHealthMonitor, AMissingOrUnreadableDurationCountsTheKindWithoutAMaximum) {
    SessionHealthMonitor monitor;
    monitor.record(kProvisionalFocusVerified, {}, 1);
    monitor.record(kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "fast"}}, 2);
    auto state = monitor.state();
    EXPECT_EQ(state.counts.at("closure-verification"), 2u);
    EXPECT_TRUE(state.maxima.empty());
    EXPECT_FALSE(state.recent.at(0).durationMilliseconds.has_value());

    monitor.record(kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "700"}}, 3);
    monitor.record(kProvisionalFocusVerified, {{"closeToVerificationLatencyMs", "300"}}, 4);
    // The later 300 must not lower the maximum that 700 set.
    EXPECT_EQ(monitor.state().maxima.at("closure-verification"), 700);
}

// The captures have uptimes 0 to 29 and the trigger 31. With room for 24 observations, the trigger
// and the newest 23 captures remain, so the oldest one left has uptime 7.
TEST(SessionHealthMonitor, AnIncidentCarriesTheRecentObservationsWithItsTriggerLast) {
    SessionHealthMonitor monitor;
    for (int i = 0; i < 30; ++i) monitor.record(kRetirementCapture, {{"elapsedMs", "10"}}, i);
    monitor.record(kRetirementCommitAdmitted, {{"queueWaitMs", "800"}}, 31);

    auto state = monitor.state();
    ASSERT_EQ(state.recent.size(), 24u);
    ASSERT_EQ(state.incidents.size(), 1u);
    const auto& incident = state.incidents[0];
    EXPECT_EQ(incident.trigger, "retirement-queue-wait");
    // The trigger is stored before the incident copies the list, which is why the two are equal
    // and the trigger comes last.
    EXPECT_EQ(incident.observations, state.recent);
    EXPECT_EQ(incident.observations.front().uptime, 7);
    EXPECT_EQ(incident.observations.back(), (Observation{31, "retirement-queue-wait", 800, 0}));
}

TEST(SessionHealthMonitor, OnlyTheNewestEightIncidentsAreKept) {
    SessionHealthMonitor monitor;
    // Steps of 5 s are just wide enough to escape suppression, so ten incidents are raised, from
    // 100 to 145. The two oldest, at 100 and 105, are dropped.
    for (int i = 0; i < 10; ++i) monitor.record("focus.wait.failed-or-timed-out", {}, 100 + 5 * i);
    auto incidents = monitor.state().incidents;
    ASSERT_EQ(incidents.size(), 8u);
    EXPECT_EQ(incidents.front().uptime, 110);
    EXPECT_EQ(incidents.back().uptime, 145);
}

// The capture of 600 ms at uptime 100 raises the incident. The failed wait at 101 comes 1 s later,
// so it is counted as an event but its incident is suppressed.
TEST(SessionHealthMonitor, SnapshotJsonUsesTheFieldNamesAndDecodesBack) {
    SessionHealthMonitor monitor;
    monitor.record("focus.correction", {{"focusResult", "success"}}, 99);
    monitor.record(kRetirementCapture, {{"elapsedMs", "600"}}, 100);
    monitor.record("focus.wait.failed-or-timed-out", {}, 101);

    auto snapshot = monitor.snapshot("process-session-events");
    // Copy initialization makes nlohmann::json use the snapshot's own conversion.
    const nlohmann::json json = snapshot;
    EXPECT_EQ(json.at("scope"), "process-session-events");
    EXPECT_EQ(json.at("observedEventCount"), 3);
    EXPECT_EQ(json.at("counts"), (nlohmann::json{{"focus.correction", 1}, {"focus.wait.failed-or-timed-out", 1}, {"retirement-capture", 1}}));
    EXPECT_EQ(json.at("maximumMilliseconds"), (nlohmann::json{{"retirement-capture", 600.0}}));
    EXPECT_EQ(json.at("suppressedIncidentCount"), 1);
    ASSERT_EQ(json.at("incidents").size(), 1u);
    EXPECT_EQ(json.at("incidents").at(0).at("trigger"), "retirement-capture");
    // The list was copied when the incident was raised, so the failed wait at 101 is absent. The
    // correction has no duration, and its key is left out instead of written as null.
    EXPECT_EQ(json.at("incidents").at(0).at("observations"),
              (nlohmann::json{{{"uptime", 99.0}, {"kind", "focus.correction"}, {"failureCount", 0}},
                              {{"uptime", 100.0}, {"kind", "retirement-capture"}, {"durationMilliseconds", 600.0}, {"failureCount", 0}}}));

    // Decoding must turn the missing duration key back into an empty optional, or the two
    // snapshots would differ.
    EXPECT_EQ(json.get<SessionHealthMonitor::Snapshot>(), snapshot);
}

}  // namespace
}  // namespace corvane
