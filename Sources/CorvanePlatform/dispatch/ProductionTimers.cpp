#include "CorvanePlatform/dispatch/ProductionTimers.hpp"

#include "CorvanePlatform/dispatch/ProductionShared.hpp"

#include <chrono>
#include <cmath>

namespace corvane::production {

struct TimerThread::Timer final : WorkHandle {
    std::weak_ptr<DispatchQueue> queue;
    std::function<void()> block;
    double interval = 0;
    std::atomic<bool> cancelled{false};
    // A repeating timer whose last firing has not started yet skips the
    // next one instead of piling blocks onto a busy queue.
    std::atomic<bool> firingPending{false};

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

TimerThread::~TimerThread() { stop(); }

std::shared_ptr<WorkHandle> TimerThread::schedule(std::weak_ptr<DispatchQueue> queue, double delaySeconds, double intervalSeconds,
                                                  std::function<void()> block) {
    auto timer = std::make_shared<Timer>();
    timer->queue = std::move(queue);
    timer->block = std::move(block);
    timer->interval = intervalSeconds;
    bool comesFirst = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stopped_) {
            timer->cancel();
            return timer;
        }
        const Deadline deadline{monotonicUptime() + std::max(0.0, delaySeconds), nextSequence_++, timer};
        // The thread sleeps until the earliest deadline: a later one needs no
        // wake-up, and most are later (timeouts, retries, verifications).
        comesFirst = deadlines_.empty() || deadlines_.top() > deadline;
        deadlines_.push(deadline);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    // After unlocking, or the woken thread finds the lock held and sleeps
    // once more on it.
    if (comesFirst) changed_.notify_all();
    return timer;
}

void TimerThread::stop() {
    // Dropped once the lock is let go: what a block holds may cancel or
    // schedule a timer as it goes.
    DeadlineQueue dropped;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopped_ = true;
        std::swap(dropped, deadlines_);
        changed_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

double TimerThread::nextRepeatingDeadline(double fired, double interval, double now) {
    // A multiple closer than this to the firing before it is taken for that
    // firing's own deadline, rounded.
    const double tooClose = interval / 100;
    const auto firstMultipleAfter = [interval](double uptime) { return (std::floor(uptime / interval) + 1) * interval; };
    const double following = firstMultipleAfter(fired + tooClose);
    return following > now ? following : firstMultipleAfter(now);
}

void TimerThread::run() {
    nameCurrentThread("corvane.timers");
    std::unique_lock<std::mutex> lock(mutex_);
    // Once per sleep: a wake-up that fires nothing is no reason to settle again.
    bool settled = false;
    while (!stopped_) {
        // A cancelled timer is not worth waking up for.
        while (!deadlines_.empty() && deadlines_.top().timer->isCancelled()) deadlines_.popShrinking();
        const bool aboutToSleep = deadlines_.empty() || deadlines_.top().uptime > monotonicUptime();
        if (aboutToSleep && !settled && settleMemoryBeforeSleeping_) {
            settled = true;
            lock.unlock();
            settleMemoryBeforeSleeping_();
            lock.lock();
            // Timers scheduled meanwhile are looked at before sleeping.
            continue;
        }
        if (deadlines_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const Deadline next = deadlines_.top();
        const double now = monotonicUptime();
        if (next.uptime > now) {
            changed_.wait_for(lock, std::chrono::duration<double>(next.uptime - now));
            continue;
        }
        deadlines_.popShrinking();
        settled = false;
        if (next.timer->isCancelled()) continue;
        if (next.timer->interval > 0) {
            deadlines_.push({nextRepeatingDeadline(next.uptime, next.timer->interval, now), nextSequence_++, next.timer});
        }
        lock.unlock();
        fire(next.timer);
        lock.lock();
    }
}

void TimerThread::fire(const std::shared_ptr<Timer>& timer) {
    auto queue = timer->queue.lock();
    if (!queue) {
        timer->cancel();
        return;
    }
    if (timer->firingPending.exchange(true)) return;
    queue->async([timer] {
        timer->firingPending = false;
        if (!timer->isCancelled()) timer->block();
    });
}

}  // namespace corvane::production
