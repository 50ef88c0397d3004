// Virtual time: it moves only when nothing can run, straight to the next
// deadline, and every block sees the clock at exactly its deadline.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

// These tests schedule work on a DeterministicRuntime, drive it with one of its calls, and compare
// what ran and at which uptime. Blocks note their name and the virtual clock in a Ran entry or a
// plain list, which the main thread reads once the driving call has returned. Uptimes are compared
// exactly, without a tolerance, because the clock jumps to deadlines instead of measuring real
// time. The drivers differ in whether they serve the main queue and in what ends them, and several
// tests pin down those differences.
struct Ran {
    std::string name;
    double uptime;
    bool operator==(const Ran&) const = default;
};

void PrintTo(const Ran& ran, std::ostream* out) { *out << ran.name << "@" << ran.uptime; }

TEST(DeterministicTime, DelayedWorkRunsInDeadlineThenSubmissionOrderAtExactlyItsDeadline) {
    forEachSeed(10, [](DeterministicRuntime& runtime, uint64_t) {
        auto first = runtime.makeSerialQueue("corvane.test.first");
        auto second = runtime.makeSerialQueue("corvane.test.second");
        // One list for each queue, because order is promised only within a queue. At 0.04 both
        // queues have work due, and which goes first depends on the seed.
        Locked<std::vector<Ran>> ranOnFirst(runtime.makeMutex("first-ran")), ranOnSecond(runtime.makeMutex("second-ran"));
        Locked<std::vector<double>> uptimes(runtime.makeMutex("uptimes"));
        auto submit = [&](std::shared_ptr<DispatchQueue> queue, Locked<std::vector<Ran>>& ran, std::string name, double delay) {
            // The name is copied because submit's parameter is gone when the block runs. The list
            // and the runtime are captured by reference and outlive the run.
            queue->asyncAfter(delay, [&, name] {
                ran.withLock([&](std::vector<Ran>& entries) { entries.push_back({name, runtime.uptime()}); });
                uptimes.withLock([&](std::vector<double>& entries) { entries.push_back(runtime.uptime()); });
            });
        };
        submit(first, ranOnFirst, "late", 0.8);
        submit(second, ranOnSecond, "early-a", 0.04);
        submit(first, ranOnFirst, "middle", 0.2);
        submit(first, ranOnFirst, "early-b", 0.04);
        submit(second, ranOnSecond, "now", 0);
        submit(first, ranOnFirst, "early-c", 0.04);
        submit(second, ranOnSecond, "early-d", 0.04);
        EXPECT_TRUE(runtime.runUntilIdle());

        // "late" was submitted first but runs last, so the deadline decides. "early-b" and
        // "early-c" share 0.04 and keep the order in which they were submitted.
        EXPECT_EQ(ranOnFirst.snapshot(), (std::vector<Ran>{{"early-b", 0.04}, {"early-c", 0.04}, {"middle", 0.2}, {"late", 0.8}}));
        EXPECT_EQ(ranOnSecond.snapshot(), (std::vector<Ran>{{"now", 0}, {"early-a", 0.04}, {"early-d", 0.04}}));
        // Across queues too, nothing runs before an earlier deadline's work.
        EXPECT_EQ(uptimes.snapshot(), (std::vector<double>{0, 0.04, 0.04, 0.04, 0.04, 0.2, 0.8}));
    });
}

TEST(DeterministicTime, ClockStartsAtTheConfiguredUptimeAndWallClockFollowsIt) {
    auto options = deterministicTestOptions();
    options.initialUptime = 500;
    options.wallClockEpoch = 1'000'000;
    DeterministicRuntime runtime(options);
    double seen = 0;
    runtime.makeSerialQueue("corvane.test.clock")->asyncAfter(2.5, [&] { seen = runtime.uptime(); });
    runtime.runUntilIdle();
    // The delay counts from the configured start: 500 + 2.5 = 502.5.
    EXPECT_EQ(seen, 502.5);
    // The epoch is the wall time at uptime zero, not at the runtime's start: 1,000,000 + 502.5,
    // where counting from the start would give 1,000,002.5.
    EXPECT_EQ(runtime.clock().wallClockSeconds(), 1'000'502.5);
}

TEST(DeterministicTime, CancelledHandleNeverRunsAndCancellingLaterDoesNoHarm) {
    DeterministicRuntime runtime(deterministicTestOptions());
    auto queue = runtime.makeSerialQueue("corvane.test.cancel");
    std::vector<std::string> ran;
    auto cancelledEarly = queue->asyncAfter(1.0, [&] { ran.push_back("cancelled early"); });
    auto cancelledAfterRunning = queue->asyncAfter(0.5, [&] { ran.push_back("ran"); });
    // Due already and queued behind the block that cancels it: it still never runs.
    std::shared_ptr<WorkHandle> cancelledWhileQueued;
    // Captured by reference, since the handle is assigned only on the next line. This block is
    // submitted before the one it cancels and has the same deadline, so it runs first on the
    // serial queue.
    queue->asyncAfter(0.5, [&] { cancelledWhileQueued->cancel(); });
    cancelledWhileQueued = queue->asyncAfter(0.5, [&] { ran.push_back("cancelled while queued"); });
    cancelledEarly->cancel();
    runtime.runUntilIdle();
    cancelledAfterRunning->cancel();
    EXPECT_EQ(ran, std::vector<std::string>{"ran"});
    // Cancelling after the block has run still marks the handle, so isCancelled() does not tell
    // whether the work ran.
    EXPECT_TRUE(cancelledAfterRunning->isCancelled());
}

TEST(DeterministicTime, RepeatingTimerFiresOnItsGridUntilCancelled) {
    DeterministicRuntime runtime(deterministicTestOptions());
    auto queue = runtime.makeSerialQueue("corvane.test.ticks");
    std::vector<double> firings;
    auto timer = runtime.scheduleRepeatingTimer(queue, 0.5, 1.0, [&] { firings.push_back(runtime.uptime()); });
    // False because the timer still has a firing ahead at 4.5. The horizon of 3.6 lies between two
    // firings, which shows that the clock stops at the horizon and not at the last deadline.
    EXPECT_FALSE(runtime.runUntilIdle(3.6));
    EXPECT_EQ(runtime.uptime(), 3.6);
    timer->cancel();
    // With the timer cancelled nothing is pending, so the call can do without a horizon. The
    // firings are the first delay of 0.5 plus whole intervals of 1.0.
    EXPECT_TRUE(runtime.runUntilIdle());
    EXPECT_EQ(firings, (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
}

TEST(DeterministicTime, SemaphoreWaitEndsAtItsTimeOutOrAtTheSignal) {
    struct Case {
        std::string name;
        // Empty means that no signaller is set up at all, so only the time-out can end the wait.
        std::optional<double> signalAt;
        bool expectedResult;
        double expectedUptime;
    };
    const std::vector<Case> cases{
        {"nobody signals", std::nullopt, false, 0.5},
        {"a block signals at 0.2 s", 0.2, true, 0.2},
        {"the signal comes after the time-out", 0.7, false, 0.5},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DeterministicRuntime runtime(deterministicTestOptions());
        auto semaphore = runtime.makeSemaphore();
        if (testCase.signalAt) runtime.makeSerialQueue("corvane.test.signaller")->asyncAfter(*testCase.signalAt, [&] { semaphore->signal(); });
        // The main thread itself waits here, and the clock moves to whichever comes first. With a
        // signal at 0.2 the wait ends there with true; with one at 0.7 it ends at 0.5 with false,
        // and the signalling block is never reached.
        EXPECT_EQ(semaphore->wait(0.5), testCase.expectedResult);
        EXPECT_EQ(runtime.uptime(), testCase.expectedUptime);
    }
}

TEST(DeterministicTime, MainLoopForRunsDueMainBlocksAndEndsAtExactlyItsLength) {
    DeterministicRuntime runtime(deterministicTestOptions());
    std::vector<Ran> ran;
    runtime.mainQueue()->asyncAfter(0.4, [&] { ran.push_back({"main", runtime.uptime()}); });
    runtime.mainQueue()->asyncAfter(1.5, [&] { ran.push_back({"too late", runtime.uptime()}); });
    runtime.runMainLoopFor(1.0);
    // The last block that is due runs at 0.4, yet the loop goes on to its full length. The block
    // at 1.5 stays pending.
    EXPECT_EQ(runtime.uptime(), 1.0);
    EXPECT_EQ(ran, (std::vector<Ran>{{"main", 0.4}}));
}

TEST(DeterministicTime, MainLoopUntilReturnsWhenAnotherQueueMakesThePredicateTrue) {
    DeterministicRuntime runtime(deterministicTestOptions());
    bool done = false;
    runtime.makeSerialQueue("corvane.test.worker")->asyncAfter(0.3, [&] { done = true; });
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return done; }, 5.0));
    // The loop ends as soon as the predicate holds, not at the limit of 5.0, though the change
    // came from a worker and no main-queue block ran.
    EXPECT_EQ(runtime.uptime(), 0.3);
    EXPECT_FALSE(runtime.runMainLoopUntil([] { return false; }, 2.0));
    // The limit counts from the call, not from the runtime's start: 0.3 + 2.0 = 2.3.
    EXPECT_EQ(runtime.uptime(), 2.3);
}

TEST(DeterministicTime, AdvanceLetsOtherQueuesRunButNotTheMainQueue) {
    DeterministicRuntime runtime(deterministicTestOptions());
    std::vector<Ran> ran;
    runtime.makeSerialQueue("corvane.test.worker")->asyncAfter(0.25, [&] { ran.push_back({"worker", runtime.uptime()}); });
    runtime.mainQueue()->asyncAfter(0.25, [&] { ran.push_back({"main", runtime.uptime()}); });
    runtime.advance(1.0);
    EXPECT_EQ(ran, (std::vector<Ran>{{"worker", 0.25}}));
    runtime.runUntilIdle();
    // The main block was due at 0.25 but had to wait until something served its queue. It then
    // sees the present clock, 1.0, because time never goes back to a missed deadline.
    EXPECT_EQ(ran, (std::vector<Ran>{{"worker", 0.25}, {"main", 1.0}}));
}

TEST(DeterministicTime, RunUntilIdleRunsWorkDueWithinItsHorizonAndStopsTheClockThere) {
    struct Case {
        // The result says whether nothing is left to do, so it is false while "later" is pending.
        // Work due exactly at the horizon still belongs to the run, as the case 1.0 shows.
        double horizon;
        bool expectedIdle;
        double expectedUptime;
        std::vector<std::string> expectedRan;
    };
    const std::vector<Case> cases{
        {0, false, 0, {"now"}},
        {0.5, false, 0.5, {"now"}},
        {1.0, true, 1.0, {"now", "later"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE("horizon " + std::to_string(testCase.horizon));
        DeterministicRuntime runtime(deterministicTestOptions());
        auto queue = runtime.makeSerialQueue("corvane.test.worker");
        std::vector<std::string> ran;
        queue->async([&] { ran.push_back("now"); });
        queue->asyncAfter(1.0, [&] { ran.push_back("later"); });
        EXPECT_EQ(runtime.runUntilIdle(testCase.horizon), testCase.expectedIdle);
        EXPECT_EQ(runtime.uptime(), testCase.expectedUptime);
        EXPECT_EQ(ran, testCase.expectedRan);
    }
}

TEST(DeterministicTime, DriversRunWorkDueAtTheirEndBeforeReturningUnderEverySeed) {
    struct Driver {
        std::string name;
        std::function<void(DeterministicRuntime&)> drive;
        // False for advance alone, where the main block has to stay queued even though it is due.
        bool servicesMainQueue;
    };
    const std::vector<Driver> drivers{
        {"runMainLoopFor", [](DeterministicRuntime& runtime) { runtime.runMainLoopFor(1.0); }, true},
        {"runMainLoopUntil", [](DeterministicRuntime& runtime) { runtime.runMainLoopUntil([] { return false; }, 1.0); }, true},
        {"runUntilIdle", [](DeterministicRuntime& runtime) { runtime.runUntilIdle(1.0); }, true},
        {"advance", [](DeterministicRuntime& runtime) { runtime.advance(1.0); }, false},
    };
    for (const Driver& driver : drivers) {
        SCOPED_TRACE(driver.name);
        // Both blocks fall due at the very moment the driver should end, so a driver that returned
        // on reaching the time could miss them under some interleavings. Several seeds make such a
        // race show up.
        forEachSeed(8, [&](DeterministicRuntime& runtime, uint64_t) {
            bool workerRan = false, mainRan = false;
            runtime.makeSerialQueue("corvane.test.worker")->asyncAfter(1.0, [&] { workerRan = true; });
            runtime.mainQueue()->asyncAfter(1.0, [&] { mainRan = true; });
            driver.drive(runtime);
            EXPECT_EQ(runtime.uptime(), 1.0);
            EXPECT_TRUE(workerRan);
            EXPECT_EQ(mainRan, driver.servicesMainQueue);
        });
    }
}

TEST(DeterministicTime, AdvanceByNothingLetsWhatCanRunNowRun) {
    DeterministicRuntime runtime(deterministicTestOptions());
    bool ran = false;
    runtime.makeSerialQueue("corvane.test.worker")->async([&] { ran = true; });
    // A length of zero still gives the worker its turn. Other tests use this to bring a block to
    // its wait without moving the clock.
    runtime.advance(0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(runtime.uptime(), 0);
}

TEST(DeterministicTime, SleepOnAQueueBlocksOnlyThatQueue) {
    DeterministicRuntime runtime(deterministicTestOptions());
    std::vector<Ran> ran;
    auto sleeper = runtime.makeSerialQueue("corvane.test.sleeper");
    auto other = runtime.makeSerialQueue("corvane.test.other");
    sleeper->async([&] {
        // Holds up this queue's own thread until 2.0, while the clock still stops at 1.0 for the
        // other queue. If sleeping held up the whole runtime, "other" could not run at its
        // deadline.
        runtime.sleep(2.0);
        ran.push_back({"woke", runtime.uptime()});
    });
    other->asyncAfter(1.0, [&] { ran.push_back({"other", runtime.uptime()}); });
    runtime.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<Ran>{{"other", 1.0}, {"woke", 2.0}}));
}

}  // namespace
}  // namespace corvane
