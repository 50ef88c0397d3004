/*
 * Runs WorkspaceEventLoop on a deterministic runtime with a virtual clock, and checks the ids,
 * order, timestamps and exclusivity of the submitted blocks. Each test submits work, drives the
 * runtime until it is idle, and only then reads what the blocks recorded. The blocks write to
 * plain local containers without a lock, which holds up only because the loop runs one block at a
 * time.
 */
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

// Pairs the event a block received with the uptime at which the block began, so submission time
// and run time can be told apart.
struct RunRecord {
    WorkspaceEvent event;
    double startedAt = 0;
};

TEST(WorkspaceEventLoop, RunsSubmissionsOneAtATimeInOrderWithIdsFromOne) {
    DeterministicRuntime runtime(deterministicTestOptions());
    WorkspaceEventLoop loop(runtime);
    std::vector<RunRecord> runs;
    int running = 0;
    int mostAtOnce = 0;
    const auto work = [&](const WorkspaceEvent& event) {
        EXPECT_TRUE(loop.asynchronousQueue()->isCurrent());
        // Were a second block to start while the first sleeps, running would reach 2 and
        // mostAtOnce would keep it; with strict turns each block raises it from 0 to 1 and lowers
        // it again.
        mostAtOnce = std::max(mostAtOnce, ++running);
        runs.push_back({event, runtime.uptime()});
        runtime.sleep(1);  // gives every other thread the chance to start a second block
        --running;
    };
    loop.submit(WorkspaceEventKind::timer, work);
    loop.submit(WorkspaceEventKind::accessibility, work);
    loop.submit(WorkspaceEventKind::startup, work);
    runtime.runUntilIdle();

    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].event.id, 1u);
    EXPECT_EQ(runs[0].event.kind, WorkspaceEventKind::timer);
    EXPECT_EQ(runs[1].event.id, 2u);
    EXPECT_EQ(runs[1].event.kind, WorkspaceEventKind::accessibility);
    EXPECT_EQ(runs[2].event.id, 3u);
    EXPECT_EQ(runs[2].event.kind, WorkspaceEventKind::startup);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(loop.asynchronousQueue()->label(), "corvane.workspace-events");
}

// The first block starts at 0 and sleeps until 5. The clock is advanced to 2, where three more are
// submitted, so they carry the timestamp epoch + 2 but start at 5.
TEST(WorkspaceEventLoop, WorkSubmittedDuringALongBlockWaitsWithItsSubmissionTime) {
    DeterministicRuntime runtime(deterministicTestOptions());
    WorkspaceEventLoop loop(runtime);
    std::vector<RunRecord> runs;
    loop.submit(WorkspaceEventKind::wake, [&](const WorkspaceEvent& event) {
        runs.push_back({event, runtime.uptime()});
        runtime.sleep(5);
    });
    runtime.advance(2);
    for (int index = 0; index < 3; ++index) {
        loop.submit(WorkspaceEventKind::windowServer, [&](const WorkspaceEvent& event) { runs.push_back({event, runtime.uptime()}); });
    }
    runtime.runUntilIdle();

    ASSERT_EQ(runs.size(), 4u);
    const double epoch = deterministicTestOptions().wallClockEpoch;
    EXPECT_EQ(runs[0].event.timestamp, Date::fromSecondsSince1970(epoch));
    // Starts at 1 to skip the long block. Since ids count from 1, the run at index 1 has id 2. The
    // later blocks don't sleep, so all three start at exactly 5.
    for (std::size_t index = 1; index < runs.size(); ++index) {
        EXPECT_EQ(runs[index].event.id, index + 1);
        EXPECT_EQ(runs[index].event.timestamp, Date::fromSecondsSince1970(epoch + 2)) << "the time of submission, not of the run";
        EXPECT_EQ(runs[index].startedAt, 5);
    }
}

TEST(WorkspaceEventLoop, ConcurrentSubmittersGetUniqueIdsAndEachKeepsItsOrder) {
    forEachSeed(24, [](DeterministicRuntime& runtime, std::uint64_t) {
        WorkspaceEventLoop loop(runtime);
        std::vector<std::uint64_t> executedIDs;
        std::map<std::string, std::vector<std::uint64_t>> idsBySubmitter;
        const auto submitFrom = [&](std::shared_ptr<DispatchQueue> queue, WorkspaceEventKind kind) {
            for (int index = 0; index < 5; ++index) {
                // The label is copied into the block because the block runs after submitFrom has
                // returned; the captured locals stay alive until runUntilIdle ends.
                queue->async([&loop, &executedIDs, &idsBySubmitter, kind, label = queue->label()] {
                    loop.submit(kind, [&executedIDs, &idsBySubmitter, label](const WorkspaceEvent& event) {
                        executedIDs.push_back(event.id);
                        idsBySubmitter[label].push_back(event.id);
                    });
                });
            }
        };
        submitFrom(runtime.makeSerialQueue("corvane.autotile"), WorkspaceEventKind::accessibility);
        submitFrom(runtime.makeSerialQueue("test.timers"), WorkspaceEventKind::timer);
        submitFrom(runtime.mainQueue(), WorkspaceEventKind::activation);
        runtime.runUntilIdle();

        std::vector<std::uint64_t> sorted = executedIDs;
        std::sort(sorted.begin(), sorted.end());
        // Three queues with five submissions each give 15 ids.
        std::vector<std::uint64_t> expected(15);
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(sorted, expected) << "every submission runs once, ids 1 to 15";
        // A submitter's ids must rise but may have gaps: 1, 4, 5 is fine when other queues were
        // served in between.
        for (const auto& [label, ids] : idsBySubmitter) {
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << label;
        }
    });
}

// The calls are interleaved so that a shared counter would show: the second sequencer would then
// return 3 instead of 1.
TEST(WorkspaceEventSequencer, EachSequencerCountsOnItsOwn) {
    WorkspaceEventSequencer loopSequencer;
    WorkspaceEventSequencer layoutManagerSequencer;
    EXPECT_EQ(loopSequencer.nextEventID(), 1u);
    EXPECT_EQ(loopSequencer.nextEventID(), 2u);
    EXPECT_EQ(layoutManagerSequencer.nextEventID(), 1u);
    EXPECT_EQ(loopSequencer.nextEventID(), 3u);
}

}  // namespace
}  // namespace corvane
