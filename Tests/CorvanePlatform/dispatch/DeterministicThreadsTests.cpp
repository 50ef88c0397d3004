// A runtime knows which of its threads is calling, also when the same
// thread belongs to other runtimes, before, after or at the same time.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

struct ThreadAnswers {
    bool firstMain = false;
    bool secondMain = false;
    bool onOwnQueue = false;
};

// Asked on a worker of `owner` (a sync would run on the caller's thread).
ThreadAnswers answersOnAQueueOf(DeterministicRuntime& owner, DeterministicRuntime& other) {
    ThreadAnswers answers;
    bool answered = false;
    auto queue = owner.makeSerialQueue("corvane.test.worker");
    queue->async([&] {
        answers.firstMain = owner.isMainThread();
        answers.secondMain = other.isMainThread();
        answers.onOwnQueue = queue->isCurrent();
        answered = true;
    });
    EXPECT_TRUE(owner.runMainLoopUntil([&] { return answered; }, 1));
    return answers;
}

TEST(DeterministicThreads, EachRuntimeAnswersForItsOwnThreadsWhateverAnotherRuntimeKnewOfThem) {
    auto earlier = std::make_unique<DeterministicRuntime>(deterministicTestOptions(1));
    ASSERT_TRUE(earlier->isMainThread());
    earlier.reset();

    // Made after the first is gone, perhaps where it was.
    DeterministicRuntime first(deterministicTestOptions(2));
    EXPECT_TRUE(first.isMainThread());
    DeterministicRuntime second(deterministicTestOptions(3));
    EXPECT_TRUE(second.isMainThread());
    EXPECT_TRUE(first.isMainThread());
    EXPECT_TRUE(first.mainQueue()->isCurrent());

    const ThreadAnswers onFirstsQueue = answersOnAQueueOf(first, second);
    EXPECT_FALSE(onFirstsQueue.firstMain);
    EXPECT_FALSE(onFirstsQueue.secondMain);
    EXPECT_TRUE(onFirstsQueue.onOwnQueue);
    EXPECT_TRUE(first.isMainThread());
    EXPECT_TRUE(second.isMainThread());
}

}  // namespace
}  // namespace corvane
