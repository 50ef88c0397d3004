/*
 * Checks two pieces of the automatic update path: the text signature made from window rows, and a
 * burst that runs one action after several delays. The burst tests go through BurstWorld, where a
 * recording scheduler works on the deterministic runtime's main queue and the action notes the
 * simulated uptime. A test makes its requests, drains the queue, then compares the noted times
 * with its start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CorvaneCore/automatic/AutomaticUpdateStabilityGate.hpp"
#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/autotile/RecordingCandidateRetryScheduler.hpp"

namespace corvane {
namespace {

DebugWindowSnapshot stabilityRow(std::int64_t window, std::int64_t pid, std::int64_t layer = 0, std::int64_t width = 400) {
    DebugWindowSnapshot row;
    row.windowID = window;
    row.ownerPID = pid;
    row.layer = layer;
    row.bounds = {10, 20, width, 300};
    return row;
}

TEST(StabilitySignature, KeepsOnlyLayoutWindowsInWindowNumberOrder) {
    // Window 5 belongs to the pid passed as 99, window 6 is on layer 3 and window 7 is 1 point
    // wide, so these three drop out; 9 stands before 4 to show the sorting.
    const std::vector<DebugWindowSnapshot> rows{stabilityRow(9, 300), stabilityRow(4, 200), stabilityRow(5, 99) /* own */,
                                                stabilityRow(6, 200, 3), stabilityRow(7, 200, 0, 1)};
    const std::string expected = "space-a#4:200:10:20:400:300|9:300:10:20:400:300";
    EXPECT_EQ(AutomaticUpdateStabilityGate::signature("space-a", rows, 99), expected);
    const std::vector<DebugWindowSnapshot> reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(AutomaticUpdateStabilityGate::signature("space-a", reversed, 99), expected);
    EXPECT_EQ(AutomaticUpdateStabilityGate::signature(std::nullopt, {}, 99), "unknown#");
}

struct BurstWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    testing::RecordingCandidateRetryScheduler scheduler{runtime.mainQueue()};
    std::vector<double> runTimes;

    std::shared_ptr<AutomaticReconciliationBurst> burst(std::vector<double> delays) {
        return AutomaticReconciliationBurst::make(std::move(delays), scheduler.scheduler(), [this] { runTimes.push_back(runtime.uptime()); });
    }
    std::vector<double> relativeRuns(double start) const {
        // Rounded to whole milliseconds, or floating-point remainders could fail the exact
        // comparison with literals.
        std::vector<double> relative;
        for (double time : runTimes) relative.push_back(std::round((time - start) * 1000) / 1000);
        return relative;
    }
};

TEST(ReconciliationBurst, ARequestSupersedesTheRunningSeries) {
    BurstWorld world;
    auto burst = world.burst({0.15, 0.4, 0.8, 1.5});
    const double start = world.runtime.uptime();
    burst->request();
    world.runtime.runUntilIdle(0.2);
    burst->request();
    world.runtime.runUntilIdle();
    // The second series starts at 0.2, so its delays land at 0.35, 0.6, 1.0 and 1.7; the first
    // one's runs due at 0.4, 0.8 and 1.5 must be missing.
    EXPECT_EQ(world.relativeRuns(start), (std::vector<double>{0.15, 0.35, 0.6, 1.0, 1.7}));
    // The first series' four handles, the one that already fired included.
    EXPECT_EQ(world.scheduler.cancellations(), 4);
}

TEST(ReconciliationBurst, CancelStopsTheSeriesAndALaterRequestRunsItAll) {
    BurstWorld world;
    auto burst = world.burst({-1, 0.5});
    // A negative delay is raised to 0 and keeps its place in the series.
    EXPECT_EQ(burst->retryDelays(), (std::vector<double>{0, 0.5}));
    burst->request();
    burst->cancel();
    world.runtime.runUntilIdle();
    EXPECT_TRUE(world.runTimes.empty());
    const double start = world.runtime.uptime();
    burst->request();
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.relativeRuns(start), (std::vector<double>{0, 0.5}));
}

TEST(ReconciliationBurst, APendingBlockDoesNotKeepTheBurstAlive) {
    BurstWorld world;
    auto burst = world.burst({0.1});
    burst->request();
    std::weak_ptr<AutomaticReconciliationBurst> weak = burst;
    // The block due at 0.1 s is still queued here, so a strong reference inside it would keep the
    // weak pointer from expiring.
    burst.reset();
    EXPECT_TRUE(weak.expired());
    world.runtime.runUntilIdle();
    EXPECT_TRUE(world.runTimes.empty());
}

}  // namespace
}  // namespace corvane
