// An object that owns windows goes on the main thread, whichever thread lets
// go of it last.

#include "CorvanePlatform/dispatch/MainThreadRelease.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

// Written by the destructor of WindowOwner through a reference, so it has to outlive the object,
// including a deletion that is still pending.
struct Deletion {
    bool deleted = false;
    bool onMainThread = false;
};

class WindowOwner {
public:
    WindowOwner(Runtime& runtime, Deletion& deletion) : runtime_(runtime), deletion_(deletion) {}
    ~WindowOwner() { deletion_ = {.deleted = true, .onMainThread = runtime_.isMainThread()}; }

private:
    Runtime& runtime_;
    Deletion& deletion_;
};

TEST(MainThreadRelease, TheLastReferenceDroppedOnTheMainThreadDeletesAtOnce) {
    DeterministicRuntime runtime(deterministicTestOptions());
    Deletion deletion;
    auto owner = releasedOnMainThread(runtime, new WindowOwner(runtime, deletion));

    // Nothing runs the main queue between this and the checks, so a deletion that was merely
    // queued would fail them.
    owner.reset();

    EXPECT_TRUE(deletion.deleted);
    EXPECT_TRUE(deletion.onMainThread);
}

TEST(MainThreadRelease, TheLastReferenceDroppedOnAnotherQueueDeletesOnTheMainQueue) {
    forEachSeed(5, [](DeterministicRuntime& runtime, std::uint64_t) {
        Deletion deletion;
        auto owner = releasedOnMainThread(runtime, new WindowOwner(runtime, deletion));
        const std::weak_ptr<WindowOwner> weak = owner;
        auto worker = runtime.makeSerialQueue("corvane.test.worker");

        // The main thread waits here and does not serve its queue.
        auto released = runtime.makeSemaphore(0);
        // The owner is captured by reference so that the reset drops the only strong reference. A
        // copy in the block would keep the object alive past the signal.
        worker->async([&owner, released] {
            owner.reset();
            released->signal();
        });
        ASSERT_TRUE(released->wait(1));

        // The strong count is already zero while the object itself still exists: only its deletion
        // is waiting, on the main queue.
        EXPECT_TRUE(weak.expired()) << "no one can take the object up again";
        EXPECT_FALSE(deletion.deleted) << "deleted on the queue that let go of it";
        // Serves the main queue, where the waiting deletion runs. It must happen before this
        // lambda returns, as the deletion record is a local.
        EXPECT_TRUE(runtime.runUntilIdle());
        EXPECT_TRUE(deletion.deleted);
        EXPECT_TRUE(deletion.onMainThread);
    });
}

}  // namespace
}  // namespace corvane
