#include "CorvanePlatform/dispatch/ProductionQueue.hpp"

#include "CorvanePlatform/dispatch/ProductionTimers.hpp"

#include <algorithm>
#include <exception>

namespace corvane::production {

namespace {

std::string quotedLabel(const std::string& label) { return "\"" + label + "\""; }

// Keeps the calling thread's queue stack right however the block ends.
class QueueStackEntry {
public:
    explicit QueueStackEntry(const DispatchQueue* queue) { currentThreadState().queueStack.push_back(queue); }
    ~QueueStackEntry() { currentThreadState().queueStack.pop_back(); }
    QueueStackEntry(const QueueStackEntry&) = delete;
    QueueStackEntry& operator=(const QueueStackEntry&) = delete;
};

// Set on a worker whose queue was stopped from one of its own blocks (the
// block dropped the queue's last reference): the queue may be gone, so the
// worker leaves its loop without touching it again.
thread_local bool queueWorkerReleased = false;

void checkSyncTarget(const Shared& shared, const DispatchQueue& target) {
    requireNoStateLockHeld("sync onto " + quotedLabel(target.label()));
    const auto stack = shared.queueStackOfCurrentThread();
    if (target.isCurrent()) throw RuntimeFault(runtime_checks::syncOntoCurrentQueue(target.label(), stack));
    if (auto violation = runtime_checks::queueOrderViolation(target.label(), ranks::queueRank(target.label()), stack)) {
        throw RuntimeFault(*violation);
    }
}

}  // namespace

ProductionQueue::ProductionQueue(std::shared_ptr<Shared> shared, std::shared_ptr<TimerThread> timers, std::string label, QualityOfService qos,
                                 int width)
    : shared_(std::move(shared)), timers_(std::move(timers)), label_(std::move(label)), qos_(qos), width_(std::max(1, width)) {}

ProductionQueue::~ProductionQueue() { stop(); }

void ProductionQueue::async(std::function<void()> block) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopped_) return;
    pending_.push_back({std::move(block), 0});
    startWorkersLocked();
    // Woken under the lock: once it is let go, the block may already have
    // run and dropped the last reference to this queue, and the caller
    // need not hold one of its own.
    wake(whoCanGoOnLocked());
}

void ProductionQueue::sync(std::function<void()> block) {
    checkSyncTarget(*shared_, *this);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) throw RuntimeFault("sync onto " + quotedLabel(label_) + " after the runtime stopped");
    const uint64_t ticket = nextTicket_++;
    pending_.push_back({{}, ticket});
    syncTurn_.wait(lock, [&] { return stopped_ || (pending_.front().syncTicket == ticket && active_ < width_); });
    if (stopped_) throw RuntimeFault("sync onto " + quotedLabel(label_) + " after the runtime stopped");
    pending_.pop_front();
    ++active_;
    wakeNextLocked();
    lock.unlock();

    std::exception_ptr failure;
    {
        QueueStackEntry entry(this);
        try {
            block();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    lock.lock();
    --active_;
    // Under the lock, as in async: the block may have dropped the last
    // reference to this queue.
    wake(whoCanGoOnLocked());
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<WorkHandle> ProductionQueue::asyncAfter(double delaySeconds, std::function<void()> block) {
    return timers_->schedule(weak_from_this(), delaySeconds, 0, std::move(block));
}

bool ProductionQueue::isCurrent() const {
    const auto& stack = currentThreadState().queueStack;
    return std::find(stack.begin(), stack.end(), this) != stack.end();
}

void ProductionQueue::stop() {
    std::vector<std::thread> workers;
    // Dropped once the lock is let go: what a block holds may queue more
    // work as it goes, onto this queue too.
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopped_ = true;
        dropped.swap(pending_);
        workers.swap(workers_);
        workAvailable_.notify_all();
        syncTurn_.notify_all();
    }
    for (std::thread& worker : workers) {
        // A block that drops the last reference to its own queue ends up
        // here on the worker itself.
        if (worker.get_id() == std::this_thread::get_id()) {
            shared_->adoptReleasedWorker(std::move(worker));
            queueWorkerReleased = true;
        } else {
            worker.join();
        }
    }
    workersEnded_.store(true);
}

bool ProductionQueue::canStartAsyncLocked() const {
    return !pending_.empty() && pending_.front().syncTicket == 0 && active_ < width_;
}

// Wakes whoever can take the front of the queue now: one idle worker for
// async work (a worker that starts a block wakes the next in turn), or the
// callers of sync, of which only the one whose turn it is goes on.
ProductionQueue::Waking ProductionQueue::whoCanGoOnLocked() const {
    if (pending_.empty() || active_ >= width_) return Waking::nobody;
    return pending_.front().syncTicket == 0 ? Waking::worker : Waking::syncCallers;
}

void ProductionQueue::wake(Waking who) {
    if (who == Waking::worker) workAvailable_.notify_one();
    if (who == Waking::syncCallers) syncTurn_.notify_all();
}

void ProductionQueue::startWorkersLocked() {
    while (static_cast<int>(workers_.size()) < width_) workers_.emplace_back([this] { workerLoop(); });
}

void ProductionQueue::workerLoop() {
    nameCurrentThread(label_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stopped_ && !canStartAsyncLocked()) {
            // Nothing this worker can start: it is about to sleep. (A caller
            // of sync may still hold the front, and run its block itself.)
            lock.unlock();
            shared_->settleMemoryBeforeSleeping();
            lock.lock();
        }
        workAvailable_.wait(lock, [&] { return stopped_ || canStartAsyncLocked(); });
        if (stopped_) return;
        std::function<void()> block = std::move(pending_.front().block);
        pending_.pop_front();
        ++active_;
        wakeNextLocked();
        lock.unlock();
        {
            QueueStackEntry entry(this);
            try {
                block();
            } catch (...) {
                shared_->logEscapedException(quotedLabel(label_), std::current_exception());
            }
        }
        block = nullptr;
        if (queueWorkerReleased) return;
        lock.lock();
        --active_;
        // This worker takes the next async block itself as it loops; only
        // a caller of sync waiting at the front needs waking.
        if (!pending_.empty() && pending_.front().syncTicket != 0) syncTurn_.notify_all();
    }
}

// ---------------------------------------------------------------------------

bool MainLoop::post(std::function<void()> block) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) return false;
        blocks_.push_back(std::move(block));
    }
    changed_.notify_all();
    // Every block asks for one turn and every turn runs the front block, so
    // a turn asked for a little after its block was queued keeps the order.
    std::lock_guard<std::mutex> foreignGuard(foreignMutex_);
    if (auto* foreign = foreign_.load()) foreign->requestTurn();
    return true;
}

void MainLoop::requestStop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    std::lock_guard<std::mutex> foreignGuard(foreignMutex_);
    if (auto* foreign = foreign_.load()) foreign->requestTurn();
}

void MainLoop::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> foreignGuard(foreignMutex_);
        foreign_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        closed_ = true;
        dropped.swap(blocks_);
        changed_.notify_all();
    }
}

bool MainLoop::isClosed() {
    std::lock_guard<std::mutex> guard(mutex_);
    return closed_;
}

bool MainLoop::runNext(Shared& shared) {
    std::function<void()> block;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (blocks_.empty()) return false;
        block = std::move(blocks_.front());
        blocks_.pop_front();
    }
    try {
        block();
    } catch (...) {
        shared.logEscapedException(quotedLabel(std::string(kMainQueueLabel)), std::current_exception());
    }
    block = nullptr;
    return true;
}

void MainLoop::willSleep(Shared& shared) {
    observers_.prepareToSleep();
    shared.settleMemoryBeforeSleeping();
}

bool MainLoop::isStopPending() {
    std::lock_guard<std::mutex> guard(mutex_);
    return stopRequested_ || closed_;
}

void MainLoop::adoptForeignLoop(ForeignMainLoop* loop) {
    std::lock_guard<std::mutex> foreignGuard(foreignMutex_);
    std::lock_guard<std::mutex> guard(mutex_);
    foreign_ = closed_ ? nullptr : loop;
    if (!loop || closed_) return;
    for (std::size_t waiting = 0; waiting < blocks_.size(); ++waiting) loop->requestTurn();
}

bool MainLoop::takeStopRequest() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!stopRequested_ && !closed_) return false;
    stopRequested_ = false;
    return true;
}

void MainLoop::performForeignTurn(Shared& shared) {
    ForeignMainLoop* foreign = foreign_.load();
    if (!foreign) return;
    // A turn spent on the stop leaves its block waiting: the stop's own
    // turn request, still queued, runs it in the next run of the loop.
    if (takeStopRequest()) {
        foreign->quit();
        return;
    }
    runNext(shared);
}

void MainLoop::run(Shared& shared) {
    if (ForeignMainLoop* foreign = foreign_.load()) {
        // A stop requested before the loop began ends it at once.
        if (takeStopRequest()) return;
        foreign->run();
        return;
    }
    for (;;) {
        willSleep(shared);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopRequested_ || closed_ || !blocks_.empty(); });
            if (stopRequested_ || closed_) {
                stopRequested_ = false;
                return;
            }
        }
        observers_.wakeUp();
        while (!isStopPending() && runNext(shared)) {
        }
    }
}

void MainLoop::runFor(Shared& shared, double seconds) {
    const double deadline = monotonicUptime() + seconds;
    for (;;) {
        while (runNext(shared)) {
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const double now = monotonicUptime();
        if (now >= deadline || closed_) return;
        changed_.wait_for(lock, std::chrono::duration<double>(deadline - now), [&] { return closed_ || !blocks_.empty(); });
    }
}

bool MainLoop::runUntil(Shared& shared, const std::function<bool()>& predicate, double timeoutSeconds) {
    // Blocks of other queues can make the predicate true as well, so it is
    // also checked at least every millisecond.
    constexpr double kRecheckInterval = 0.001;
    const double deadline = monotonicUptime() + timeoutSeconds;
    for (;;) {
        if (predicate()) return true;
        if (runNext(shared)) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        const double now = monotonicUptime();
        if (now >= deadline || closed_) {
            lock.unlock();
            return predicate();
        }
        const double wait = std::min(kRecheckInterval, deadline - now);
        changed_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return closed_ || !blocks_.empty(); });
    }
}

// ---------------------------------------------------------------------------

ProductionMainQueue::ProductionMainQueue(std::shared_ptr<Shared> shared, std::shared_ptr<TimerThread> timers, std::shared_ptr<MainLoop> loop)
    : shared_(std::move(shared)), timers_(std::move(timers)), loop_(std::move(loop)) {}

void ProductionMainQueue::async(std::function<void()> block) { loop_->post(std::move(block)); }

void ProductionMainQueue::sync(std::function<void()> block) {
    checkSyncTarget(*shared_, *this);

    // The block runs on the main thread; the caller waits for it, or for
    // the runtime to drop it when it stops.
    struct Completion {
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
        bool dropped = false;
        std::exception_ptr failure;
    };
    struct Runner {
        std::shared_ptr<Completion> completion;
        std::function<void()> block;
        bool ran = false;
        ~Runner() {
            if (ran) return;
            std::lock_guard<std::mutex> guard(completion->mutex);
            completion->dropped = true;
            completion->changed.notify_all();
        }
    };
    auto completion = std::make_shared<Completion>();
    auto runner = std::make_shared<Runner>();
    runner->completion = completion;
    runner->block = std::move(block);
    const bool posted = loop_->post([runner] {
        runner->ran = true;
        std::exception_ptr failure;
        try {
            runner->block();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(runner->completion->mutex);
        runner->completion->finished = true;
        runner->completion->failure = failure;
        runner->completion->changed.notify_all();
    });
    runner.reset();
    if (!posted) throw RuntimeFault("sync onto the main queue after the runtime stopped");

    std::unique_lock<std::mutex> lock(completion->mutex);
    completion->changed.wait(lock, [&] { return completion->finished || completion->dropped; });
    if (!completion->finished) throw RuntimeFault("sync onto the main queue after the runtime stopped");
    if (completion->failure) std::rethrow_exception(completion->failure);
}

std::shared_ptr<WorkHandle> ProductionMainQueue::asyncAfter(double delaySeconds, std::function<void()> block) {
    return timers_->schedule(weak_from_this(), delaySeconds, 0, std::move(block));
}

}  // namespace corvane::production
