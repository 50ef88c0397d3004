#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

ActivationsBeingTakenIn::ActivationsBeingTakenIn(const Clock& clock) : clock_(clock) {}

void ActivationsBeingTakenIn::noteSeen(std::uint64_t generation) {
    const double now = clock_.uptime();
    std::lock_guard lock(mutex_);
    seen_ = Seen{generation, now};
}

void ActivationsBeingTakenIn::noteTakenIn(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (seen_ && seen_->generation == generation) seen_.reset();
}

bool ActivationsBeingTakenIn::isTakingIn() const {
    const double now = clock_.uptime();
    std::lock_guard lock(mutex_);
    return seen_ && now - seen_->at < kLongestWait;
}

}  // namespace corvane
