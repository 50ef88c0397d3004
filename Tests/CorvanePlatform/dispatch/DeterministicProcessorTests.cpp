// A runtime told to run on one processor keeps every thread it starts on
// the processor its creator ran on, and gives the creator its processors
// back when it stops.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <set>

namespace corvane {
namespace {

// Reads the calling thread's processor mask before, during and after a runtime's life to check
// that a runtime set to one processor narrows its creator's mask, gives its workers the same mask,
// and restores the creator's at destruction. The function reports on whichever thread calls it, so
// it is called inside the queue blocks as well as on the test's thread.
cpu_set_t callingThreadProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
    return set;
}

TEST(DeterministicProcessor, EveryThreadRunsOnTheCreatorsProcessorUntilTheRuntimeStops) {
    const cpu_set_t before = callingThreadProcessors();
    // With a single processor, the pinned and the original mask would be equal and the checks
    // below would prove nothing.
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor only: nothing to keep together";
    std::set<int> processors;
    {
        DeterministicRuntime::Options options = deterministicTestOptions();
        options.runsOnOneProcessor = true;
        DeterministicRuntime runtime(options);
        // Taken after construction, since the constructor does the pinning.
        const cpu_set_t pinned = callingThreadProcessors();
        ASSERT_EQ(CPU_COUNT(&pinned), 1);
        processors.insert(sched_getcpu());
        for (const char* label : {"corvane.test.first", "corvane.test.second", "corvane.test.third"}) {
            runtime.makeSerialQueue(label)->async([&] {
                const cpu_set_t own = callingThreadProcessors();
                EXPECT_TRUE(CPU_EQUAL(&own, &pinned));
                processors.insert(sched_getcpu());
            });
        }
        runtime.runUntilIdle();
    }
    EXPECT_EQ(processors.size(), 1u);
    // Read only after the inner scope has destroyed the runtime.
    const cpu_set_t after = callingThreadProcessors();
    EXPECT_TRUE(CPU_EQUAL(&after, &before));
}

TEST(DeterministicProcessor, ByDefaultTheCreatorKeepsItsProcessors) {
    const cpu_set_t before = callingThreadProcessors();
    DeterministicRuntime runtime(deterministicTestOptions());
    const cpu_set_t during = callingThreadProcessors();
    EXPECT_TRUE(CPU_EQUAL(&during, &before));
}

}  // namespace
}  // namespace corvane
