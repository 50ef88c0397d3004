#pragma once

// The runtime of the real process: real threads, the monotonic clock, and
// the system log on standard error.
//
// The thread that constructs it is the main thread: main-queue blocks run on
// it inside runMainLoop*. Programming errors the runtime detects (a lock or
// sync against the ranks, a sync onto the calling queue, a blocking call
// while a state lock is held) are thrown as RuntimeFault from the offending
// call, in every build: the caller's stack then says where it happened, and
// nothing has blocked yet. An exception that escapes an async block has no
// caller to reach; it is logged at fault level and the queue goes on.

#include "CorvanePlatform/MainRunLoopObservers.hpp"
#include "CorvanePlatform/dispatch/ForeignMainLoop.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {

namespace production {
class Shared;
class MainLoop;
class TimerThread;
class ProductionQueue;
}  // namespace production

class ProductionRuntime final : public Runtime {
public:
    struct Options {
        // Where entries go; standard error (without debug entries) when empty.
        std::shared_ptr<SystemLog> systemLog;
        // Called on a thread of the runtime about to sleep with nothing to
        // do (a queue's worker, the timer thread, and the main thread
        // whenever its loop goes to sleep): the thread needs none of what it
        // kept of its work's freed memory until more work comes, and may
        // hand it back. None when empty.
        std::function<void()> settleMemoryBeforeSleeping{};
    };

    ProductionRuntime();
    explicit ProductionRuntime(Options options);
    // Ends all work (endAllWork).
    ~ProductionRuntime() override;

    ProductionRuntime(const ProductionRuntime&) = delete;
    ProductionRuntime& operator=(const ProductionRuntime&) = delete;

    const Clock& clock() const override;

    std::shared_ptr<DispatchQueue> mainQueue() override;
    std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos = QualityOfService::unspecified) override;
    std::shared_ptr<DispatchQueue> makeConcurrentQueue(std::string label, int width, QualityOfService qos = QualityOfService::unspecified) override;
    bool isMainThread() const override;

    std::shared_ptr<Mutex> makeMutex(std::string name) override;
    std::shared_ptr<Mutex> makeRecursiveMutex(std::string name) override;
    std::shared_ptr<Semaphore> makeSemaphore(int initialValue = 0) override;

    std::shared_ptr<WorkHandle> scheduleRepeatingTimer(std::shared_ptr<DispatchQueue> queue, double initialDelay, double interval,
                                                       std::function<void()> block) override;

    std::shared_ptr<RunLoop> makeRunLoop(std::string name) override;
    std::shared_ptr<Thread> startThread(std::string name, QualityOfService qos, std::function<void()> body) override;

    void sleep(double seconds) override;

    void runMainLoop() override;
    void stopMainLoop() override;
    void runMainLoopFor(double seconds) override;
    // The predicate is checked after each main-queue block and at least
    // every millisecond, since blocks of other queues can make it true.
    bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) override;

    SystemLog& systemLog() override;

    // Stops the timers, the main queue and every other queue: work that has
    // not started is dropped on the calling thread, blocks that are running
    // are waited for, and nothing queued from then on runs. Queued work may
    // hold what a UI toolkit made, which must go before the toolkit does:
    // the owner of such work ends it while the toolkit still exists. Once
    // is enough; the destructor does it too.
    void endAllWork();

    // Observers of the turns of runMainLoop().
    MainRunLoopObservers& mainRunLoopObservers();

    // Lets another event loop own the main thread: runMainLoop() then runs
    // that loop, main-queue blocks arrive as its events and stopMainLoop()
    // ends it. None gives the main thread back. Main thread only; the loop
    // must be given back before it goes.
    void adoptForeignMainLoop(ForeignMainLoop* loop);
    // What the foreign loop calls for each turn it was asked for.
    void performMainLoopTurn();
    // The foreign loop tells the observers when it wakes and when it is
    // about to sleep (which is when the main thread settles its memory).
    void noteMainLoopWokeUp();
    void noteMainLoopWillSleep();

private:
    void requireMainThread(const char* operation) const;

    std::shared_ptr<production::Shared> shared_;
    std::shared_ptr<production::TimerThread> timers_;
    std::shared_ptr<production::MainLoop> mainLoop_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::mutex queuesMutex_;
    std::vector<std::weak_ptr<production::ProductionQueue>> queues_;
};

}  // namespace corvane
