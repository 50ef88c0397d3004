#pragma once

// Mutexes, semaphores, threads and run loops of the deterministic runtime.
// Their state lives under the scheduler mutex; every wait goes through the
// scheduler, so it is a point where another thread may take the turn.

#include "CorvanePlatform/dispatch/DeterministicScheduler.hpp"

#include <deque>

namespace corvane::deterministic {

// Mutexes and semaphores keep themselves alive while a thread waits on
// them, so that the runtime can still ask at its end whether the wait is
// over after the test has dropped them.
class DeterministicMutex final : public Mutex, public std::enable_shared_from_this<DeterministicMutex> {
public:
    DeterministicMutex(std::shared_ptr<Scheduler> scheduler, std::string name, bool recursive);

    void lock() override;
    void unlock() override;
    bool try_lock() override;
    const std::string& name() const override { return name_; }
    int rank() const override { return rank_; }
    bool isRecursive() const override { return recursive_; }

    // Under the scheduler mutex.
    const ThreadRecord* owner() const { return owner_; }

private:
    void take(ThreadRecord& self);

    std::shared_ptr<Scheduler> scheduler_;
    std::string name_;
    int rank_;
    bool recursive_;
    ThreadRecord* owner_ = nullptr;
    int depth_ = 0;
};

class DeterministicSemaphore final : public Semaphore, public std::enable_shared_from_this<DeterministicSemaphore> {
public:
    DeterministicSemaphore(std::shared_ptr<Scheduler> scheduler, int initialValue) : scheduler_(std::move(scheduler)), count_(initialValue) {}

    void signal() override;
    void wait() override;
    bool wait(double timeoutSeconds) override;
    bool waitGivingUpAfter(double timeoutSeconds) override;

private:
    // Who gave one signal: the queues the signalling thread was running.
    struct Signaller {
        const ThreadRecord* thread = nullptr;
        std::vector<std::pair<std::string, std::optional<int>>> queues;
    };

    bool waitUntil(std::optional<double> deadline, bool checksRanks = true);
    void checkRanksOfConsumedSignal(ThreadRecord& self);

    std::shared_ptr<Scheduler> scheduler_;
    long count_;
    // One per signal not yet consumed, oldest first; the initial value's
    // permits have none and are consumed first.
    std::deque<Signaller> signallers_;
};

class DeterministicThread final : public Thread {
public:
    DeterministicThread(std::shared_ptr<Scheduler> scheduler, ThreadRecord& record) : scheduler_(std::move(scheduler)), record_(&record) {}

    const std::string& name() const override { return record_->name; }
    void join() override;
    bool isCurrent() const override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    ThreadRecord* record_;
};

class DeterministicRunLoop final : public RunLoop {
public:
    DeterministicRunLoop(std::shared_ptr<Scheduler> scheduler, std::string name) : scheduler_(std::move(scheduler)), name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    void run() override;
    void stop() override;
    void wake() override;
    void perform(std::function<void()> block) override;
    bool isCurrent() const override;
    bool isRunning() const override;

private:
    void runLoop(Scheduler::Lock& lock, ThreadRecord& self);

    std::shared_ptr<Scheduler> scheduler_;
    std::string name_;
    std::deque<std::function<void()>> blocks_;
    bool stopped_ = false;
    bool woken_ = false;
    ThreadRecord* runner_ = nullptr;
    uint64_t performed_ = 0;
};

}  // namespace corvane::deterministic
