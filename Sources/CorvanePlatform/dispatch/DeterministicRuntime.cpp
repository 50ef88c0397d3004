/*
 * Puts one shared scheduler behind the runtime's public interface. The factories pass that
 * scheduler to the queues, locks, timers and threads they create, so these objects take turns
 * under the same mutex and virtual clock. The main-queue drivers share one shape: take the mutex,
 * check for the main thread, then alternate between running a main-queue block and calling
 * waitUntil, whose WakeReason decides whether to go round again or return. Time limits are passed
 * as a horizon on the wait, and the scheduler decides when it is reached.
 */
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"

#include "CorvanePlatform/dispatch/DeterministicPrimitives.hpp"
#include "CorvanePlatform/dispatch/DeterministicQueue.hpp"
#include "CorvanePlatform/dispatch/InMemorySystemLog.hpp"

#include <stdexcept>

namespace corvane {

using namespace deterministic;

namespace {

// Both readings come from the scheduler's virtual uptime, so they move together and stand still
// while threads run. With an epoch of 1'700'000'000 and an uptime of 2.5, wallClockSeconds() gives
// 1'700'000'002.5.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::shared_ptr<const Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}
    double uptime() const override { return scheduler_->now(); }
    double wallClockSeconds() const override { return scheduler_->wallClockEpoch() + scheduler_->now(); }

private:
    std::shared_ptr<const Scheduler> scheduler_;
};

}  // namespace

DeterministicRuntime::DeterministicRuntime() : DeterministicRuntime(Options{}) {}

DeterministicRuntime::DeterministicRuntime(Options options) : options_(std::move(options)) {
    systemLog_ = options_.systemLog ? options_.systemLog : std::make_shared<InMemorySystemLog>();
    // The scheduler records the thread that constructs it as the main thread, so this line fixes
    // which thread may use the drivers. The clock and main queue below need the scheduler to exist
    // first.
    scheduler_ = std::make_shared<Scheduler>(options_);
    clock_ = std::make_unique<VirtualClock>(scheduler_);
    mainQueue_ = std::make_shared<DeterministicQueue>(scheduler_, std::string(kMainQueueLabel), QualityOfService::userInteractive, 1, true);
    Scheduler::Lock lock(scheduler_->mutex());
    // The scheduler's queue list is shared state that shutdown() walks, so registration needs the
    // mutex, here as in makeConcurrentQueue.
    scheduler_->registerQueue(mainQueue_);
}

// Shutdown is explicit because the queues, locks and threads handed out hold the scheduler too:
// releasing scheduler_ alone might not end it. It also runs before the members are destroyed,
// while the main queue still exists.
DeterministicRuntime::~DeterministicRuntime() { scheduler_->shutdown(); }

const Clock& DeterministicRuntime::clock() const { return *clock_; }

// ---------------------------------------------------------------------------
// Factories

std::shared_ptr<DispatchQueue> DeterministicRuntime::mainQueue() { return mainQueue_; }

std::shared_ptr<DispatchQueue> DeterministicRuntime::makeSerialQueue(std::string label, QualityOfService qos) {
    return makeConcurrentQueue(std::move(label), 1, qos);
}

std::shared_ptr<DispatchQueue> DeterministicRuntime::makeConcurrentQueue(std::string label, int width, QualityOfService qos) {
    // Checked before a queue is built, so a width of 0 or less leaves nothing registered.
    if (width < 1) throw std::invalid_argument("queue width must be at least 1");
    auto queue = std::make_shared<DeterministicQueue>(scheduler_, std::move(label), qos, width, false);
    Scheduler::Lock lock(scheduler_->mutex());
    scheduler_->registerQueue(queue);
    return queue;
}

bool DeterministicRuntime::isMainThread() const {
    Scheduler::Lock lock(scheduler_->mutex());
    // A thread unknown to the scheduler has a null record, which compares unequal, so the answer
    // there is false and not a fault.
    return scheduler_->currentThread() == &scheduler_->mainThread();
}

std::shared_ptr<Mutex> DeterministicRuntime::makeMutex(std::string name) {
    return std::make_shared<DeterministicMutex>(scheduler_, std::move(name), false);
}

std::shared_ptr<Mutex> DeterministicRuntime::makeRecursiveMutex(std::string name) {
    return std::make_shared<DeterministicMutex>(scheduler_, std::move(name), true);
}

std::shared_ptr<Semaphore> DeterministicRuntime::makeSemaphore(int initialValue) {
    return std::make_shared<DeterministicSemaphore>(scheduler_, initialValue);
}

std::shared_ptr<WorkHandle> DeterministicRuntime::scheduleRepeatingTimer(std::shared_ptr<DispatchQueue> queue, double initialDelay,
                                                                         double interval, std::function<void()> block) {
    // A null queue or one of another class ends up as a null target, so both throw here.
    auto target = std::dynamic_pointer_cast<DeterministicQueue>(queue);
    if (!target) throw std::invalid_argument("repeating timer on a queue of another runtime");
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The scheduler re-arms a timer only when its interval is above zero, so a zero let through
    // would fire once and stop.
    if (!(interval > 0)) throw std::invalid_argument("repeating timer interval must be positive");
    Scheduler::Lock lock(scheduler_->mutex());
    return scheduler_->addTimer(std::move(target), initialDelay, interval, std::move(block));
}

std::shared_ptr<RunLoop> DeterministicRuntime::makeRunLoop(std::string name) {
    return std::make_shared<DeterministicRunLoop>(scheduler_, std::move(name));
}

std::shared_ptr<Thread> DeterministicRuntime::startThread(std::string name, QualityOfService, std::function<void()> body) {
    Scheduler::Lock lock(scheduler_->mutex());
    // The mutex stays held until the record is complete, because the new thread's first step after
    // pinning is to take it. The final true marks the body as user code, which makes shutdown
    // freeze the thread in place and not unwind it. The quality of service is not used.
    ThreadRecord& record = scheduler_->spawn(std::move(name), [body = std::move(body)](ThreadRecord&) { body(); }, true);
    return std::make_shared<DeterministicThread>(scheduler_, record);
}

SystemLog& DeterministicRuntime::systemLog() { return *systemLog_; }

// ---------------------------------------------------------------------------
// Waiting

void DeterministicRuntime::sleep(double seconds) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireManaged(lock, "sleep");
    scheduler.beforeBlocking(lock, self, "sleep");
    // Zero or a negative duration passes no virtual time, but still offers the turn to another
    // thread.
    if (seconds <= 0) {
        scheduler.yield(lock, self);
        return;
    }
    Wait elapsed{WaitKind::sleep, "sleep"};
    // A deadline is a moment virtual time may jump to: at uptime 10, sleep(0.5) sets 10.5, and the
    // clock gets there once nothing can run before it. The wait has no predicate, so apart from
    // time only a fault or shutdown ends it.
    elapsed.deadline = scheduler.now() + seconds;
    scheduler.waitUntil(lock, self, std::move(elapsed));
}

void DeterministicRuntime::advance(double seconds) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireMain(lock, "advance");
    scheduler.beforeBlocking(lock, self, "advance");
    Wait elapsed{WaitKind::sleep, "advance of virtual time"};
    // A horizon, unlike a deadline, lets everything due up to and including that moment run first.
    // At uptime 10, advance(2) sets 12: a timer due at 12 fires, while one due at 12.5 does not
    // and the clock stops at 12. Negative input counts as 0.
    elapsed.horizon = scheduler.now() + std::max(0.0, seconds);
    scheduler.waitUntil(lock, self, std::move(elapsed));
}

// ---------------------------------------------------------------------------
// The main loop

void DeterministicRuntime::runMainLoop() {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireMain(lock, "runMainLoop");
    scheduler.beforeBlocking(lock, self, "runMainLoop");
    for (;;) {
        // Reading the flag also clears it, so one request ends one loop. It is tested before each
        // block, so a stop made inside a block leaves the blocks behind it queued.
        if (std::exchange(stopRequested_, false)) return;
        if (mainQueue_->runNextOnMainThread(lock, self)) continue;
        // The predicate includes the flag because another thread may ask for the stop while the
        // queue is empty; pending work alone would not wake the main thread then.
        Wait work{WaitKind::mainLoop, "main loop until stopped", [this] { return stopRequested_ || mainQueue_->hasPending(); }};
        if (scheduler.waitUntil(lock, self, std::move(work)) == WakeReason::abandoned) return;
    }
}

void DeterministicRuntime::stopMainLoop() {
    Scheduler::Lock lock(scheduler_->mutex());
    // No notification is needed: the scheduler evaluates the main thread's predicate again
    // whenever it picks the next thread.
    stopRequested_ = true;
}

void DeterministicRuntime::runMainLoopFor(double seconds) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireMain(lock, "runMainLoopFor");
    scheduler.beforeBlocking(lock, self, "runMainLoopFor");
    // Fixed once before the loop, so blocks that let virtual time pass use up the allowance and do
    // not extend it.
    const double horizon = scheduler.now() + std::max(0.0, seconds);
    for (;;) {
        if (mainQueue_->runNextOnMainThread(lock, self)) continue;
        Wait work{WaitKind::mainLoop, "main loop", [this] { return mainQueue_->hasPending(); }};
        work.horizon = horizon;
        const WakeReason reason = scheduler.waitUntil(lock, self, std::move(work));
        if (reason == WakeReason::timedOut || reason == WakeReason::abandoned) return;
    }
}

bool DeterministicRuntime::runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireMain(lock, "runMainLoopUntil");
    scheduler.beforeBlocking(lock, self, "runMainLoopUntil");
    const double horizon = scheduler.now() + std::max(0.0, timeoutSeconds);
    for (;;) {
        // The predicate is the caller's code and may call into the runtime, which takes this
        // non-recursive mutex; holding it here would block the thread on itself.
        lock.unlock();
        const bool holds = predicate();
        lock.lock();
        if (holds) return true;
        if (mainQueue_->runNextOnMainThread(lock, self)) continue;
        Wait work{WaitKind::mainLoop, "main loop until a condition holds", [this] { return mainQueue_->hasPending(); }};
        work.horizon = horizon;
        // Makes the scheduler wake this wait with a recheck once the other threads have gone
        // quiet, which brings the loop back to the predicate before the clock moves.
        work.rechecksWhenQuiet = true;
        const WakeReason reason = scheduler.waitUntil(lock, self, std::move(work));
        if (reason == WakeReason::abandoned) return false;
        // Work due exactly at the horizon has run since the last check, so the predicate gets a
        // final look and its answer is the result.
        if (reason == WakeReason::timedOut) {
            lock.unlock();
            return predicate();
        }
    }
}

void DeterministicRuntime::closeMainQueue() {
    // Declared outside the locked scope so that the dropped blocks are destroyed after the mutex
    // is released; destructors of what they captured may call back into the runtime.
    std::deque<deterministic::DeterministicQueue::Item> dropped;
    {
        Scheduler::Lock lock(scheduler_->mutex());
        scheduler_->requireMain(lock, "closeMainQueue");
        dropped = mainQueue_->closeLocked();
    }
}

bool DeterministicRuntime::runUntilIdle(double horizonSeconds) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireMain(lock, "runUntilIdle");
    scheduler.beforeBlocking(lock, self, "runUntilIdle");
    std::optional<double> horizon;
    // Infinity leaves the horizon empty, and the scheduler applies its runaway limit only to an
    // until-idle wait without one.
    if (horizonSeconds < std::numeric_limits<double>::infinity()) horizon = scheduler.now() + std::max(0.0, horizonSeconds);
    scheduler.beginUntilIdle();
    for (;;) {
        if (mainQueue_->runNextOnMainThread(lock, self)) continue;
        Wait quiet{WaitKind::untilIdle, "running until idle", [this] { return mainQueue_->hasPending(); }};
        quiet.horizon = horizon;
        switch (scheduler.waitUntil(lock, self, std::move(quiet))) {
            case WakeReason::quiet: return true;
            case WakeReason::timedOut:
            case WakeReason::abandoned: return false;
            // Leaves the switch and not the loop, so the next round runs the main-queue block that
            // ended the wait.
            case WakeReason::satisfied:
            case WakeReason::recheck: break;
        }
    }
}

// ---------------------------------------------------------------------------
// Inspection

uint64_t DeterministicRuntime::seed() const { return scheduler_->seed(); }

// The inspection calls below take no lock here because the scheduler's own methods lock the mutex;
// locking it twice on one thread would hang.
std::vector<InterleavingEvent> DeterministicRuntime::trace() const { return scheduler_->trace(); }

std::vector<std::string> DeterministicRuntime::faults() const { return scheduler_->faults(); }

std::string DeterministicRuntime::threadReport() const { return scheduler_->threadReport(); }

std::vector<LogEntry> DeterministicRuntime::logEntries() const {
    // Depends on the log's actual class, so a supplied InMemorySystemLog is read as well, and
    // another kind of log gives an empty list.
    if (auto memoryLog = std::dynamic_pointer_cast<InMemorySystemLog>(systemLog_)) return memoryLog->entries();
    return {};
}

}  // namespace corvane
