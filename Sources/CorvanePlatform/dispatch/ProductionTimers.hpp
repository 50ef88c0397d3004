#pragma once

// Delayed and repeating work of the production runtime: one timer thread
// keeps the deadlines in order and hands each due block to its queue.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::production {

class TimerThread {
public:
    // `settleMemoryBeforeSleeping` runs on the thread each time it is about to
    // sleep after firing (none when empty).
    explicit TimerThread(std::function<void()> settleMemoryBeforeSleeping = {}) : settleMemoryBeforeSleeping_(std::move(settleMemoryBeforeSleeping)) {}
    ~TimerThread();

    // `interval` 0 runs the block once. A repeating timer fires first after
    // its delay, then on the multiples of its interval on the uptime clock.
    std::shared_ptr<WorkHandle> schedule(std::weak_ptr<DispatchQueue> queue, double delaySeconds, double intervalSeconds,
                                         std::function<void()> block);
    void stop();

    // When a repeating timer that fired at `fired` fires next. Every
    // repeating timer keeps to the multiples of its own interval, all on one
    // clock, so timers of one period, or of periods that are multiples of
    // one another, share one wake-up of this thread and reach their queues
    // together, instead of each waking the process at a phase of its own.
    // The step onto the multiples after the first firing comes early, or
    // at most a hundredth of the interval late; after a stall, the next
    // multiple after `now`.
    static double nextRepeatingDeadline(double fired, double interval, double now);

private:
    struct Timer;
    struct Deadline {
        double uptime;
        uint64_t sequence;
        std::shared_ptr<Timer> timer;
        // Earliest first, then in submission order.
        bool operator>(const Deadline& other) const {
            return uptime != other.uptime ? uptime > other.uptime : sequence > other.sequence;
        }
    };

    // Earliest deadline on top. Its storage shrinks once most of what a
    // burst scheduled (hundreds of retries at a start-up over many windows)
    // has fired or been dropped, instead of staying that large for good.
    class DeadlineQueue : public std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> {
    public:
        void popShrinking() {
            pop();
            if (c.capacity() > kStorageKept && c.size() < c.capacity() / 4) c.shrink_to_fit();
        }

    private:
        static constexpr std::size_t kStorageKept = 64;
    };

    void run();
    void fire(const std::shared_ptr<Timer>& timer);

    std::function<void()> settleMemoryBeforeSleeping_;
    std::mutex mutex_;
    std::condition_variable changed_;
    DeadlineQueue deadlines_;
    uint64_t nextSequence_ = 0;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace corvane::production
