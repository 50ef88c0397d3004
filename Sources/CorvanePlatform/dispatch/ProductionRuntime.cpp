/*
 * Builds the shared state, the timer thread, the main loop and the main queue once, in the order
 * they need each other, and gives that shared state to the queues, run loops and threads it
 * creates. Most calls check their arguments or the calling thread here and pass on to those
 * objects. Queues are remembered only weakly: their users decide how long they live, yet
 * endAllWork can stop the ones still alive.
 */
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"

#include "CorvanePlatform/dispatch/ProductionLocks.hpp"
#include "CorvanePlatform/dispatch/ProductionQueue.hpp"
#include "CorvanePlatform/dispatch/ProductionThreads.hpp"
#include "CorvanePlatform/dispatch/ProductionTimers.hpp"
#include "CorvanePlatform/dispatch/StandardErrorSystemLog.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace corvane {

using namespace production;

ProductionRuntime::ProductionRuntime() : ProductionRuntime(Options{}) {}

ProductionRuntime::ProductionRuntime(Options options) {
    auto log = options.systemLog ? std::move(options.systemLog) : std::make_shared<StandardErrorSystemLog>();
    shared_ = std::make_shared<Shared>(std::move(log), std::this_thread::get_id(), std::move(options.settleMemoryBeforeSleeping));
    timers_ = std::make_shared<TimerThread>([shared = shared_] { shared->settleMemoryBeforeSleeping(); });
    mainLoop_ = std::make_shared<MainLoop>();
    mainQueue_ = std::make_shared<ProductionMainQueue>(shared_, timers_, mainLoop_);
}

ProductionRuntime::~ProductionRuntime() { endAllWork(); }

void ProductionRuntime::endAllWork() {
    timers_->stop();
    // First, so that a worker waiting in a sync onto the main queue is let
    // go (its block is dropped) before the workers are joined.
    mainLoop_->close();
    std::vector<std::weak_ptr<ProductionQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(queuesMutex_);
        // Taken out of the member so that the mutex is free during stop(), which joins workers: a
        // block still running may create a queue and needs this mutex to finish.
        queues.swap(queues_);
    }
    for (auto& weakQueue : queues) {
        // An expired entry needs nothing, as the queue's destructor has called stop() itself. The
        // reference taken here keeps a live queue in place until its workers are joined.
        if (auto queue = weakQueue.lock()) queue->stop();
    }
    // Comes after the loop because a queue stopped from one of its own blocks hands that worker to
    // the shared state, which can happen while the loop waits.
    shared_->joinReleasedWorkers();
}

const Clock& ProductionRuntime::clock() const { return shared_->clock(); }

std::shared_ptr<DispatchQueue> ProductionRuntime::mainQueue() { return mainQueue_; }

std::shared_ptr<DispatchQueue> ProductionRuntime::makeSerialQueue(std::string label, QualityOfService qos) {
    return makeConcurrentQueue(std::move(label), 1, qos);
}

std::shared_ptr<DispatchQueue> ProductionRuntime::makeConcurrentQueue(std::string label, int width, QualityOfService qos) {
    // Checked here since the queue's constructor would quietly raise a width of 0 to 1.
    if (width < 1) throw std::invalid_argument("queue width must be at least 1");
    auto queue = std::make_shared<ProductionQueue>(shared_, timers_, std::move(label), qos, width);
    std::lock_guard<std::mutex> guard(queuesMutex_);
    // Clears dead entries on each creation, so the list doesn't grow with short-lived queues:
    // after 1000 made and dropped one by one, the next call leaves one entry.
    std::erase_if(queues_, [](const auto& weakQueue) { return weakQueue.expired(); });
    queues_.push_back(queue);
    return queue;
}

bool ProductionRuntime::isMainThread() const { return shared_->isMainThread(); }

std::shared_ptr<Mutex> ProductionRuntime::makeMutex(std::string name) { return std::make_shared<ProductionMutex>(std::move(name), false); }

std::shared_ptr<Mutex> ProductionRuntime::makeRecursiveMutex(std::string name) {
    return std::make_shared<ProductionMutex>(std::move(name), true);
}

std::shared_ptr<Semaphore> ProductionRuntime::makeSemaphore(int initialValue) { return std::make_shared<ProductionSemaphore>(initialValue); }

std::shared_ptr<WorkHandle> ProductionRuntime::scheduleRepeatingTimer(std::shared_ptr<DispatchQueue> queue, double initialDelay, double interval,
                                                                      std::function<void()> block) {
    if (!queue) throw std::invalid_argument("repeating timer without a queue");
    // Written as a negation so that NaN is refused too. Zero is what the queues' asyncAfter passes
    // for work that doesn't repeat.
    if (!(interval > 0)) throw std::invalid_argument("repeating timer interval must be positive");
    return timers_->schedule(queue, initialDelay, interval, std::move(block));
}

std::shared_ptr<RunLoop> ProductionRuntime::makeRunLoop(std::string name) { return std::make_shared<ProductionRunLoop>(shared_, std::move(name)); }

std::shared_ptr<Thread> ProductionRuntime::startThread(std::string name, QualityOfService, std::function<void()> body) {
    return std::make_shared<ProductionThread>(shared_, std::move(name), std::move(body));
}

void ProductionRuntime::sleep(double seconds) {
    requireNoStateLockHeld("sleep");
    // Zero, negative and NaN durations return at once, but only after the lock check, so even
    // sleep(0) throws under a state lock.
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void ProductionRuntime::requireMainThread(const char* operation) const {
    // The thread is checked before the locks, so a call that breaks both rules reports the thread.
    if (!isMainThread()) throw RuntimeFault(std::string(operation) + " called off the main thread");
    requireNoStateLockHeld(operation);
}

void ProductionRuntime::runMainLoop() {
    requireMainThread("runMainLoop");
    mainLoop_->run(*shared_);
}

MainRunLoopObservers& ProductionRuntime::mainRunLoopObservers() { return mainLoop_->observers(); }

void ProductionRuntime::adoptForeignMainLoop(ForeignMainLoop* loop) {
    requireMainThread("adoptForeignMainLoop");
    // The main loop keeps this pointer without owning it. With three blocks waiting, the new loop
    // is asked for three turns before this returns.
    mainLoop_->adoptForeignLoop(loop);
}

void ProductionRuntime::performMainLoopTurn() {
    requireMainThread("performMainLoopTurn");
    mainLoop_->performForeignTurn(*shared_);
}

void ProductionRuntime::noteMainLoopWokeUp() { mainLoop_->observers().wakeUp(); }

void ProductionRuntime::noteMainLoopWillSleep() { mainLoop_->willSleep(*shared_); }

// Callable from any thread. The request stays pending until a run consumes it, so a stop made
// beforehand ends the next runMainLoop() at once.
void ProductionRuntime::stopMainLoop() { mainLoop_->requestStop(); }

void ProductionRuntime::runMainLoopFor(double seconds) {
    requireMainThread("runMainLoopFor");
    // A pending stop doesn't end this run and stays for runMainLoop(). With 0 seconds, the blocks
    // already waiting still run.
    mainLoop_->runFor(*shared_, seconds);
}

bool ProductionRuntime::runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    requireMainThread("runMainLoopUntil");
    // The deadline is looked at only when no block is waiting, and the predicate gets a last check
    // then, so a timeout of 0 can still return true.
    return mainLoop_->runUntil(*shared_, predicate, timeoutSeconds);
}

SystemLog& ProductionRuntime::systemLog() { return shared_->log(); }

}  // namespace corvane
