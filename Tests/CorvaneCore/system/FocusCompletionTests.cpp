/*
 * Checks a verdict that is settled once: the first resolve() decides, later ones change nothing,
 * and wait() returns that verdict or false at its time-out. Both tests run on simulated time, so
 * wake times can be compared exactly.
 */
#include "CorvaneCore/system/FocusCompletion.hpp"

#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace corvane {
namespace {

TEST(FocusCompletion, EveryWaiterWakesWithTheFirstVerdict) {
    forEachSeed(20, [](DeterministicRuntime& runtime, std::uint64_t) {
        FocusCompletion completion(runtime);
        std::atomic<int> released{0};
        StateLocked<std::vector<double>> wokeAt{{}, "woke-at"};
        auto done = runtime.makeSemaphore(0);
        for (const char* label : {"first waiter", "second waiter", "third waiter"}) {
            runtime.makeSerialQueue(label)->async([&] {
                if (completion.wait(0.5)) ++released;
                wokeAt.withLock([&](auto& times) { times.push_back(runtime.uptime()); });
                done->signal();
            });
        }
        // A waiter that slept until its time-out would wake at 0.5, so a wake time under 0.2 shows
        // that the verdict at 0.1 woke it.
        runtime.mainQueue()->asyncAfter(0.1, [&] {
            completion.resolve(true);
            completion.resolve(false);
        });
        runtime.runMainLoopFor(0.2);
        for (int waiter = 0; waiter < 3; ++waiter) done->wait();

        EXPECT_EQ(released.load(), 3);
        for (double time : wokeAt.snapshot()) EXPECT_LT(time, 0.2);
        EXPECT_EQ(completion.result(), true);
    });
}

TEST(FocusCompletion, AWaitWithoutAVerdictEndsFalseAtItsTimeOut) {
    DeterministicRuntime runtime(deterministicTestOptions());
    FocusCompletion completion(runtime);

    EXPECT_FALSE(completion.wait(0.5));
    EXPECT_DOUBLE_EQ(runtime.uptime(), 0.5);
    // A negative time-out does not wait at all.
    EXPECT_FALSE(completion.wait(-1));
    EXPECT_DOUBLE_EQ(runtime.uptime(), 0.5);

    completion.resolve(false);
    completion.resolve(true);
    // wait() returns false for a time-out and for a false verdict alike; result() shows that the
    // first verdict stood.
    EXPECT_FALSE(completion.wait(0.5));
    EXPECT_EQ(completion.result(), false);
}

}  // namespace
}  // namespace corvane
