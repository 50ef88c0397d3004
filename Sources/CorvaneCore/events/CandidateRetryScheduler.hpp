#pragma once

// The one way the system runs a block later: a value holding a single
// schedule operation (delay in seconds, block) that answers a handle.
// Cancelling through the handle is a request only: the production scheduler
// leaves the block scheduled, so every block checks, when it runs, that the
// work it was scheduled for is still current (ids, generations, attempts).
// Header-only so that components scheduling through it need not link the
// candidate scheduling.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace corvane {

struct CandidateRetryHandle {
    std::function<void()> cancelAction = [] {};

    void cancel() const {
        if (cancelAction) cancelAction();
    }
};

struct CandidateRetryScheduler {
    std::function<CandidateRetryHandle(double delaySeconds, std::function<void()> action)> scheduleAction;

    CandidateRetryHandle schedule(double delaySeconds, std::function<void()> action) const {
        return scheduleAction(delaySeconds, std::move(action));
    }

    // Runs each action once on `queue` after max(delay, 0) seconds; a delay
    // that is not a number counts as 0. Its handles cancel nothing.
    static CandidateRetryScheduler dispatch(std::shared_ptr<DispatchQueue> queue) {
        return CandidateRetryScheduler{[queue = std::move(queue)](double delaySeconds, std::function<void()> action) {
            const double delay = std::isnan(delaySeconds) || delaySeconds < 0 ? 0.0 : delaySeconds;
            queue->asyncAfter(delay, std::move(action));
            return CandidateRetryHandle{};
        }};
    }
};

}  // namespace corvane
