#pragma once

// The runtime of tests: a cooperative scheduler over real threads.
//
// Every queue worker, run-loop thread and started thread is a real thread,
// but exactly one of them runs at a time. Control passes only at blocking
// points (every mutex lock, semaphore wait, sync, sleep, join, run-loop and
// main-loop wait, and the end of each queue block); the next thread is
// chosen among the runnable ones by a generator seeded from Options::seed,
// so one seed always gives one interleaving and many seeds explore many.
// Virtual time moves only when nothing can run, straight to the earliest
// deadline, so waits of seconds take microseconds.
//
// The thread that constructs the runtime is the main thread. Main-queue
// blocks, those of a sync from another thread included, run only while it
// is inside runMainLoop* or runUntilIdle, exactly as a real main thread that
// is blocked elsewhere does not service its queue.
//
// Faults are reported instead of hanging: a deadlock (nothing can run, no
// deadline is pending and the main thread waits for something that cannot
// happen, or a cycle of threads waiting on each other's queues, locks or
// ends) names every thread and what it waits for; a sync onto a queue the
// caller is already running, a sync or lock against the rank tables and a
// blocking call under a state lock are reported at once. A fault raised on
// the main thread is thrown there as RuntimeFault; one raised on another
// thread (or an exception escaping a block) is recorded and rethrown from
// the main thread's next blocking call or driver. The threads caught in a
// deadlock are unwound, and queue workers then go on with their next block.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

namespace deterministic {
class Scheduler;
class DeterministicQueue;
}  // namespace deterministic

// One step of the interleaving: a thread got the turn ("run"), started a
// block ("block corvane.layout #3"), or virtual time moved ("time").
struct InterleavingEvent {
    double uptime = 0;
    std::string thread;
    std::string event;
    bool operator==(const InterleavingEvent&) const = default;
};

class DeterministicRuntime final : public Runtime {
public:
    struct Options {
        uint64_t seed = 0;
        double initialUptime = 0;
        // Wall-clock seconds are this epoch plus the uptime.
        double wallClockEpoch = 1'700'000'000;
        bool recordsTrace = true;
        // Every thread of the runtime on the processor its creator runs on,
        // which the creator keeps until the runtime stops: a benchmark then
        // measures the work and not the wake-ups across processors that
        // handing the turn from thread to thread would otherwise cost.
        bool runsOnOneProcessor = false;
        // A yield (the end of a sync or of a block) is where a test run may
        // hand the turn to another thread, so that seeds explore other
        // interleavings; real threads never stop there. Kept, the turn
        // passes only where a thread waits, as the real program's threads
        // would: a benchmark then measures the work and not hand-offs that
        // only the exploration makes.
        bool keepsTurnAtYields = false;
        // Where entries go; an in-memory log read by logEntries() when empty.
        std::shared_ptr<SystemLog> systemLog;
        // Called at destruction for each fault of another thread that never
        // reached the main thread (a thread left stuck in a wait nobody can
        // end included). By default it is written to standard error and the
        // process aborts, so no test passes over such a fault.
        std::function<void(const std::string& fault)> undeliveredFaultHandler;
    };

    DeterministicRuntime();
    explicit DeterministicRuntime(Options options);
    // Drops work that has not started and stops every thread without ever
    // hanging: idle workers and threads not yet started are unwound and
    // joined; a thread still inside a block or thread body is frozen for
    // good instead, since the objects its frames use (components declared
    // after the runtime) are usually gone by then. Destroy it on the main
    // thread.
    ~DeterministicRuntime() override;

    DeterministicRuntime(const DeterministicRuntime&) = delete;
    DeterministicRuntime& operator=(const DeterministicRuntime&) = delete;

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

    // A stop requested while no runMainLoop() runs ends the next one at once;
    // runMainLoopFor and runMainLoopUntil are not affected by it.
    void runMainLoop() override;
    void stopMainLoop() override;
    // Ends with the clock at exactly now + seconds, after everything due by
    // then has run, whatever the seed.
    void runMainLoopFor(double seconds) override;
    // The predicate is checked before the first block, after each main-queue
    // block and whenever the other threads have gone quiet, before virtual
    // time moves on. The time-out ends it like runMainLoopFor.
    bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) override;

    SystemLog& systemLog() override;

    // --- Drivers for tests (main thread only) ---

    // Runs every thread, the main queue included, until nothing can run and
    // no deadline is pending (true), or until the next deadline lies beyond
    // `horizonSeconds` of virtual time from now (false, with the clock at
    // the horizon; a repeating timer never lets it go idle). Work due within
    // the horizon runs, so runUntilIdle(0) runs what can run now. If a thread
    // other than the main one then still waits for anything but new work, it
    // never can: that is reported as a deadlock. Without a horizon, time that
    // keeps moving on without end (a repeating timer, a sleeping loop) is
    // reported as a runaway instead of hanging.
    bool runUntilIdle(double horizonSeconds = std::numeric_limits<double>::infinity());
    // Lets `seconds` of virtual time pass while the main thread is busy
    // elsewhere: other threads run, everything due by then included, the
    // main queue does not. advance(0) lets what can run now run.
    void advance(double seconds);
    // Ends the main queue as a production runtime's end does once the
    // application's loop is gone: the blocks waiting on it are dropped, and
    // so is every block given to it later; a sync onto it is a fault. The
    // other queues and threads go on.
    void closeMainQueue();

    uint64_t seed() const;
    // The first 100 000 events of the interleaving.
    std::vector<InterleavingEvent> trace() const;
    // Every fault raised so far, in order, delivered or not.
    std::vector<std::string> faults() const;
    // Every thread and what it does now, as in a deadlock report.
    std::string threadReport() const;
    // The entries of the default in-memory log.
    std::vector<LogEntry> logEntries() const;

private:
    Options options_;
    std::shared_ptr<SystemLog> systemLog_;
    std::unique_ptr<Clock> clock_;
    std::shared_ptr<deterministic::Scheduler> scheduler_;
    std::shared_ptr<deterministic::DeterministicQueue> mainQueue_;
    bool stopRequested_ = false;  // under the scheduler mutex
};

}  // namespace corvane
