// The production runtime's main queue served by another event loop that
// owns the main thread, as the application's UI toolkit does.

#include "CorvanePlatform/dispatch/ForeignMainLoop.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/RecordingSystemLog.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {
namespace {

// A toolkit's loop in miniature: one queue of events, run in order.
class EventQueueLoop final : public ForeignMainLoop {
public:
    explicit EventQueueLoop(ProductionRuntime& runtime) : runtime_(runtime) {}

    // The lock makes this callable from any thread. Events leave in the order they were pushed,
    // whoever pushed them.
    void postOwnEvent(std::function<void()> event) {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    // Each request becomes one event at the back of the same queue, so a turn of the main queue
    // waits behind the events already posted and runs on the thread inside run().
    void requestTurn() override {
        ++turnsRequested;
        postOwnEvent([this] { runtime_.performMainLoopTurn(); });
    }
    void run() override {
        // Cleared on entry so that the loop can be run again after a quit. Events left over from
        // the previous run are still queued and go first.
        quit_ = false;
        while (!quit_) {
            std::function<void()> event;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return !events_.empty(); });
                event = std::move(events_.front());
                events_.pop_front();
            }
            // Called with the mutex released, because an event may post another one, and
            // postOwnEvent takes the same mutex. The quit flag is looked at only between events,
            // so the current event finishes first.
            event();
        }
    }
    void quit() override { quit_ = true; }

    std::atomic<int> turnsRequested{0};

private:
    ProductionRuntime& runtime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> events_;
    bool quit_ = false;
};

struct ForeignLoopWorld {
    ForeignLoopWorld() { runtime.adoptForeignMainLoop(&loop); }
    // Detaches while both members are still alive. The loop is destroyed before the runtime, since
    // it is declared after it and holds a reference to it.
    ~ForeignLoopWorld() { runtime.adoptForeignMainLoop(nullptr); }

    ProductionRuntime runtime{ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()}};
    EventQueueLoop loop{runtime};
    std::vector<std::string> order;
};

TEST(ForeignMainLoop, BlocksAndTheLoopsOwnEventsRunInArrivalOrder) {
    ForeignLoopWorld world;
    auto main = world.runtime.mainQueue();
    main->async([&] { world.order.push_back("block 1"); });
    world.loop.postOwnEvent([&] { world.order.push_back("event"); });
    main->async([&] { world.order.push_back("block 2"); });
    main->async([&] { world.runtime.stopMainLoop(); });
    world.runtime.runMainLoop();
    // All four entries are queued before the loop starts. A turn that drained the whole main queue
    // would give "block 1", "block 2", "event".
    EXPECT_EQ(world.order, (std::vector<std::string>{"block 1", "event", "block 2"}));
}

TEST(ForeignMainLoop, AStopFromAnotherThreadEndsTheLoopAndLaterBlocksWaitForTheNextRun) {
    ForeignLoopWorld world;
    auto worker = world.runtime.makeSerialQueue("corvane.test.stopper");
    world.runtime.mainQueue()->async([&] {
        world.order.push_back("first");
        worker->async([&] {
            world.runtime.stopMainLoop();
            world.runtime.mainQueue()->async([&] { world.order.push_back("after the stop"); });
        });
    });
    world.runtime.runMainLoop();
    // Returns once the worker's block has finished, so "after the stop" is already on the main
    // queue before the check and before the next stop is queued behind it.
    worker->sync([] {});
    EXPECT_EQ(world.order, (std::vector<std::string>{"first"}));

    world.runtime.mainQueue()->async([&] { world.runtime.stopMainLoop(); });
    world.runtime.runMainLoop();
    EXPECT_EQ(world.order, (std::vector<std::string>{"first", "after the stop"}));
}

TEST(ForeignMainLoop, AStopBeforeTheLoopRunsEndsItAtOnceAndWaitingBlocksGetTheirTurns) {
    // Built by hand rather than with ForeignLoopWorld, which adopts its loop at once: here a block
    // must be waiting before the adoption.
    ProductionRuntime runtime{ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()}};
    std::vector<std::string> order;
    runtime.mainQueue()->async([&] { order.push_back("queued before"); });
    EventQueueLoop loop{runtime};
    runtime.adoptForeignMainLoop(&loop);
    EXPECT_EQ(loop.turnsRequested, 1) << "the waiting block asked for its turn";
    runtime.stopMainLoop();
    runtime.runMainLoop();
    EXPECT_TRUE(order.empty());

    // Queued behind "queued before", so the second run reaches the waiting block first and then
    // ends.
    runtime.mainQueue()->async([&] { runtime.stopMainLoop(); });
    runtime.runMainLoop();
    EXPECT_EQ(order, (std::vector<std::string>{"queued before"}));
    runtime.adoptForeignMainLoop(nullptr);
}

}  // namespace
}  // namespace corvane
