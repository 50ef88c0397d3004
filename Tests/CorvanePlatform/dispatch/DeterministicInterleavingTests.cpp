// One seed gives one interleaving; many seeds explore many.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

struct Interleaving {
    std::vector<std::string> steps;
    std::vector<InterleavingEvent> trace;
};

// Two queues racing for one lock, three times each.
Interleaving runRacyPair(uint64_t seed, bool keepsTurnAtYields = false) {
    DeterministicRuntime::Options options = deterministicTestOptions(seed);
    options.keepsTurnAtYields = keepsTurnAtYields;
    DeterministicRuntime runtime(options);
    Locked<std::vector<std::string>> steps(runtime.makeMutex("steps"));
    for (const std::string name : {"left", "right"}) {
        runtime.makeSerialQueue("corvane.test." + name)->async([&steps, name] {
            for (int step = 1; step <= 3; ++step) {
                steps.withLock([&](std::vector<std::string>& entries) { entries.push_back(name + std::to_string(step)); });
            }
        });
    }
    runtime.runUntilIdle();
    return {steps.snapshot(), runtime.trace()};
}

TEST(DeterministicInterleaving, SameSeedGivesTheSameInterleavingTwice) {
    const Interleaving first = runRacyPair(42);
    const Interleaving second = runRacyPair(42);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.steps.size(), 6u);
    const auto ranBlock = [&](const std::string& event) {
        return std::any_of(first.trace.begin(), first.trace.end(), [&](const InterleavingEvent& entry) { return entry.event == event; });
    };
    EXPECT_TRUE(ranBlock("block corvane.test.left #1"));
    EXPECT_TRUE(ranBlock("block corvane.test.right #1"));
}

TEST(DeterministicInterleaving, DifferentSeedsExploreDifferentInterleavings) {
    std::set<std::vector<std::string>> seen;
    for (uint64_t seed = 1; seed <= 20; ++seed) seen.insert(runRacyPair(seed).steps);
    EXPECT_GE(seen.size(), 2u);
}

// Taking and leaving a free lock is a yield: kept turns let each block run
// to its end, whichever starts first.
TEST(DeterministicInterleaving, KeptTurnsPassOnlyWhereAThreadWaits) {
    const std::vector<std::string> leftFirst{"left1", "left2", "left3", "right1", "right2", "right3"};
    const std::vector<std::string> rightFirst{"right1", "right2", "right3", "left1", "left2", "left3"};
    std::set<std::vector<std::string>> seen;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const auto steps = runRacyPair(seed, true).steps;
        EXPECT_TRUE(steps == leftFirst || steps == rightFirst) << "seed " << seed;
        seen.insert(steps);
    }
    // Where a thread waits, the seed still chooses.
    EXPECT_EQ(seen.size(), 2u);
}

// Both ask a sweep for the seed that failed in it; a replay of one seed
// (CORVANE_TEST_SEED) runs no sweep to ask.
TEST(DeterministicInterleaving, ForEachSeedNamesTheSeedOfAFailingRun) {
    if (!sweepsEverySeed()) GTEST_SKIP() << "one seed is replayed";
    EXPECT_NONFATAL_FAILURE(forEachSeed(5, [](DeterministicRuntime&, uint64_t seed) { EXPECT_NE(seed, 3u); }), "scheduler seed 3");
}

TEST(DeterministicInterleaving, ForEachSeedNamesTheSeedOfARunThatEndsTheProcess) {
    if (!sweepsEverySeed()) GTEST_SKIP() << "one seed is replayed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception escaping a worker thread ends the process before any
    // failure is recorded; the seed must still be named.
    EXPECT_DEATH(forEachSeed(3,
                             [](uint64_t seed) {
                                 if (seed == 2) std::thread([] { throw std::runtime_error("escaped a worker"); }).join();
                             }),
                 "terminated under scheduler seed 2 \\(CORVANE_TEST_SEED=2 replays it\\)");
}

TEST(DeterministicInterleaving, ForEachSeedFailsOnAFaultTheTestNeverReceived) {
    // Every seed the sweep runs fails, however many CORVANE_TEST_SEEDS asks for.
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        forEachSeed(1, [](DeterministicRuntime& runtime, uint64_t) {
            auto frameWrite = runtime.makeMutex("corvane.frame-write");
            auto gate = runtime.makeMutex("corvane.explicit-operation-gate");
            runtime.makeSerialQueue("corvane.test.a")->async([frameWrite, gate] {
                try {
                    std::lock_guard<Mutex> inner(*frameWrite);
                    std::lock_guard<Mutex> outer(*gate);
                } catch (const std::exception&) {
                }
                throw std::runtime_error("second failure");
            });
            EXPECT_THROW(runtime.runUntilIdle(), RuntimeFault);
        });
    }
    ASSERT_GE(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("never received"), std::string::npos)
        << failures.GetTestPartResult(0).message();
}

}  // namespace
}  // namespace corvane
