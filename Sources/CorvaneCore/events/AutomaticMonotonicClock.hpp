#pragma once

// The injectable source of "now" for automatic work: system uptime in
// seconds, never decreasing, callable from any thread. Header-only so that
// components reading it need not link the auto-tile controller.

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AutomaticMonotonicClock {
public:
    virtual ~AutomaticMonotonicClock() = default;
    virtual double now() const = 0;
};

// The process's system uptime, read from the runtime's clock.
class SystemAutomaticMonotonicClock final : public AutomaticMonotonicClock {
public:
    explicit SystemAutomaticMonotonicClock(const Clock& clock) : clock_(&clock) {}
    double now() const override { return clock_->uptime(); }

private:
    const Clock* clock_;
};

}  // namespace corvane
