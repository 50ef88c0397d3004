#pragma once

// The launch arbiter, as far as the layout manager needs it.

namespace corvane {

class LaunchArbiter {
public:
    virtual ~LaunchArbiter() = default;

    // Resets the launch state (destination, reservations) under the
    // arbiter's lock.
    virtual void clearDestination() = 0;
};

}  // namespace corvane
