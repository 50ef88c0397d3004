#pragma once

// What every object of the production runtime shares with its runtime: the
// clock, the log for faults that cannot be thrown to a caller, which thread
// is the main thread, and what each thread is running and holding (for the
// rank checks and "am I on this queue").

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeChecks.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::production {

// Seconds since boot from the monotonic clock, which does not jump when the
// wall clock is set.
double monotonicUptime();

class ProductionClock final : public Clock {
public:
    double uptime() const override { return monotonicUptime(); }
    double wallClockSeconds() const override;
};

struct ThreadState {
    std::vector<const Mutex*> heldLocks;
    // Queues whose blocks run on this thread now, outermost first (a sync
    // runs its block on the calling thread, so nested syncs stack up).
    std::vector<const DispatchQueue*> queueStack;
};

ThreadState& currentThreadState();

class Shared {
public:
    Shared(std::shared_ptr<SystemLog> log, std::thread::id mainThread, std::function<void()> settleMemoryBeforeSleeping = {})
        : log_(std::move(log)), mainThread_(mainThread), settleMemoryBeforeSleeping_(std::move(settleMemoryBeforeSleeping)) {}
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    const ProductionClock& clock() const { return clock_; }
    SystemLog& log() { return *log_; }
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // The queues of the calling thread's stack, the main queue first on the
    // main thread, for the queue rank check.
    std::vector<runtime_checks::QueueOnStack> queueStackOfCurrentThread() const;

    // Called on a thread of the runtime about to sleep with nothing to do,
    // without a lock of the runtime held.
    void settleMemoryBeforeSleeping() const {
        if (settleMemoryBeforeSleeping_) settleMemoryBeforeSleeping_();
    }

    // An exception that escaped a block has nobody to be thrown to: it is
    // logged at fault level and the queue goes on.
    void logEscapedException(const std::string& where, std::exception_ptr exception);

    // A worker whose queue went away from one of its own blocks cannot be
    // joined by the queue; it is kept here instead and joined when the
    // runtime ends, so that no thread of the runtime outlives it (a thread
    // still running its exit handlers then would still own its per-thread
    // state, such as the TLS library's, while the process ends).
    void adoptReleasedWorker(std::thread worker);
    void joinReleasedWorkers();

private:
    std::shared_ptr<SystemLog> log_;
    std::thread::id mainThread_;
    std::function<void()> settleMemoryBeforeSleeping_;
    ProductionClock clock_;
    std::mutex releasedWorkersMutex_;
    std::vector<std::thread> releasedWorkers_;
};

// Throws RuntimeFault when a state lock is held across `operation`.
void requireNoStateLockHeld(std::string_view operation);

// Names the calling OS thread (the kernel keeps 15 characters).
void nameCurrentThread(const std::string& name);

}  // namespace corvane::production
