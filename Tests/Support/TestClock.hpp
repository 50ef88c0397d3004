#pragma once

// A clock whose time the test sets: components read uptime from it exactly
// as they would from the runtime, and nothing reads a wall clock.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <atomic>

namespace corvane {

class TestClock final : public Clock {
public:
    explicit TestClock(double uptime = 0, double wallClockEpoch = 1'700'000'000) : uptime_(uptime), wallClockEpoch_(wallClockEpoch) {}

    double uptime() const override { return uptime_.load(); }
    double wallClockSeconds() const override { return wallClockEpoch_ + uptime_.load(); }

    void set(double uptime) { uptime_.store(uptime); }
    void advance(double seconds) { uptime_.store(uptime_.load() + seconds); }

private:
    std::atomic<double> uptime_;
    double wallClockEpoch_;
};

}  // namespace corvane
