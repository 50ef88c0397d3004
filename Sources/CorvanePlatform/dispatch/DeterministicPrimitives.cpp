/*
 * Locks, semaphores, threads and run loops are built here from plain fields guarded by the
 * scheduler mutex. A blocking call finds the calling thread's record, lets the scheduler check it,
 * then passes waitUntil() a Wait whose predicate reads those fields. The releasing side, such as
 * unlock(), signal() or stop(), merely changes the fields and notifies nobody; a waiter goes on
 * once its predicate holds. Locks and semaphores also compare ranks, using the locks and queues
 * recorded for the threads.
 */
#include "CorvanePlatform/dispatch/DeterministicPrimitives.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvane::deterministic {

// ---------------------------------------------------------------------------
// Mutex

DeterministicMutex::DeterministicMutex(std::shared_ptr<Scheduler> scheduler, std::string name, bool recursive)
    : scheduler_(std::move(scheduler)), name_(std::move(name)), rank_(ranks::lockRank(name_)), recursive_(recursive) {}

// Owner, depth and heldLocks change together. The lock order check of the thread's next lock reads
// heldLocks, and unlock() undoes all three.
void DeterministicMutex::take(ThreadRecord& self) {
    owner_ = &self;
    depth_ = 1;
    self.heldLocks.push_back(this);
}

void DeterministicMutex::lock() {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    // Built only when needed: taking a free lock is the common case.
    const auto operation = [this] { return "lock " + runtime_checks::quotedLabel(name_); };
    ThreadRecord& self = scheduler.requireManagedDescribed(lock, operation);
    scheduler.beforeBlockingDescribed(lock, self, operation);
    // Comes before the order check and the yield, because the thread already has the lock. A
    // second lock() takes depth_ from 1 to 2 and adds no entry to heldLocks, so two unlock() calls
    // are needed.
    if (owner_ == &self) {
        if (!recursive_) scheduler.raise(self, "deadlock: lock " + runtime_checks::quotedLabel(name_) + " taken again by the thread that holds it");
        ++depth_;
        return;
    }
    // Checked before looking at the owner, so a wrong order is reported even in a run where the
    // lock happens to be free.
    if (auto violation = runtime_checks::lockOrderViolation(*this, self.heldLocks)) scheduler.raise(self, *violation);
    // Every lock is a point where another thread may run first.
    scheduler.yield(lock, self);
    // The yield already raised whatever the thread had to raise, so a lock
    // found free is taken as the wait below would take it.
    if (owner_ == nullptr) {
        take(self);
        return;
    }
    Wait free{WaitKind::lock, operation(), [self = shared_from_this()] { return self->owner_ == nullptr; }};
    // Lets the deadlock search and the report find the owner.
    free.mutex = this;
    // lock() can't tell its caller that it failed. An abandoned wait therefore throws while
    // another thread still owns the lock, or the caller would go on without it; if the owner has
    // let go, the lock is taken as usual.
    if (scheduler.waitUntil(lock, self, std::move(free)) == WakeReason::abandoned && owner_ != nullptr) throw SchedulerAbort{};
    take(self);
}

// Neither waits nor yields. A non-recursive lock already held by the caller gives false here,
// where lock() raises a fault, but the lock order is checked all the same.
bool DeterministicMutex::try_lock() {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireManaged(lock, "try_lock " + runtime_checks::quotedLabel(name_));
    if (owner_ == &self) {
        if (!recursive_) return false;
        ++depth_;
        return true;
    }
    if (auto violation = runtime_checks::lockOrderViolation(*this, self.heldLocks)) scheduler.raise(self, *violation);
    if (owner_) return false;
    take(self);
    return true;
}

void DeterministicMutex::unlock() {
    Scheduler::Lock lock(scheduler_->mutex());
    ThreadRecord* self = scheduler_->currentThread();
    if (!self || owner_ != self) {
        // Unlocking runs in destructors, where an exception would end the
        // process anyway; say clearly why.
        std::fprintf(stderr, "corvane: lock \"%s\" unlocked by a thread that does not hold it\n", name_.c_str());
        std::abort();
    }
    if (--depth_ > 0) return;
    // Searched for rather than popped, since locks may be released in another order than they were
    // taken.
    self->heldLocks.erase(std::find(self->heldLocks.begin(), self->heldLocks.end(), this));
    owner_ = nullptr;
}

// ---------------------------------------------------------------------------
// Semaphore

void DeterministicSemaphore::signal() {
    // A thread the scheduler doesn't know may signal too; its entry then has no thread and no
    // queues. The labels are copied because the signal may be consumed long after the signaller
    // has left those queues.
    Scheduler::Lock lock(scheduler_->mutex());
    Signaller signaller;
    if (const ThreadRecord* self = scheduler_->currentThread()) {
        signaller.thread = self;
        for (const auto& entry : scheduler_->queueStackOf(*self, false)) signaller.queues.emplace_back(std::string(entry.label), entry.rank);
    }
    // An entry is added even for an unknown thread, so that count_ minus the number of entries
    // stays the number of initial permits left.
    signallers_.push_back(std::move(signaller));
    ++count_;
}

// Call it before count_ is lowered. With an initial value of 2 and one signal, count_ is 3 against
// 1 entry: the first two waits see 3 > 1 and 2 > 1 and use initial permits, the third sees 1 > 1
// fail and takes the signaller.
void DeterministicSemaphore::checkRanksOfConsumedSignal(ThreadRecord& self) {
    if (static_cast<size_t>(count_) > signallers_.size()) return;  // a permit of the initial value
    const Signaller signaller = std::move(signallers_.front());
    signallers_.pop_front();
    if (signaller.thread == &self) return;
    std::vector<runtime_checks::QueueOnStack> signallerStack;
    for (const auto& [label, rank] : signaller.queues) signallerStack.push_back({label, rank});
    Scheduler& scheduler = *scheduler_;
    if (auto violation = runtime_checks::semaphoreOrderViolation(scheduler.queueStackOf(self), signallerStack)) scheduler.raise(self, *violation);
}

void DeterministicSemaphore::wait() { waitUntil(std::nullopt); }

// A negative timeout counts as zero: at uptime 10, a timeout of -1 gives the deadline 10.
bool DeterministicSemaphore::wait(double timeoutSeconds) { return waitUntil(scheduler_->now() + std::max(0.0, timeoutSeconds)); }

bool DeterministicSemaphore::waitGivingUpAfter(double timeoutSeconds) {
    return waitUntil(scheduler_->now() + std::max(0.0, timeoutSeconds), false);
}

bool DeterministicSemaphore::waitUntil(std::optional<double> deadline, bool checksRanks) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    ThreadRecord& self = scheduler.requireManaged(lock, "semaphore wait");
    scheduler.beforeBlocking(lock, self, "semaphore wait");
    scheduler.yield(lock, self);
    Wait signalled{WaitKind::semaphore, "semaphore wait", [self = shared_from_this()] { return self->count_ > 0; }};
    signalled.deadline = deadline;
    // A wait that timed out or was abandoned consumes nothing, so count_ and signallers_ stay as
    // they are.
    if (scheduler.waitUntil(lock, self, std::move(signalled)) != WakeReason::satisfied) return false;
    if (checksRanks) {
        checkRanksOfConsumedSignal(self);
    } else if (static_cast<size_t>(count_) <= signallers_.size()) {
        signallers_.pop_front();
    }
    --count_;
    return true;
}

// ---------------------------------------------------------------------------
// Thread

void DeterministicThread::join() {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    const std::string operation = "join thread " + runtime_checks::quotedLabel(record_->name);
    ThreadRecord& self = scheduler.requireManaged(lock, operation);
    scheduler.beforeBlocking(lock, self, operation);
    // Such a wait could not end, as the thread finishes only after this call has returned.
    if (&self == record_) scheduler.raise(self, "deadlock: thread " + runtime_checks::quotedLabel(record_->name) + " joins itself");
    Wait ended{WaitKind::join, operation, [record = record_] { return record->phase == ThreadRecord::Phase::finished; }};
    // Lets the deadlock search follow the join to the thread it waits for.
    ended.thread = record_;
    scheduler.waitUntil(lock, self, std::move(ended));
}

bool DeterministicThread::isCurrent() const {
    Scheduler::Lock lock(scheduler_->mutex());
    return scheduler_->currentThread() == record_;
}

// ---------------------------------------------------------------------------
// Run loop

void DeterministicRunLoop::run() {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    const std::string operation = "run loop " + runtime_checks::quotedLabel(name_);
    ThreadRecord& self = scheduler.requireManaged(lock, operation);
    scheduler.beforeBlocking(lock, self, operation);
    // stopped_ is never reset, so a loop stopped before or after running can't be started again.
    if (stopped_) return;
    if (runner_) scheduler.raise(self, operation + " is already running on " + runner_->name);
    runner_ = &self;
    try {
        runLoop(lock, self);
    } catch (...) {
        // The exception may arrive with the mutex held or released, and runner_ may be changed
        // only under it.
        if (!lock.owns_lock()) lock.lock();
        runner_ = nullptr;
        throw;
    }
    runner_ = nullptr;
}

void DeterministicRunLoop::runLoop(Scheduler::Lock& lock, ThreadRecord& self) {
    Scheduler& scheduler = *scheduler_;
    for (;;) {
        Wait work{WaitKind::idle, "idle in run loop " + runtime_checks::quotedLabel(name_), [this] { return stopped_ || woken_ || !blocks_.empty(); }};
        if (scheduler.waitUntil(lock, self, std::move(work)) == WakeReason::abandoned) return;
        // Cleared before the blocks run, so a wake() during one of them leads to another turn of
        // the loop.
        woken_ = false;
        if (stopped_) return;
        // stop() called by a block takes effect after that block; the ones behind it stay in
        // blocks_ and don't run.
        while (!blocks_.empty() && !stopped_) {
            std::function<void()> block = std::move(blocks_.front());
            blocks_.pop_front();
            const auto number = ++performed_;
            scheduler.traceEvent(self, [&] { return "block " + name_ + " #" + std::to_string(number); });
            // The block may call back into the runtime, which takes this same mutex.
            lock.unlock();
            std::exception_ptr escaped;
            try {
                block();
            } catch (const SchedulerAbort&) {
                lock.lock();
                throw;
            } catch (...) {
                escaped = std::current_exception();
            }
            // Destroyed while the mutex is free, because destructors of captured objects may call
            // into the runtime as well.
            block = nullptr;
            lock.lock();
            if (escaped) scheduler.recordEscaped(self, "a block of run loop " + runtime_checks::quotedLabel(name_), escaped);
            scheduler.yield(lock, self);
        }
    }
}

void DeterministicRunLoop::stop() {
    Scheduler::Lock lock(scheduler_->mutex());
    stopped_ = true;
}

void DeterministicRunLoop::wake() {
    Scheduler::Lock lock(scheduler_->mutex());
    woken_ = true;
}

void DeterministicRunLoop::perform(std::function<void()> block) {
    Scheduler::Lock lock(scheduler_->mutex());
    // The refused block is a parameter, so it is destroyed after `lock` has released the mutex.
    if (stopped_) return;
    blocks_.push_back(std::move(block));
}

bool DeterministicRunLoop::isCurrent() const {
    Scheduler::Lock lock(scheduler_->mutex());
    // The null test matters: on a thread unknown to the scheduler, with no runner, both sides
    // would be null and compare equal.
    return runner_ != nullptr && runner_ == scheduler_->currentThread();
}

bool DeterministicRunLoop::isRunning() const {
    Scheduler::Lock lock(scheduler_->mutex());
    // False from stop() on, even while the last block is still running.
    return runner_ != nullptr && !stopped_;
}

}  // namespace corvane::deterministic
