/*
 * Queues keep their waiting work in one list, pending_, and start it strictly from the front.
 * Async blocks are taken by worker threads, a sync puts a ticket in the list and runs its block on
 * the caller once the ticket is in front, and main-queue work is run by runNextOnMainThread().
 * State changes under the scheduler mutex, which is released while a block runs or is destroyed
 * after running. beginExecution() and endExecution() bracket blocks on the other queues and keep
 * the records that rank checks and deadlock search read.
 */
#include "CorvanePlatform/dispatch/DeterministicQueue.hpp"

#include <algorithm>

namespace corvane::deterministic {

// A width below 1 becomes 1, since a queue of width 0 would start no worker and count as full. The
// rank is read from label_ because `label` has been moved from by then.
DeterministicQueue::DeterministicQueue(std::shared_ptr<Scheduler> scheduler, std::string label, QualityOfService qos, int width, bool isMain)
    : scheduler_(std::move(scheduler)),
      label_(std::move(label)),
      qos_(qos),
      width_(std::max(1, width)),
      isMain_(isMain),
      rank_(isMain ? std::optional<int>(ranks::kMainQueueRank) : ranks::queueRank(label_)) {}

void DeterministicQueue::async(std::function<void()> block) {
    Scheduler::Lock lock(scheduler_->mutex());
    Item item;
    item.block = std::move(block);
    enqueueLocked(std::move(item));
}

std::shared_ptr<WorkHandle> DeterministicQueue::asyncAfter(double delaySeconds, std::function<void()> block) {
    Scheduler::Lock lock(scheduler_->mutex());
    return scheduler_->addTimer(shared_from_this(), delaySeconds, 0, std::move(block));
}

// For the main queue, any code on the main thread counts, inside a block or not. For others the
// whole stack is searched: in a block on A that syncs onto B, both A and B are current.
bool DeterministicQueue::isCurrent() const {
    Scheduler::Lock lock(scheduler_->mutex());
    const ThreadRecord* self = scheduler_->currentThread();
    if (!self) return false;
    if (isMain_) return self->isMain;
    return std::find(self->queueStack.begin(), self->queueStack.end(), this) != self->queueStack.end();
}

bool DeterministicQueue::hasStopped() const {
    Scheduler::Lock lock(scheduler_->mutex());
    return closed_ || scheduler_->isShuttingDown();
}

namespace {

const char* const kMainQueueClosedFault = "sync onto the main queue after the runtime stopped";

}  // namespace

std::deque<DeterministicQueue::Item> DeterministicQueue::closeLocked() {
    closed_ = true;
    std::deque<Item> dropped = takePending();
    // A thread waiting in a sync onto it is let go with the fault.
    for (Item& item : dropped) {
        if (!item.completion) continue;
        // The failure together with `finished` ends the wait in syncOnMain(), which rethrows it
        // there. Async items have no completion and are simply dropped.
        item.completion->failure = std::make_exception_ptr(RuntimeFault(kMainQueueClosedFault));
        item.completion->finished = true;
    }
    return dropped;
}

// After shutdown or closing, the item is dropped without telling the caller. syncOnMain()
// therefore checks closed_ itself first.
void DeterministicQueue::enqueueLocked(Item item) {
    if (scheduler_->isShuttingDown() || closed_) return;
    // Syncs use up numbers too, so a trace may show block #1 followed by block #3 when a sync came
    // between them.
    item.number = ++submitted_;
    pending_.push_back(std::move(item));
    if (!isMain_) startWorkers();
}

// Looking at the front alone keeps submission order: a sync behind an async block waits even when
// a slot is free. Tickets start at 1, which leaves 0 for async items.
bool DeterministicQueue::isTurnOf(uint64_t ticket) const {
    return !pending_.empty() && pending_.front().syncTicket == ticket && active_ < width_;
}

// Asynchronous items carry ticket 0.
bool DeterministicQueue::canStartAsync() const { return isTurnOf(0); }

// The first item accepted, a sync included, starts all workers; later calls find the count
// reached. A queue "io" of width 3 gets "io#1" to "io#3", one of width 1 just "io". The captured
// pointer keeps the queue alive for its workers.
void DeterministicQueue::startWorkers() {
    auto self = shared_from_this();
    while (workerCount_ < static_cast<size_t>(width_)) {
        const std::string name = width_ == 1 ? label_ : label_ + "#" + std::to_string(workerCount_ + 1);
        ++workerCount_;
        scheduler_->spawn(name, [self](ThreadRecord& record) { self->workerLoop(record); }, false);
    }
}

// Needs the mutex and a matching endExecution(). active_ limits the width, executors_ serves the
// deadlock search, and queueStack serves isCurrent() and the order checks.
void DeterministicQueue::beginExecution(ThreadRecord& self) {
    ++self.userDepth;
    ++active_;
    executors_.push_back(&self);
    self.queueStack.push_back(this);
}

void DeterministicQueue::endExecution(ThreadRecord& self) {
    --self.userDepth;
    --active_;
    executors_.erase(std::find(executors_.begin(), executors_.end(), &self));
    // Executions on one thread nest, so this queue is the last entry.
    self.queueStack.pop_back();
}

void DeterministicQueue::workerLoop(ThreadRecord& self) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    for (;;) {
        try {
            Wait idle{WaitKind::idle, "idle on " + runtime_checks::quotedLabel(label_), [this] { return canStartAsync(); }};
            const WakeReason reason = scheduler.waitUntil(lock, self, std::move(idle));
            if (scheduler.isShuttingDown() || reason == WakeReason::abandoned) return;
            // The mutex has been held since the wait ended, so the front is still the async item
            // the predicate saw.
            Item item = std::move(pending_.front());
            pending_.pop_front();
            runAsyncItem(lock, self, std::move(item));
            scheduler.yield(lock, self);
        } catch (const SchedulerAbort&) {
            // The abort may come out of the wait or out of a block, so the state of the lock isn't
            // assumed.
            if (!lock.owns_lock()) lock.lock();
            if (scheduler.isShuttingDown()) return;
            // Unwound out of a deadlock: the queue goes on with its next block.
            self.aborted = false;
        }
    }
}

// Entered and left with the mutex held. A cancelled timer is dropped before beginExecution(), so
// it leaves no trace and takes no slot.
void DeterministicQueue::runAsyncItem(Scheduler::Lock& lock, ThreadRecord& self, Item item) {
    Scheduler& scheduler = *scheduler_;
    if (item.timer) {
        item.timer->firingPending = false;
        if (item.timer->isCancelled()) {
            // The graveyard is taken under the mutex but cleared without it, since destroying what
            // it holds may call into the runtime.
            auto graveyard = scheduler.takeGraveyard();
            lock.unlock();
            item = Item{};
            graveyard.clear();
            lock.lock();
            return;
        }
    }
    // Done before the mutex is released, so other threads see the slot as taken from the start.
    beginExecution(self);
    scheduler.traceEvent(self, [&] { return "block " + label_ + " #" + std::to_string(item.number); });
    auto graveyard = scheduler.takeGraveyard();
    lock.unlock();
    graveyard.clear();

    std::exception_ptr escaped;
    bool aborted = false;
    try {
        if (item.timer) {
            item.timer->block();
        } else {
            item.block();
        }
    } catch (const SchedulerAbort&) {
        aborted = true;
    } catch (...) {
        escaped = std::current_exception();
    }
    // The captures are destroyed without the mutex but before endExecution(), so their destructors
    // still run as part of this queue.
    item = Item{};

    lock.lock();
    endExecution(self);
    // Thrown again only after the bookkeeping; workerLoop() catches it and, unless shutting down,
    // goes on with the next block.
    if (aborted) throw SchedulerAbort{};
    if (escaped) scheduler.recordEscaped(self, "a block on " + runtime_checks::quotedLabel(label_), escaped);
}

void DeterministicQueue::removeTicket(uint64_t ticket) {
    auto found = std::find_if(pending_.begin(), pending_.end(), [&](const Item& item) { return item.syncTicket == ticket; });
    if (found != pending_.end()) pending_.erase(found);
}

void DeterministicQueue::sync(std::function<void()> block) {
    Scheduler& scheduler = *scheduler_;
    Scheduler::Lock lock(scheduler.mutex());
    // Built only for a fault or a wait: most syncs find the queue free.
    const auto operation = [this] { return "sync onto " + runtime_checks::quotedLabel(label_); };
    ThreadRecord& self = scheduler.requireManagedDescribed(lock, operation);
    scheduler.beforeBlockingDescribed(lock, self, operation);
    const auto stack = scheduler.queueStackOf(self);
    // The main queue is never pushed onto queueStack, so for it the thread itself is what counts.
    const bool onStack = isMain_ ? self.isMain : std::find(self.queueStack.begin(), self.queueStack.end(), this) != self.queueStack.end();
    if (onStack) scheduler.raise(self, runtime_checks::syncOntoCurrentQueue(label_, stack));
    if (auto violation = runtime_checks::queueOrderViolation(label_, rank_, stack)) scheduler.raise(self, *violation);
    if (isMain_) return syncOnMain(lock, self, std::move(block));

    const uint64_t ticket = nextTicket_++;
    Item item;
    // The item has a ticket but no block: it holds the place in line while the block stays here to
    // run on the calling thread.
    item.syncTicket = ticket;
    enqueueLocked(std::move(item));
    // A queue with nothing ahead of the ticket is entered at once, exactly
    // as the wait below would find it.
    if (!isTurnOf(ticket)) {
        Wait turn{WaitKind::sync, operation(), [self = shared_from_this(), ticket] { return self->isTurnOf(ticket); }};
        turn.queue = this;
        WakeReason reason;
        try {
            reason = scheduler.waitUntil(lock, self, std::move(turn));
        } catch (...) {
            // A ticket left behind would reach the front and stay there, as neither a worker nor
            // another sync may pass it.
            removeTicket(ticket);
            throw;
        }
        // The turn never came, so sync() returns without having run the block.
        if (reason != WakeReason::satisfied) {
            removeTicket(ticket);
            return;
        }
    }
    pending_.pop_front();
    beginExecution(self);
    scheduler.traceEvent(self, [&] { return "sync " + label_; });
    lock.unlock();

    std::exception_ptr failure;
    bool aborted = false;
    try {
        block();
    } catch (const SchedulerAbort&) {
        aborted = true;
    } catch (...) {
        failure = std::current_exception();
    }

    lock.lock();
    // Exceptions were caught above so that this runs whatever the block did. An ordinary one
    // reaches the caller after the yield.
    endExecution(self);
    if (aborted) throw SchedulerAbort{};
    scheduler.yield(lock, self);
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
}

void DeterministicQueue::syncOnMain(Scheduler::Lock& lock, ThreadRecord& self, std::function<void()> block) {
    Scheduler& scheduler = *scheduler_;
    if (closed_) throw RuntimeFault(kMainQueueClosedFault);
    // Shared by the waiting thread and the item, so either may let go first.
    auto completion = std::make_shared<MainSyncCompletion>();
    Item item;
    item.block = std::move(block);
    item.completion = completion;
    enqueueLocked(std::move(item));
    Wait done{WaitKind::mainSync, "sync onto " + runtime_checks::quotedLabel(label_), [completion] { return completion->finished; }};
    done.queue = this;
    WakeReason reason;
    try {
        reason = scheduler.waitUntil(lock, self, std::move(done));
    } catch (...) {
        // Tells the main thread to skip the block, which may refer to variables of a caller that
        // is being unwound.
        completion->abandoned = true;
        throw;
    }
    if (reason != WakeReason::satisfied) {
        completion->abandoned = true;
        return;
    }
    lock.unlock();
    if (completion->failure) std::rethrow_exception(completion->failure);
}

// True means an item was taken, even if it was then skipped because its timer was cancelled or its
// caller gave up.
bool DeterministicQueue::runNextOnMainThread(Scheduler::Lock& lock, ThreadRecord& self) {
    Scheduler& scheduler = *scheduler_;
    if (pending_.empty()) return false;
    Item item = std::move(pending_.front());
    pending_.pop_front();
    if (item.timer) item.timer->firingPending = false;
    const bool skipped = (item.timer && item.timer->isCancelled()) || (item.completion && item.completion->abandoned);
    if (!skipped) scheduler.traceEvent(self, [&] { return "block " + label_ + " #" + std::to_string(item.number); });
    auto graveyard = scheduler.takeGraveyard();
    lock.unlock();
    graveyard.clear();

    std::exception_ptr failure;
    if (!skipped) {
        ++self.mainBlockDepth;
        try {
            if (item.timer) {
                item.timer->block();
            } else {
                item.block();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        --self.mainBlockDepth;
    }
    auto completion = item.completion;
    // The block is destroyed before `finished` is set, so the syncing thread doesn't resume while
    // the captures still exist.
    item = Item{};

    lock.lock();
    if (completion) {
        completion->finished = true;
        completion->failure = failure;
        // The syncing thread will rethrow it, so it must not be raised on the main thread too.
        failure = nullptr;
    }
    if (failure) {
        // Nobody else can receive it: the main loop's caller does.
        std::string what = "exception escaped a block on " + runtime_checks::quotedLabel(label_);
        try {
            std::rethrow_exception(failure);
        } catch (const RuntimeFault&) {
            // A RuntimeFault passes on unchanged; other exceptions become a text for raise(), with
            // what() added where there is one.
            throw;
        } catch (const std::exception& error) {
            what += std::string(": ") + error.what();
        } catch (...) {
        }
        scheduler.raise(self, what);
    }
    if (!skipped) scheduler.yield(lock, self);
    return true;
}

}  // namespace corvane::deterministic
