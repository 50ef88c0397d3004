/*
 * Starts named threads and runs queued blocks on whichever thread calls a loop's run(). Exceptions
 * from a thread body or a block end in the shared log. The loop's state changes only under its
 * mutex, and every change a sleeping runner must see is followed by a notify.
 */
#include "CorvanePlatform/dispatch/ProductionThreads.hpp"

namespace corvane::production {

ProductionThread::ProductionThread(std::shared_ptr<Shared> shared, std::string name, std::function<void()> body) : name_(std::move(name)) {
    // Captures copies and the shared id, never `this`, because a detached thread may outlive its
    // handle.
    thread_ = std::thread([shared, id = id_, threadName = name_, body = std::move(body)] {
        id->store(std::this_thread::get_id());
        nameCurrentThread(threadName);
        try {
            body();
        } catch (...) {
            shared->logEscapedException("thread \"" + threadName + "\"", std::current_exception());
        }
    });
    // Both threads store the same id, so the order of the two stores does not matter.
    id_->store(thread_.get_id());
}

ProductionThread::~ProductionThread() {
    std::lock_guard<std::mutex> guard(joinMutex_);
    // Destroying a std::thread that is still joinable would terminate the process.
    if (thread_.joinable()) thread_.detach();
}

void ProductionThread::join() {
    requireNoStateLockHeld("join thread \"" + name_ + "\"");
    if (isCurrent()) throw RuntimeFault("deadlock: thread \"" + name_ + "\" joins itself");
    // A second joiner waits here, then finds the thread no longer joinable and returns.
    std::lock_guard<std::mutex> guard(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

void ProductionRunLoop::run() {
    requireNoStateLockHeld("run loop \"" + name_ + "\"");
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return;
    runner_ = std::this_thread::get_id();
    for (;;) {
        changed_.wait(lock, [&] { return stopped_ || woken_ || !blocks_.empty(); });
        woken_ = false;
        // Blocks still queued at a stop are not run.
        if (stopped_) break;
        while (!blocks_.empty() && !stopped_) {
            std::function<void()> block = std::move(blocks_.front());
            blocks_.pop_front();
            // Blocks run unlocked, so they may call perform(), stop() or isCurrent(), which take
            // this mutex.
            lock.unlock();
            try {
                block();
            } catch (...) {
                shared_->logEscapedException("run loop \"" + name_ + "\"", std::current_exception());
            }
            // Releases the captures before relocking, since their destructors may call into this
            // loop.
            block = nullptr;
            lock.lock();
        }
    }
    runner_ = std::thread::id{};
}

void ProductionRunLoop::stop() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Never reset: later blocks are dropped and a later run() returns at once.
    stopped_ = true;
    changed_.notify_all();
}

void ProductionRunLoop::wake() {
    std::lock_guard<std::mutex> guard(mutex_);
    woken_ = true;
    changed_.notify_all();
}

void ProductionRunLoop::perform(std::function<void()> block) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopped_) return;
    blocks_.push_back(std::move(block));
    changed_.notify_all();
}

bool ProductionRunLoop::isCurrent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return runner_ == std::this_thread::get_id();
}

bool ProductionRunLoop::isRunning() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Turns false once a stop is requested, even while the last block is still running and
    // isCurrent() holds there.
    return runner_ != std::thread::id{} && !stopped_;
}

}  // namespace corvane::production
