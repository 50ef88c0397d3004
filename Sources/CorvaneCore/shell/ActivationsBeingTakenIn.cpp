/*
 * Keeps the newest activation seen and its time behind a lock, and answers whether it is still
 * pending.
 */
#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

ActivationsBeingTakenIn::ActivationsBeingTakenIn(const Clock& clock) : clock_(clock) {}

void ActivationsBeingTakenIn::noteSeen(std::uint64_t generation) {
    const double now = clock_.uptime();
    seen_.withLock([&](std::optional<Seen>& seen) { seen = Seen{generation, now}; });
}

void ActivationsBeingTakenIn::noteTakenIn(std::uint64_t generation) {
    seen_.withLock([&](std::optional<Seen>& seen) {
        // After 5 and then 6 are seen, the end of 5 changes nothing; the end of 6 clears the
        // entry.
        if (seen && seen->generation == generation) seen.reset();
    });
}

bool ActivationsBeingTakenIn::isTakingIn() const {
    const double now = clock_.uptime();
    // Seen at 10.0, it holds at 10.9 and no longer at 11.0.
    return seen_.withLock([&](const std::optional<Seen>& seen) { return seen && now - seen->at < kLongestWait; });
}

}  // namespace corvane
