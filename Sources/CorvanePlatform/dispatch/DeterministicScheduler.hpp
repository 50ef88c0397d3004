#pragma once

// The core of the deterministic runtime: the threads it runs one at a time,
// the turn that passes between them, virtual time and its deadlines, and
// the faults it records. Everything here is guarded by one mutex; the
// runtime's objects take it, change their own state and call waitUntil,
// which hands the turn on until the wait is over.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeChecks.hpp"
#include "CorvanePlatform/dispatch/SharedProcessor.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::deterministic {

// Unwinds a thread caught in a deadlock or still blocked when the runtime
// stops. It is not a std::exception, so code that catches those lets it by.
struct SchedulerAbort {};

// A fault raised on a thread other than the main one: recorded and already
// waiting for the main thread when it is thrown, so when it escapes a block
// later it is not recorded a second time, even if the main thread has taken
// it by then.
class QueuedRuntimeFault : public RuntimeFault {
public:
    using RuntimeFault::RuntimeFault;
};

class DeterministicQueue;
class DeterministicMutex;
struct ThreadRecord;

enum class WaitKind {
    ready,      // yielded the turn, runnable at once
    idle,       // a queue worker or run loop waiting for new work
    mainLoop,   // the main thread servicing its queue
    untilIdle,  // the main thread waiting for everything to go quiet
    sync,
    mainSync,
    lock,
    semaphore,
    sleep,
    join,
    shutdown,
};

struct Wait {
    Wait() = default;
    Wait(WaitKind kind, std::string description, std::function<bool()> isSatisfied = {})
        : kind(kind), description(std::move(description)), isSatisfied(std::move(isSatisfied)) {}

    WaitKind kind = WaitKind::ready;
    std::string description;
    // Evaluated under the scheduler mutex; never user code.
    std::function<bool()> isSatisfied;
    std::optional<double> deadline;
    // For the main thread's drivers: the wait ends (timedOut) once nothing
    // else can run before this uptime, so work due at the horizon itself
    // still runs first, whatever the seed.
    std::optional<double> horizon;
    // The main thread re-checks a predicate whenever the others go quiet.
    bool rechecksWhenQuiet = false;
    // What it waits on, for the wait-for graph.
    const DeterministicQueue* queue = nullptr;
    const DeterministicMutex* mutex = nullptr;
    const ThreadRecord* thread = nullptr;
};

enum class WakeReason {
    satisfied,
    timedOut,
    quiet,      // untilIdle: nothing can run and no deadline is pending
    recheck,    // rechecksWhenQuiet: time is about to move on
    abandoned,  // the thread is unwinding and must not block again
};

struct ThreadRecord {
    enum class Phase { ready, running, blocked, finished };

    size_t index = 0;
    std::string name;
    bool isMain = false;
    std::thread osThread;
    // Notified when the thread is given the turn, after the granting thread
    // let go of the scheduler mutex, so the woken thread never has to wait
    // for the mutex as well.
    std::condition_variable turn;
    Phase phase = Phase::ready;
    Wait wait;
    WakeReason release = WakeReason::satisfied;
    bool released = false;
    uint64_t blockedAtSwitch = 0;
    bool aborted = false;
    // Frames of blocks or thread bodies on this thread's stack. A thread
    // inside user code when the runtime stops is frozen, never unwound:
    // the objects those frames use may already be gone.
    int userDepth = 0;
    // Main-queue blocks on the main thread's stack.
    int mainBlockDepth = 0;
    bool frozen = false;
    std::optional<std::string> faultToRaise;
    std::vector<const DeterministicQueue*> queueStack;
    std::vector<const Mutex*> heldLocks;
    std::function<void(ThreadRecord&)> body;
};

// Delayed or repeating work waiting for its deadline.
struct TimerState final : WorkHandle {
    std::shared_ptr<DeterministicQueue> queue;
    std::function<void()> block;
    double interval = 0;
    std::atomic<bool> cancelled{false};
    // A repeating timer whose last firing has not started skips the next.
    bool firingPending = false;

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    // Long randomised tests switch millions of times; the start of the
    // interleaving is what tells runs apart.
    static constexpr size_t kTraceLimit = 100'000;

    using Lock = std::unique_lock<std::mutex>;

    // The calling thread becomes the main thread.
    explicit Scheduler(const DeterministicRuntime::Options& options);
    ~Scheduler();

    // Drops pending work and stops every other thread: threads outside user
    // code are unwound and joined, threads inside it are frozen for good.
    // Called on the main thread.
    void shutdown();

    std::mutex& mutex() { return mutex_; }
    double now() const { return now_.load(); }
    double wallClockEpoch() const { return wallClockEpoch_; }
    uint64_t seed() const { return seed_; }
    bool isShuttingDown() const { return shuttingDown_; }

    // --- Threads (under the mutex) ---
    ThreadRecord* currentThread();
    ThreadRecord& mainThread() { return *main_; }
    // The calling thread's record; a RuntimeFault for threads this runtime
    // does not run, which must not block under it.
    ThreadRecord& requireManaged(Lock& lock, const std::string& operation);
    // The same, with the operation's text built only for the fault.
    template <class Describe>
    ThreadRecord& requireManagedDescribed(Lock&, Describe&& describe) {
        ThreadRecord* self = currentThread();
        if (!self) throw RuntimeFault(std::forward<Describe>(describe)() + " from a thread that the deterministic runtime does not run");
        if (shuttingDown_ && self->isMain) throw RuntimeFault(std::forward<Describe>(describe)() + " after the runtime stopped");
        return *self;
    }
    ThreadRecord& requireMain(Lock& lock, const std::string& operation);
    // Before every blocking call: a fault waiting for the main thread is
    // thrown, a state lock held across the call is a fault.
    void beforeBlocking(Lock& lock, ThreadRecord& self, const std::string& operation);
    // The same, with the operation's text built only for a fault: the
    // busiest calls (locks, syncs) would otherwise build it every time.
    template <class Describe>
    void beforeBlockingDescribed(Lock&, ThreadRecord& self, Describe&& describe) {
        interrupt(self);
        if (StateLock::heldByCurrentThread() == 0) return;
        if (auto violation = runtime_checks::stateLockViolation(std::forward<Describe>(describe)())) raise(self, *violation);
    }
    // `bodyIsUserCode`: a thread body of the runtime's user rather than a
    // queue worker's loop.
    ThreadRecord& spawn(std::string name, std::function<void(ThreadRecord&)> body, bool bodyIsUserCode);

    // --- Turns (under the mutex) ---
    WakeReason waitUntil(Lock& lock, ThreadRecord& self, Wait wait);
    void yield(Lock& lock, ThreadRecord& self);

    // --- Time (under the mutex) ---
    std::shared_ptr<WorkHandle> addTimer(std::shared_ptr<DeterministicQueue> queue, double delay, double interval,
                                         std::function<void()> block);
    // Shared pointers whose last owner may be user code are dropped here and
    // released by a thread after it lets go of the mutex.
    std::vector<std::shared_ptr<void>> takeGraveyard() { return std::exchange(graveyard_, {}); }

    // runUntilIdle without a horizon starts counting the moves of virtual
    // time from here; too many of them are reported as a runaway.
    void beginUntilIdle() { untilIdleAdvances_ = 0; }

    // --- Faults (under the mutex) ---
    [[noreturn]] void raise(ThreadRecord& self, const std::string& message);
    void recordEscaped(ThreadRecord& self, const std::string& where, std::exception_ptr exception);

    // --- Trace and reports ---
    // The event's text is built only when the trace is kept: every block a
    // queue runs is an event, and most runtimes keep no trace.
    template <class Describe>
    void traceEvent(const ThreadRecord& thread, Describe&& describe) {
        if (keepsTrace()) record({now(), thread.name, std::forward<Describe>(describe)()});
    }
    void record(InterleavingEvent event);
    // Whether an event would still be kept; a full trace keeps no more, so
    // nothing need be built for it.
    bool keepsTrace() const { return recordsTrace_ && trace_.size() <= kTraceLimit; }
    std::vector<InterleavingEvent> trace();
    std::vector<std::string> faults();
    std::string threadReport();
    std::string threadReportLocked() const;
    // The main queue heads the main thread's stack; with
    // `mainAlways` false, only while a main-queue block runs (a test's
    // own code on the main thread is not on any queue).
    std::vector<runtime_checks::QueueOnStack> queueStackOf(const ThreadRecord& thread, bool mainAlways = true) const;

    void registerQueue(const std::shared_ptr<DeterministicQueue>& queue);

private:
    struct TimerDeadline {
        double uptime;
        uint64_t sequence;
        std::shared_ptr<TimerState> timer;
        bool operator>(const TimerDeadline& other) const {
            return uptime != other.uptime ? uptime > other.uptime : sequence > other.sequence;
        }
    };

    void threadMain(ThreadRecord& self);
    void stopThreads();
    // A thread left waiting for something nobody will do is a fault of the
    // test, even though no driver ran into it.
    void reportThreadsStuckAtShutdown();
    void switchAway(Lock& lock, ThreadRecord& self);
    ThreadRecord& pickNext();
    void grant(ThreadRecord& next);
    // Lets go of the mutex and wakes the thread just granted the turn.
    void handOver(Lock& lock, ThreadRecord& next);
    bool isRunnable(const ThreadRecord& thread) const;
    // Throws what the thread must raise now that it has the turn.
    bool interrupt(ThreadRecord& self);

    void fireDueTimers();
    std::optional<double> earliestDeadline();
    // A thread other than the main one blocked on something but new work.
    bool anyThreadStuck() const;
    void advanceTo(double uptime);
    // A main thread running until idle with no horizon while time moves on
    // without end: reported to it instead of hanging the test.
    bool isRunawayUntilIdle();
    void reportRunaway();

    // Deadlocks (DeterministicDeadlocks.cpp).
    void handleStall();
    // Reports a cycle of waits that `wait` would close; true when the
    // calling thread is unwinding and must give up the wait instead.
    bool checkForCycle(ThreadRecord& self, const Wait& wait);
    std::vector<ThreadRecord*> waitTargets(const ThreadRecord& thread, const Wait& wait, const ThreadRecord& self, const Wait& selfWait) const;
    bool findCycle(ThreadRecord& self, const Wait& selfWait, ThreadRecord& at, const Wait& atWait, std::vector<ThreadRecord*>& path) const;
    void deliverDeadlock(const std::string& report, const std::vector<ThreadRecord*>& involved);
    std::string describeThread(const ThreadRecord& thread) const;
    std::string describeWait(const Wait& wait) const;

    std::mutex mutex_;
    // Distinguishes this scheduler from every other of the process, ever.
    const std::uint64_t serial_;
    // Set at construction only: new threads read it without the mutex.
    std::optional<SharedProcessor> processor_;
    const uint64_t seed_;
    const double wallClockEpoch_;
    const bool recordsTrace_;
    const bool keepsTurnAtYields_;
    std::function<void(const std::string&)> undeliveredFaultHandler_;
    // The seeded choice among runnable threads; its engine lives in the .cpp
    // so that users of the scheduler do not compile <random>.
    struct RandomEngine;
    std::unique_ptr<RandomEngine> random_;
    std::atomic<double> now_;

    std::vector<std::unique_ptr<ThreadRecord>> threads_;
    std::unordered_map<std::thread::id, ThreadRecord*> byOsThread_;
    ThreadRecord* main_ = nullptr;
    ThreadRecord* running_ = nullptr;
    uint64_t switches_ = 0;
    bool shuttingDown_ = false;

    std::priority_queue<TimerDeadline, std::vector<TimerDeadline>, std::greater<>> timers_;
    uint64_t nextTimerSequence_ = 0;
    uint64_t untilIdleAdvances_ = 0;
    std::vector<std::shared_ptr<void>> graveyard_;
    // pickNext's working list, kept to spare an allocation per turn.
    std::vector<ThreadRecord*> runnable_;
    std::vector<std::weak_ptr<DeterministicQueue>> queues_;

    std::vector<std::string> faults_;
    std::vector<std::string> pendingFaults_;
    std::vector<InterleavingEvent> trace_;
};

}  // namespace corvane::deterministic
