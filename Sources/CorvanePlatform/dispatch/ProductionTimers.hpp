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
#include <vector>

namespace corvane::production {

class TimerThread {
public:
    TimerThread() = default;
    ~TimerThread();

    // `interval` 0 runs the block once.
    std::shared_ptr<WorkHandle> schedule(std::weak_ptr<DispatchQueue> queue, double delaySeconds, double intervalSeconds,
                                         std::function<void()> block);
    void stop();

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

    void run();
    void fire(const std::shared_ptr<Timer>& timer);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> deadlines_;
    uint64_t nextSequence_ = 0;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace corvane::production
