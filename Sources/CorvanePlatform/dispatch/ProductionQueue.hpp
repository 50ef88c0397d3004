#pragma once

// Serial and concurrent queues over real threads: `width` workers started on
// the first async, blocks taken in submission order, at most `width` running
// at once. A sync takes its turn in the same order and runs its block on the
// calling thread, as the platform's queues do.

#include "CorvanePlatform/dispatch/ForeignMainLoop.hpp"
#include "CorvanePlatform/dispatch/MainRunLoopObserverList.hpp"
#include "CorvanePlatform/dispatch/ProductionShared.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::production {

class TimerThread;

class ProductionQueue final : public DispatchQueue, public std::enable_shared_from_this<ProductionQueue> {
public:
    ProductionQueue(std::shared_ptr<Shared> shared, std::shared_ptr<TimerThread> timers, std::string label, QualityOfService qos, int width);
    ~ProductionQueue() override;

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }
    int width() const override { return width_; }

    void async(std::function<void()> block) override;
    void sync(std::function<void()> block) override;
    std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) override;
    bool isCurrent() const override;
    bool hasStopped() const override { return workersEnded_.load(); }

    // Drops pending work and joins the workers once their blocks end.
    void stop();

private:
    struct Item {
        std::function<void()> block;
        uint64_t syncTicket = 0;  // 0 for async work
    };

    enum class Waking { nobody, worker, syncCallers };

    bool canStartAsyncLocked() const;
    Waking whoCanGoOnLocked() const;
    void wake(Waking who);
    void wakeNextLocked() { wake(whoCanGoOnLocked()); }
    void startWorkersLocked();
    void workerLoop();

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<TimerThread> timers_;
    std::string label_;
    QualityOfService qos_;
    int width_;

    std::mutex mutex_;
    // Idle workers wait for async work, callers of sync for their turn: each
    // change wakes only who can go on, so a burst of blocks does not wake
    // every worker for every block.
    std::condition_variable workAvailable_;
    std::condition_variable syncTurn_;
    std::deque<Item> pending_;
    int active_ = 0;
    uint64_t nextTicket_ = 1;
    bool stopped_ = false;
    // Set once stop() has let every worker go, after their blocks ended.
    std::atomic<bool> workersEnded_ = false;
    std::vector<std::thread> workers_;
};

// The main queue: its blocks run on the main thread inside the main loop.
class MainLoop {
public:
    // False once the runtime is gone.
    bool post(std::function<void()> block);
    void requestStop();
    void close();
    // Once the runtime is gone: closed, its blocks dropped.
    bool isClosed();

    // The application's loop: each turn begins with the observers' wake-up
    // and ends with their going-to-sleep, so they can measure the turns.
    void run(Shared& shared);
    void runFor(Shared& shared, double seconds);
    bool runUntil(Shared& shared, const std::function<bool()>& predicate, double timeoutSeconds);

    MainRunLoopObserverList& observers() { return observers_; }
    // The loop goes to sleep: its observers hear of it, and the main thread
    // settles its memory as a dry queue's worker does.
    void willSleep(Shared& shared);

    // Hands the main thread to another loop (none gives it back); every
    // block already waiting gets its turn requested.
    void adoptForeignLoop(ForeignMainLoop* loop);
    // One turn the foreign loop was asked for: a pending stop ends that
    // loop, else the next block runs.
    void performForeignTurn(Shared& shared);

private:
    // Runs the next block if there is one; false when there was none.
    bool runNext(Shared& shared);
    bool isStopPending();
    // True when a stop was pending, which this consumes.
    bool takeStopRequest();

    MainRunLoopObserverList observers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> blocks_;
    bool stopRequested_ = false;
    bool closed_ = false;
    // Posting threads ask the foreign loop for a turn under `foreignMutex_`
    // only, not under `mutex_`: the main thread, woken by that request,
    // would otherwise find `mutex_` still held and sleep once more on it.
    // The pointer changes on the main thread alone, which reads it unlocked.
    std::mutex foreignMutex_;
    std::atomic<ForeignMainLoop*> foreign_ = nullptr;
};

class ProductionMainQueue final : public DispatchQueue, public std::enable_shared_from_this<ProductionMainQueue> {
public:
    ProductionMainQueue(std::shared_ptr<Shared> shared, std::shared_ptr<TimerThread> timers, std::shared_ptr<MainLoop> loop);

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return QualityOfService::userInteractive; }
    int width() const override { return 1; }

    void async(std::function<void()> block) override;
    void sync(std::function<void()> block) override;
    std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) override;
    bool isCurrent() const override { return shared_->isMainThread(); }
    bool hasStopped() const override { return loop_->isClosed(); }

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<TimerThread> timers_;
    std::shared_ptr<MainLoop> loop_;
    std::string label_{kMainQueueLabel};
};

}  // namespace corvane::production
