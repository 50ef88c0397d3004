/*
 * Feeds start and end times in seconds to the latency tracker and checks the figures it exports in
 * milliseconds. Successes go into a bounded list of durations and failures into a plain counter,
 * and a snapshot turns both into the exported object. Times that make no sense are dropped without
 * counting as failures. The percentile function is also tested on its own.
 */
#include "CorvaneCore/archive/BoundedLaunchPlacementLatencyTracker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

nlohmann::json exported(const BoundedLaunchPlacementLatencyTracker& tracker) { return tracker.snapshot().exportDictionary; }

TEST(LaunchPlacementLatencyTracker, SummarisesDurationsAsPercentilesOfTheSortedListWithoutInterpolation) {
    BoundedLaunchPlacementLatencyTracker tracker;
    // The durations arrive unsorted, so the figures are right only if the snapshot sorts them or
    // works on a sorted copy.
    for (const double duration : {0.4, 0.1, 0.3, 0.2}) tracker.recordSuccess(10.0, 10.0 + duration);
    const auto summary = exported(tracker);
    EXPECT_EQ(summary.at("completedCount"), 4);
    // Of 100, 200, 300 and 400 the middle falls between 200 and 300. The upper one is taken as it
    // stands, where interpolation would give 250. The tolerance absorbs the rounding from adding
    // 10.0 and taking it away again.
    EXPECT_NEAR(summary.at("p50Milliseconds").get<double>(), 300, 1e-6);
    EXPECT_NEAR(summary.at("p95Milliseconds").get<double>(), 400, 1e-6);
    EXPECT_NEAR(summary.at("minimumMilliseconds").get<double>(), 100, 1e-6);
    EXPECT_NEAR(summary.at("maximumMilliseconds").get<double>(), 400, 1e-6);
}

TEST(LaunchPlacementLatencyTracker, OneDurationIsEveryFigure) {
    BoundedLaunchPlacementLatencyTracker tracker;
    // A quarter second is exact in binary, so the figures can be compared without a wider
    // tolerance.
    tracker.recordSuccess(1.0, 1.25);
    const auto summary = exported(tracker);
    for (const char* key : {"p50Milliseconds", "p95Milliseconds", "minimumMilliseconds", "maximumMilliseconds"}) {
        EXPECT_DOUBLE_EQ(summary.at(key).get<double>(), 250) << key;
    }
}

TEST(LaunchPlacementLatencyTracker, DropsTimesThatEndBeforeTheyBeginOrAreNotFiniteAndKeepsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double observed;
        double completed;
        bool recorded;
    };
    // Two infinite times pass a plain check that the end is not before the start, and their
    // difference is not a number. The NaN case gets past such a comparison as well, so being
    // finite needs its own check. Equal times are a real duration of zero.
    const Case cases[] = {
        {"completion earlier", 5.0, 4.9, false}, {"equal uptimes", 5.0, 5.0, true},  {"observation not a number", nan, 5.0, false},
        {"completion infinite", 5.0, infinity, false}, {"both infinite", infinity, infinity, false},
    };
    for (const auto& c : cases) {
        BoundedLaunchPlacementLatencyTracker tracker;
        tracker.recordSuccess(c.observed, c.completed);
        const auto snapshot = tracker.snapshot();
        EXPECT_EQ(snapshot.durations.size(), c.recorded ? 1u : 0u) << c.name;
        // A dropped time is neither a success nor a failure.
        EXPECT_EQ(snapshot.failedCount, 0u) << c.name;
        // Without a recorded duration the maximum is null, so it is compared just for the recorded
        // case.
        if (c.recorded) {
            EXPECT_EQ(snapshot.exportDictionary.at("maximumMilliseconds"), 0.0) << c.name;
        }
    }
}

TEST(LaunchPlacementLatencyTracker, KeepsTheNewest512DurationsAndCountsEveryFailure) {
    BoundedLaunchPlacementLatencyTracker tracker;
    // The first one is the extreme on both ends once the others are in.
    tracker.recordSuccess(0, 100.0);
    // With these there are 513 durations, one over the limit, so the 100-second one has to go. The
    // rest run from 1.000 to 1.511 seconds, and the maximum of 1511 milliseconds would be 100000
    // had it stayed.
    for (int index = 0; index < 512; ++index) tracker.recordSuccess(0, 1.0 + index * 0.001);
    // More failures than the list has room for show that the limit does not apply to their
    // counter.
    for (int index = 0; index < 600; ++index) tracker.recordFailure();
    const auto summary = exported(tracker);
    EXPECT_EQ(summary.at("completedCount"), 512);
    EXPECT_EQ(summary.at("failedAttemptCount"), 600);
    // The oldest of the later durations is still there, so exactly one was pushed out.
    EXPECT_NEAR(summary.at("minimumMilliseconds").get<double>(), 1000, 1e-6);
    EXPECT_NEAR(summary.at("maximumMilliseconds").get<double>(), 1511, 1e-6);
}

TEST(LaunchPlacementLatencyTracker, AnEmptyTrackerExportsItsMeasurementAndFourNulls) {
    BoundedLaunchPlacementLatencyTracker tracker;
    tracker.recordFailure();
    // The figures are null and not zero, since zero is a duration that can really be recorded.
    EXPECT_EQ(exported(tracker), nlohmann::json::parse(R"({
        "measurement": "creation-intake-to-verified-placement", "completedCount": 0, "failedAttemptCount": 1,
        "p50Milliseconds": null, "p95Milliseconds": null, "minimumMilliseconds": null, "maximumMilliseconds": null})"));
}

TEST(LaunchPlacementLatencyTracker, PercentileRefusesAnEmptyListAndFractionsOutsideTheUnitRange) {
    const std::vector<double> two{1.0, 2.0};
    // With two values the half falls between them and gives the upper one, as in the summary of
    // four.
    EXPECT_EQ(BoundedLaunchPlacementLatencyTracker::percentile(two, 0.5), 2.0);
    EXPECT_EQ(BoundedLaunchPlacementLatencyTracker::percentile(two, 0.0), 1.0);
    // An empty result stands for a refusal; nothing is thrown and the fraction is not clamped into
    // range.
    EXPECT_FALSE(BoundedLaunchPlacementLatencyTracker::percentile({}, 0.5));
    EXPECT_FALSE(BoundedLaunchPlacementLatencyTracker::percentile(two, -0.1));
    EXPECT_FALSE(BoundedLaunchPlacementLatencyTracker::percentile(two, 1.1));
    // NaN is neither below 0 nor above 1, so the two range checks alone would let it through.
    EXPECT_FALSE(BoundedLaunchPlacementLatencyTracker::percentile(two, std::nan("")));
}

}  // namespace
}  // namespace corvane
