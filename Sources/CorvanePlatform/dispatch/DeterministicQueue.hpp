#pragma once

// Queues of the deterministic runtime. A serial or concurrent queue starts
// `width` worker threads on its first block; blocks start in submission
// order, at most `width` at once. A sync takes its turn in the same order
// and runs its block on the calling thread. The main queue has no workers:
// the main thread runs its blocks inside the main loop, those of a sync
// from another thread included.

#include "CorvanePlatform/dispatch/DeterministicScheduler.hpp"

#include <deque>

namespace corvane::deterministic {

class DeterministicQueue final : public DispatchQueue, public std::enable_shared_from_this<DeterministicQueue> {
public:
    // The caller of a sync onto the main queue waits for this.
    struct MainSyncCompletion {
        bool finished = false;
        bool abandoned = false;
        std::exception_ptr failure;
    };

    struct Item {
        std::function<void()> block;
        std::shared_ptr<TimerState> timer;
        uint64_t syncTicket = 0;
        std::shared_ptr<MainSyncCompletion> completion;
        uint64_t number = 0;
    };

    DeterministicQueue(std::shared_ptr<Scheduler> scheduler, std::string label, QualityOfService qos, int width, bool isMain);

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }
    int width() const override { return width_; }

    void async(std::function<void()> block) override;
    void sync(std::function<void()> block) override;
    std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) override;
    bool isCurrent() const override;
    // Once the runtime stopped: its threads have ended or are frozen for good.
    bool hasStopped() const override;

    // --- Under the scheduler mutex ---
    bool isMain() const { return isMain_; }
    std::optional<int> rank() const { return rank_; }
    bool isFull() const { return active_ >= width_; }
    const std::vector<ThreadRecord*>& executors() const { return executors_; }
    bool hasPending() const { return !pending_.empty(); }
    void enqueueLocked(Item item);
    // Pending work, handed to the caller to be dropped without the mutex.
    std::deque<Item> takePending() { return std::exchange(pending_, {}); }
    // The main queue's end: no block given to it runs from now on, and a
    // sync onto it, waiting or later, is a fault. The waiting blocks are
    // handed to the caller to be dropped without the mutex.
    std::deque<Item> closeLocked();

    // Runs the next main-queue block on the main thread; false when none is
    // waiting. Releases the mutex while the block runs.
    bool runNextOnMainThread(Scheduler::Lock& lock, ThreadRecord& self);

private:
    bool canStartAsync() const;
    // Whether the sync holding `ticket` may enter the queue now.
    bool isTurnOf(uint64_t ticket) const;
    void startWorkers();
    void workerLoop(ThreadRecord& self);
    void runAsyncItem(Scheduler::Lock& lock, ThreadRecord& self, Item item);
    void syncOnMain(Scheduler::Lock& lock, ThreadRecord& self, std::function<void()> block);
    void beginExecution(ThreadRecord& self);
    void endExecution(ThreadRecord& self);
    void removeTicket(uint64_t ticket);

    std::shared_ptr<Scheduler> scheduler_;
    std::string label_;
    QualityOfService qos_;
    int width_;
    bool isMain_;
    std::optional<int> rank_;

    std::deque<Item> pending_;
    bool closed_ = false;
    int active_ = 0;
    std::vector<ThreadRecord*> executors_;
    size_t workerCount_ = 0;
    uint64_t submitted_ = 0;
    uint64_t nextTicket_ = 1;
};

}  // namespace corvane::deterministic
