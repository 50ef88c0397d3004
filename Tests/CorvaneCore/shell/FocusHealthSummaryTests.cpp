/*
 * Checks how trace events are boiled down to focus health figures. An event's name, its detail
 * texts and its uptime make one sample, and exportSummary condenses a list of samples into JSON
 * with counts, the uptime range and a distribution for each kind of duration. The percentile rule
 * is then pinned by itself on plain numbers. The last test covers a separate comparison, which
 * tells whether a launch went somewhere other than the natively selected place.
 */
#include "CorvaneCore/shell/FocusHealthSummary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace corvane {
namespace {

struct SampleCase {
    const char* name;
    const char* event;
    TraceDetails details;
    FocusHealthSample expected;
};

// Starts from a blank sample at uptime 5, the uptime the loop below gives the constructor, and
// lets the lambda set what the event should have changed.
FocusHealthSample sampleWith(auto change) {
    FocusHealthSample sample;
    sample.uptime = 5;
    change(sample);
    return sample;
}

TEST(FocusHealthSample, EachEventSetsItsOwnFieldFromItsOwnDetail) {
    // The numbers come as text: "+3" reads as 3 and "1e2" as 100, while a blank in front or a unit
    // behind spoils the whole value. A duration of 0 is a measurement and is kept; negative,
    // infinite and NaN ones leave the field unset. A cannotComplete result counts twice, once
    // among the failures and once under its own heading, whereas missing results count as no
    // failure.
    const SampleCase cases[] = {
        {"closure verification", "workspace.window-closure.provisional-focus-verified", {{"closeToVerificationLatencyMs", "12.5"}},
         sampleWith([](auto& s) { s.closureVerificationMilliseconds = 12.5; })},
        {"launch focus verification", "workspace.window-closure.provisional-launch-focus-verified", {{"closeToVerificationLatencyMs", "+3"}},
         sampleWith([](auto& s) { s.closureVerificationMilliseconds = 3; })},
        {"retirement capture", "workspace.window-closure.retirement-capture", {{"elapsedMs", "1e2"}},
         sampleWith([](auto& s) { s.retirementCaptureMilliseconds = 100; })},
        {"retirement queue wait", "workspace.window-closure.retirement-commit-admitted", {{"queueWaitMs", "0"}},
         sampleWith([](auto& s) { s.retirementCommitQueueWaitMilliseconds = 0; })},
        {"a leading blank is not a number", "workspace.window-closure.retirement-capture", {{"elapsedMs", " 5"}}, sampleWith([](auto&) {})},
        {"trailing text is not a number", "workspace.window-closure.retirement-capture", {{"elapsedMs", "5ms"}}, sampleWith([](auto&) {})},
        {"a negative duration is none", "workspace.window-closure.retirement-capture", {{"elapsedMs", "-1"}}, sampleWith([](auto&) {})},
        {"an infinite duration is none", "workspace.window-closure.retirement-capture", {{"elapsedMs", "inf"}}, sampleWith([](auto&) {})},
        {"a NaN duration is none", "workspace.window-closure.retirement-capture", {{"elapsedMs", "nan"}}, sampleWith([](auto&) {})},
        {"failed focus wait", "focus.wait.failed-or-timed-out", {}, sampleWith([](auto& s) { s.focusWaitFailedOrTimedOut = true; })},
        {"correction with one cannot-complete", "focus.correction", {{"focusResult", "success"}, {"raiseResult", "cannotComplete"}},
         sampleWith([](auto& s) { s.correctionAXFailureResponses = 1; s.correctionAXCannotCompleteResponses = 1; })},
        {"correction with two failures", "focus.correction", {{"focusResult", "attributeUnsupported"}, {"raiseResult", "failure"}},
         sampleWith([](auto& s) { s.correctionAXFailureResponses = 2; })},
        {"correction with missing results", "focus.correction", {}, sampleWith([](auto&) {})},
        {"withheld initialisation", "workspace.visible-desktop.initialization-withheld", {}, sampleWith([](auto& s) { s.initializationWithheld = true; })},
        {"another event", "hotkey.received", {{"elapsedMs", "5"}}, sampleWith([](auto&) {})},
    };
    for (const auto& c : cases) {
        // Compares whole samples, so an event that also set a field belonging to another event
        // would fail.
        EXPECT_EQ(FocusHealthSample(c.event, c.details, 5), c.expected) << c.name;
    }
}

TEST(FocusHealthSummary, ExportOfNoSamplesHasZeroCountsAndNullStatistics) {
    // With no values the statistics are null and not 0, since 0 would read as a measured duration.
    const nlohmann::json emptyDistribution{{"sampleCount", 0}, {"p50", nullptr}, {"p95", nullptr}, {"maximum", nullptr}};
    EXPECT_EQ(FocusHealthSummary::exportSummary({}), (nlohmann::json{
                                                         {"scope", "retained-trace-events"},
                                                         {"retainedEventCount", 0},
                                                         {"oldestUptime", nullptr},
                                                         {"newestUptime", nullptr},
                                                         {"closureVerificationMilliseconds", emptyDistribution},
                                                         {"retirementCaptureMilliseconds", emptyDistribution},
                                                         {"retirementCommitQueueWaitMilliseconds", emptyDistribution},
                                                         {"focusWaitFailedOrTimedOutEvents", 0},
                                                         {"correctionAXFailureResponses", 0},
                                                         {"correctionAXCannotCompleteResponses", 0},
                                                         {"initializationWithheldEvents", 0},
                                                     }));
}

TEST(FocusHealthSummary, ExportCondensesTheSamples) {
    std::vector<FocusHealthSample> samples;
    for (double ms : {40.0, 10.0, 30.0, 20.0}) {
        // The uptimes run against the durations and out of order: 40 ms gets 16, 10 ms gets 19, 30
        // ms gets 17 and 20 ms gets 18. The range therefore cannot be read off the first and last
        // sample.
        samples.push_back(FocusHealthSample("workspace.window-closure.provisional-focus-verified", {{"closeToVerificationLatencyMs", std::to_string(ms)}}, 20 - ms / 10));
    }
    samples.push_back(FocusHealthSample("focus.correction", {{"focusResult", "cannotComplete"}, {"raiseResult", "failure"}}, 30));
    samples.push_back(FocusHealthSample("focus.wait.failed-or-timed-out", {}, 12));
    // An uptime that is not a number must stay out of the oldest and newest values, yet the sample
    // still counts, both in the total of 7 and as a withheld initialisation.
    samples.push_back(FocusHealthSample("workspace.visible-desktop.initialization-withheld", {}, std::nan("")));

    auto summary = FocusHealthSummary::exportSummary(samples);
    EXPECT_EQ(summary["retainedEventCount"], 7);
    EXPECT_EQ(summary["oldestUptime"], 12.0);
    EXPECT_EQ(summary["newestUptime"], 30.0);
    // Sorted, the durations are 10, 20, 30 and 40. The middle index is 0.5 × 3 = 1.5, which rounds
    // up to 2 and gives 30; 0.95 × 3 = 2.85 rounds to 3 and gives 40.
    EXPECT_EQ(summary["closureVerificationMilliseconds"], (nlohmann::json{{"sampleCount", 4}, {"p50", 30.0}, {"p95", 40.0}, {"maximum", 40.0}}));
    EXPECT_EQ(summary["retirementCaptureMilliseconds"]["sampleCount"], 0);
    EXPECT_EQ(summary["focusWaitFailedOrTimedOutEvents"], 1);
    // Both results of the single correction failed, which makes 2, and one of them was
    // cannotComplete.
    EXPECT_EQ(summary["correctionAXFailureResponses"], 2);
    EXPECT_EQ(summary["correctionAXCannotCompleteResponses"], 1);
    EXPECT_EQ(summary["initializationWithheldEvents"], 1);
}

TEST(FocusHealthSummary, PercentilesTakeTheNearestIndexRoundingHalvesUp) {
    // The index is the fraction times the count less one. For 20 values, 0.5 × 19 = 9.5 rounds up
    // to index 10, the value 11, and 0.95 × 19 = 18.05 rounds down to index 18, the value 19, so
    // p95 can lie below the maximum. The ten values are given in descending order to show that the
    // input need not be sorted.
    const std::pair<std::vector<double>, nlohmann::json> cases[] = {
        {{7}, {{"sampleCount", 1}, {"p50", 7.0}, {"p95", 7.0}, {"maximum", 7.0}}},
        {{1, 2}, {{"sampleCount", 2}, {"p50", 2.0}, {"p95", 2.0}, {"maximum", 2.0}}},
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {{"sampleCount", 10}, {"p50", 6.0}, {"p95", 10.0}, {"maximum", 10.0}}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {{"sampleCount", 20}, {"p50", 11.0}, {"p95", 19.0}, {"maximum", 20.0}}},
    };
    for (const auto& [values, expected] : cases) {
        EXPECT_EQ(FocusHealthSummary::distribution(values), expected) << values.size() << " values";
    }
}

struct ComparisonCase {
    const char* name;
    nlohmann::json diagnostics;
    nlohmann::json expected;
};

TEST(FocusHealthSummary, SelectionComparisonNeedsAllFourTextsAndIgnoresDisplayCase) {
    // When the comparison cannot be made its answer is null, so a reader cannot take it for a
    // launch that went to the selected place.
    const nlohmann::json unavailable{{"available", false}, {"launchDestinationDiffersFromNativeSelection", nullptr}};
    // Takes JSON values and not strings, so that a case can put a number where a text belongs.
    auto diagnostics = [](nlohmann::json destinationDisplay, nlohmann::json destinationSpace, nlohmann::json selectedDisplay,
                          nlohmann::json selectedSpace) {
        return nlohmann::json{{"destinationDisplay", destinationDisplay}, {"destinationSpace", destinationSpace},
                              {"selectedDisplay", selectedDisplay}, {"selectedSpace", selectedSpace}};
    };
    // Display names match whatever their case, so abc-1 equals ABC-1, but space-a and Space-A are
    // two Spaces. An empty text, the number 7 in place of "7", a missing key or an array in place
    // of the object makes the comparison unavailable and must not throw.
    const ComparisonCase cases[] = {
        {"the same place", diagnostics("ABC-1", "7", "ABC-1", "7"), {{"available", true}, {"launchDestinationDiffersFromNativeSelection", false}}},
        {"displays differing only in case", diagnostics("abc-1", "7", "ABC-1", "7"),
         {{"available", true}, {"launchDestinationDiffersFromNativeSelection", false}}},
        {"another display", diagnostics("ABC-1", "7", "DEF-2", "7"), {{"available", true}, {"launchDestinationDiffersFromNativeSelection", true}}},
        {"Spaces compare exactly", diagnostics("ABC-1", "space-a", "ABC-1", "Space-A"),
         {{"available", true}, {"launchDestinationDiffersFromNativeSelection", true}}},
        {"an empty text", diagnostics("ABC-1", "", "ABC-1", "7"), unavailable},
        {"a number instead of text", diagnostics("ABC-1", 7, "ABC-1", "7"), unavailable},
        {"a missing key", nlohmann::json{{"destinationDisplay", "A"}, {"destinationSpace", "1"}, {"selectedDisplay", "A"}}, unavailable},
        {"not an object", nlohmann::json::array(), unavailable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FocusHealthSummary::selectionComparison(c.diagnostics), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvane
