#pragma once

// The one runtime that core code uses for queues, threads, locks, time and the
// system log. Nothing outside this directory creates std::thread, std::mutex,
// sleeps or reads a steady clock: the deterministic implementation can then
// schedule every thread and move time itself, so tests run in microseconds and
// the same seed reproduces the same interleaving.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

enum class QualityOfService { userInteractive, userInitiated, unspecified, utility, background };

// A piece of delayed or repeating work that can be called off. Cancelling is
// idempotent; work whose handle was cancelled before it started never runs.
class WorkHandle {
public:
    virtual ~WorkHandle() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    virtual const std::string& label() const = 0;
    virtual QualityOfService qualityOfService() const = 0;
    // 1 for a serial queue.
    virtual int width() const = 0;

    virtual void async(std::function<void()> block) = 0;
    // Runs the block on this queue and waits for it. A sync onto a queue the
    // calling thread is already running, or against the queue ranks, is a
    // programming error that the runtime reports instead of hanging.
    virtual void sync(std::function<void()> block) = 0;
    // Runs after `delaySeconds` of uptime; ties run in submission order.
    virtual std::shared_ptr<WorkHandle> asyncAfter(double delaySeconds, std::function<void()> block) = 0;

    // Whether the calling thread is running a block of this queue.
    virtual bool isCurrent() const = 0;
    // Whether the runtime has stopped this queue and every block it had
    // begun has ended: it runs nothing more, and a sync onto it is a fault.
    virtual bool hasStopped() const = 0;

    template <class F>
    auto syncResult(F&& f) -> decltype(f()) {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<F>(f));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // Model operations assert that they run on their queue.
    void assertCurrent(std::string_view operation = {}) const {
        if (!isCurrent()) {
            throw std::logic_error("not on queue " + label() + (operation.empty() ? "" : ": " + std::string(operation)));
        }
    }
};

// A lock with a name and a rank. A thread may take a lock only when its rank
// is above the rank of every lock the thread already holds; anything else is
// thrown at once as RuntimeFault naming both locks, in every build, before it
// can deadlock a desktop. try_lock follows the same rule.
class Mutex {
public:
    virtual ~Mutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool try_lock() = 0;
    virtual const std::string& name() const = 0;
    virtual int rank() const = 0;
    virtual bool isRecursive() const = 0;
};

// One state record behind one lock. `withLock` keeps critical sections short
// and makes it hard to call out while holding the lock: return what to do
// next and do it after the call.
template <class T>
class Locked {
public:
    Locked(std::shared_ptr<Mutex> mutex, T initial = T{}) : mutex_(std::move(mutex)), value_(std::move(initial)) {}

    // decltype(auto) rather than a trailing return type, so that a generic
    // lambda is instantiated only for the overload that is chosen.
    template <class F>
    decltype(auto) withLock(F&& f) {
        std::lock_guard<Mutex> guard(*mutex_);
        return f(value_);
    }

    template <class F>
    decltype(auto) withLock(F&& f) const {
        std::lock_guard<Mutex> guard(*mutex_);
        return f(value_);
    }

    T snapshot() const {
        std::lock_guard<Mutex> guard(*mutex_);
        return value_;
    }

private:
    std::shared_ptr<Mutex> mutex_;
    T value_;
};

class Semaphore {
public:
    virtual ~Semaphore() = default;
    virtual void signal() = 0;
    virtual void wait() = 0;
    // False when the time-out passed without a signal.
    virtual bool wait(double timeoutSeconds) = 0;
    // Like wait(timeoutSeconds), for a hand-off that lets a higher-ranked
    // queue (the main thread) run its pending work first. Giving up after the
    // time-out, it can stall the waiter but never deadlock, so the queue-rank
    // check that every other wait gets does not apply.
    virtual bool waitGivingUpAfter(double timeoutSeconds) { return wait(timeoutSeconds); }
};

// A thread that runs its own loop of performed blocks until stopped, for
// sources that need a thread of their own (event taps).
class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual const std::string& name() const = 0;
    // Runs on the calling thread until stop(); returns at once if already stopped.
    virtual void run() = 0;
    // Callable from any thread.
    virtual void stop() = 0;
    virtual void wake() = 0;
    virtual void perform(std::function<void()> block) = 0;
    virtual bool isCurrent() const = 0;
    virtual bool isRunning() const = 0;
};

class Thread {
public:
    virtual ~Thread() = default;
    virtual const std::string& name() const = 0;
    virtual void join() = 0;
    virtual bool isCurrent() const = 0;
};

enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

struct LogEntry {
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::info;
    std::string message;
    // Message text is private by default: the production log redacts it
    // unless the process runs with private data shown.
    bool isPrivate = true;
    double uptime = 0;
};

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const LogEntry& entry) = 0;
    // Whether entries of the level are kept, so that callers need not build
    // messages that would be dropped.
    virtual bool writes(LogLevel) const { return true; }
};

inline constexpr std::string_view kLogSubsystem = "com.halvorne.corvane";
inline constexpr std::string_view kMainQueueLabel = "corvane.main-thread";

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds of system uptime: every deadline, age and cooldown.
    virtual double uptime() const = 0;
    // Seconds since 1970, only for persisted records.
    virtual double wallClockSeconds() const = 0;
};

// A category of the system log, e.g. Logger(runtime, "layout"). It needs
// only a clock and the log, so components that hold no runtime can log too.
class Runtime;
class Logger {
public:
    Logger(const Clock& clock, SystemLog& systemLog, std::string category)
        : clock_(&clock), systemLog_(&systemLog), category_(std::move(category)) {}
    Logger(Runtime& runtime, std::string category);

    // Message text is private unless a caller says otherwise.
    void log(LogLevel level, std::string message, bool isPrivate = true) const;
    // Writes with an uptime the caller already read, so one event carries one time.
    void log(LogLevel level, std::string message, bool isPrivate, double uptime) const;
    void debug(std::string message) const { log(LogLevel::debug, std::move(message)); }
    void info(std::string message) const { log(LogLevel::info, std::move(message)); }
    void notice(std::string message) const { log(LogLevel::notice, std::move(message)); }
    void error(std::string message) const { log(LogLevel::error, std::move(message)); }
    void fault(std::string message) const { log(LogLevel::fault, std::move(message)); }
    bool writes(LogLevel level) const { return systemLog_->writes(level); }
    const std::string& category() const { return category_; }

private:
    const Clock* clock_;
    SystemLog* systemLog_;
    std::string category_;
};

// Raised by the runtime for faults it detects: deadlocks, lock and queue rank
// violations, a sync onto the calling queue, a blocking call made while a
// state lock is held. Thrown from the offending call; the deterministic
// runtime also hands faults of other threads to the main thread.
class RuntimeFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Runtime {
public:
    virtual ~Runtime() = default;

    virtual const Clock& clock() const = 0;
    double uptime() const { return clock().uptime(); }

    virtual std::shared_ptr<DispatchQueue> mainQueue() = 0;
    virtual std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos = QualityOfService::unspecified) = 0;
    virtual std::shared_ptr<DispatchQueue> makeConcurrentQueue(std::string label, int width, QualityOfService qos = QualityOfService::unspecified) = 0;
    virtual bool isMainThread() const = 0;

    // The rank comes from the lock table; a name missing from it is a leaf lock.
    virtual std::shared_ptr<Mutex> makeMutex(std::string name) = 0;
    virtual std::shared_ptr<Mutex> makeRecursiveMutex(std::string name) = 0;
    virtual std::shared_ptr<Semaphore> makeSemaphore(int initialValue = 0) = 0;

    // First run after `initialDelay`, then every `interval`, until cancelled.
    virtual std::shared_ptr<WorkHandle> scheduleRepeatingTimer(std::shared_ptr<DispatchQueue> queue, double initialDelay, double interval,
                                                               std::function<void()> block) = 0;

    virtual std::shared_ptr<RunLoop> makeRunLoop(std::string name) = 0;
    virtual std::shared_ptr<Thread> startThread(std::string name, QualityOfService qos, std::function<void()> body) = 0;

    // Blocks the calling thread for `seconds` of uptime (the production
    // "waiter" of components that wait between checks).
    virtual void sleep(double seconds) = 0;

    // The main run loop: runs main-queue blocks on the calling (main) thread.
    virtual void runMainLoop() = 0;                // until stopMainLoop()
    // Callable from any thread. A stop requested while no runMainLoop() runs
    // ends the next one at once; runMainLoopFor/Until are not affected.
    virtual void stopMainLoop() = 0;
    virtual void runMainLoopFor(double seconds) = 0;
    // Runs until the predicate holds (checked after each block) or the time-out passes.
    virtual bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) = 0;

    virtual SystemLog& systemLog() = 0;
};

// Rank tables: one place that orders every named lock and queue.
namespace ranks {
// A lock may be taken only when its rank is above every lock the thread
// holds, so outer (transaction) locks have low ranks. Locks not in the table
// are leaves: nothing else is taken while one is held.
int lockRank(std::string_view name);
inline constexpr int kLeafLockRank = 1'000'000;
// A sync hop only goes from a higher-ranked queue to a lower one; queues not
// in the table are only checked for cycles.
std::optional<int> queueRank(std::string_view label);
inline constexpr int kMainQueueRank = 1000;
}  // namespace ranks

}  // namespace corvane
