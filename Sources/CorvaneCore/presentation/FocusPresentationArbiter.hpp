#pragma once

// The arbiter of focus presentations, as far as shutting down needs it.

namespace corvane {

class FocusPresentationArbiter {
public:
    virtual ~FocusPresentationArbiter() = default;

    // Abandons pending presentation work, under the arbiter's lock.
    virtual void abandonDuringShutdown() = 0;
};

}  // namespace corvane
