/*
 * Checks how registration jobs are queued, limited, refused and withdrawn. The harness turns each
 * submit into a named job whose operation and completion append to two lists, so a test reads the
 * order of events from them. A started job sits in a ManualDispatchQueue until the test runs it,
 * so the queue's waiting count shows how many jobs the scheduler has started and not yet finished.
 * The timing test uses a DeterministicRuntime instead, because jobs have to take time before they
 * can overlap.
 */
#include "CorvaneCore/system/AXRegistrationScheduler.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/system/ManualDispatchQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ManualDispatchQueue;

const Uuid kOwnerA = *Uuid::fromString("00000000-0000-4000-8000-00000000000A");
const Uuid kOwnerB = *Uuid::fromString("00000000-0000-4000-8000-00000000000B");

// Submits named jobs and records, in order, which operations ran and which
// completions arrived with which result.
class SchedulerHarness {
public:
    // The scheduler is made from the queue, so the queue member has to stay declared before it.
    explicit SchedulerHarness(int concurrency = 4, int capacity = 512)
        : queue(std::make_shared<ManualDispatchQueue>("corvane.ax-registration")),
          scheduler(AXRegistrationScheduler::make(queue, concurrency, capacity)) {}

    void submit(const std::string& name, ProcessID pid, const Uuid& owner = kOwnerA, bool current = true,
                AXError result = AXError::success) {
        // Both later callbacks capture this, so the harness must outlive its jobs. The given
        // result reaches the completion only if the operation runs; a refused, withdrawn or stale
        // job gets a code chosen by the scheduler.
        scheduler->submit(
            pid, owner, [current] { return current; },
            [this, name, result] {
                operations.push_back(name);
                return result;
            },
            [this, name](AXError outcome) {
                completions.push_back(name + ":" + std::to_string(code(outcome)));
                // The follow-up runs inside the completion, after the entry is recorded, so it can
                // submit again while the scheduler is still finishing this job.
                if (auto follow = followUps.find(name); follow != followUps.end()) follow->second();
            });
    }

    std::shared_ptr<ManualDispatchQueue> queue;
    std::shared_ptr<AXRegistrationScheduler> scheduler;
    std::vector<std::string> operations;
    std::vector<std::string> completions;
    std::map<std::string, std::function<void()>> followUps;
};

// Six different processes leave the overall limit as the only one that acts. Jobs 1 to 4 start at
// once; after the first run the queue holds 2 to 5, after the second 3 to 6.
TEST(AXRegistrationScheduler, RunsAtMostFourJobsAtOnce) {
    SchedulerHarness harness;
    for (int index = 1; index <= 6; ++index) harness.submit("job" + std::to_string(index), 100 + index);

    EXPECT_EQ(harness.queue->waiting(), 4u);
    harness.queue->run();
    EXPECT_EQ(harness.queue->waiting(), 4u);  // the fifth started as the first finished
    harness.queue->run();
    EXPECT_EQ(harness.queue->waiting(), 4u);
    harness.queue->runAll();

    EXPECT_EQ(harness.operations, (std::vector<std::string>{"job1", "job2", "job3", "job4", "job5", "job6"}));
    EXPECT_EQ(harness.completions.size(), 6u);
}

TEST(AXRegistrationScheduler, NeverRunsTwoJobsOfOneProcessAtOnce) {
    SchedulerHarness harness;
    harness.submit("a1", 100);
    harness.submit("a2", 100);
    harness.submit("a3", 100);
    harness.submit("b1", 200);

    EXPECT_EQ(harness.queue->waiting(), 2u);  // a1 and b1
    // Index 1 picks b1 ahead of a1. Three of the four slots are then free, yet a2 must not start,
    // because a1 still holds process 100.
    harness.queue->run(1);
    EXPECT_EQ(harness.operations, std::vector<std::string>{"b1"});
    EXPECT_EQ(harness.queue->waiting(), 1u);  // a2 keeps waiting behind a1
    harness.queue->run();
    EXPECT_EQ(harness.queue->waiting(), 1u);  // a2 now
    harness.queue->run();
    harness.queue->run();

    EXPECT_EQ(harness.operations, (std::vector<std::string>{"b1", "a1", "a2", "a3"}));
    EXPECT_EQ(harness.queue->waiting(), 0u);
}

TEST(AXRegistrationScheduler, RefusesAJobWhenTheQueueIsFull) {
    SchedulerHarness harness(1, 512);
    harness.submit("running", 100);
    // The running job doesn't count towards the capacity, so 1 + 512 = 513 jobs are accepted and
    // the next one is refused.
    for (int index = 0; index < 512; ++index) harness.submit("waiting" + std::to_string(index), 100);
    ASSERT_TRUE(harness.completions.empty());

    harness.submit("refused", 200);

    // The refusal arrives during submit, before the queue has run anything, and it hits a process
    // that has no job of its own. That is why there are 514 completions for 513 operations.
    EXPECT_EQ(harness.completions, std::vector<std::string>{"refused:-25204"});
    EXPECT_EQ(harness.queue->waiting(), 1u);
    harness.queue->runAll();
    EXPECT_EQ(harness.operations.size(), 513u);
    EXPECT_EQ(harness.completions.size(), 514u);
}

TEST(AXRegistrationScheduler, CancellingAnOwnerWithdrawsItsWaitingJobsInQueueOrder) {
    SchedulerHarness harness(1, 512);
    // The unusual result shows that a job already started keeps its own outcome (-25207) instead
    // of the one given to withdrawn jobs.
    harness.submit("a-running", 100, kOwnerA, true, AXError::notificationUnsupported);
    harness.submit("a-first", 101, kOwnerA);
    harness.submit("b", 102, kOwnerB);
    harness.submit("a-second", 103, kOwnerA);

    harness.scheduler->cancel(kOwnerA);

    // The withdrawn jobs complete inside cancel itself, before the queue runs, and the other
    // owner's job between them keeps its place.
    EXPECT_EQ(harness.completions, (std::vector<std::string>{"a-first:-25203", "a-second:-25203"}));
    harness.queue->runAll();
    EXPECT_EQ(harness.operations, (std::vector<std::string>{"a-running", "b"}));
    EXPECT_EQ(harness.completions,
              (std::vector<std::string>{"a-first:-25203", "a-second:-25203", "a-running:-25207", "b:0"}));
}

TEST(AXRegistrationScheduler, AJobNoLongerCurrentNeverCallsTheSystem) {
    SchedulerHarness harness;
    harness.submit("stale", 100, kOwnerA, false);
    harness.queue->runAll();
    EXPECT_TRUE(harness.operations.empty());
    EXPECT_EQ(harness.completions, std::vector<std::string>{"stale:-25203"});
}

TEST(AXRegistrationScheduler, AJobSubmittedFromACompletionWaitsUntilThatJobHasFinished) {
    SchedulerHarness harness;
    harness.followUps["first"] = [&] {
        // The same pid as the first job is what holds this one back, since three slots are still
        // free.
        harness.submit("second", 100);
        // Still inside the first job's completion: its process is not released yet.
        EXPECT_EQ(harness.queue->waiting(), 0u);
    };
    harness.submit("first", 100);
    harness.queue->run();
    EXPECT_EQ(harness.queue->waiting(), 1u);
    harness.queue->run();
    EXPECT_EQ(harness.operations, (std::vector<std::string>{"first", "second"}));
}

TEST(AXRegistrationScheduler, KeepsBothLimitsWhileRegistrationsTakeTimeOnRealWorkers) {
    forEachSeed(20, [](DeterministicRuntime& runtime, std::uint64_t) {
        const auto scheduler = AXRegistrationScheduler::make(runtime);
        constexpr int kProcesses = 6;
        constexpr int kJobs = 24;
        std::atomic<int> running = 0;
        std::atomic<int> mostRunning = 0;
        std::array<std::atomic<int>, kProcesses> runningPerProcess{};
        std::atomic<int> overlapsOfOneProcess = 0;
        std::atomic<int> completed = 0;

        for (int index = 0; index < kJobs; ++index) {
            // The 24 jobs give each process four, for example jobs 0, 6, 12 and 18 for process 0,
            // so both limits come under pressure.
            const int process = index % kProcesses;
            scheduler->submit(
                100 + process, kOwnerA, [] { return true; },
                [&, process, index] {
                    const int now = ++running;
                    mostRunning = std::max(mostRunning.load(), now);
                    // A value above 1 means that another job of this process is still between its
                    // increment and its decrement.
                    if (++runningPerProcess[process] > 1) ++overlapsOfOneProcess;
                    runtime.sleep(0.01 * (1 + index % 3));
                    --runningPerProcess[process];
                    --running;
                    return AXError::success;
                },
                [&](AXError result) {
                    EXPECT_EQ(result, AXError::success);
                    ++completed;
                });
        }
        // Drains the jobs before the counters they hold by reference go out of scope.
        ASSERT_TRUE(runtime.runUntilIdle());

        EXPECT_EQ(completed, kJobs);
        // Equality also proves that the scheduler uses its full concurrency, which an upper bound
        // alone would not show.
        EXPECT_EQ(mostRunning, AXRegistrationScheduler::kDefaultConcurrency);
        EXPECT_EQ(overlapsOfOneProcess, 0);
        EXPECT_TRUE(runtime.faults().empty());
    });
}

TEST(AXRegistrationSchedulerDeathTest, LimitsBelowOneStopTheProcess) {
    auto queue = std::make_shared<ManualDispatchQueue>();
    // The last argument is a pattern that the dying process's error output has to match, so each
    // limit must fail with its own message.
    EXPECT_DEATH(AXRegistrationScheduler::make(queue, 0, 512), "worker");
    EXPECT_DEATH(AXRegistrationScheduler::make(queue, 4, 0), "waiting job");
}

}  // namespace
}  // namespace corvane
