#pragma once

// Whether an application activation has been seen and is still being taken
// in, before the focus transition it leads to has begun. A hot key pressed
// after the activation waits for it as it waits for a transition under way;
// otherwise the activation, taken in later, would undo what the key did.

#include <cstdint>
#include <optional>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class Clock;

class ActivationsBeingTakenIn {
public:
    explicit ActivationsBeingTakenIn(const Clock& clock);

    // The activation of this delivery generation was seen (main thread).
    void noteSeen(std::uint64_t generation);
    // Taken in: routed, or dropped for a newer one (main thread). Only the
    // newest activation's end ends the wait.
    void noteTakenIn(std::uint64_t generation);
    // From any thread.
    bool isTakingIn() const;

    // An activation whose taking-in never reports back no longer holds keys.
    static constexpr double kLongestWait = 1.0;

private:
    struct Seen {
        std::uint64_t generation = 0;
        double at = 0;
    };

    const Clock& clock_;
    StateLocked<std::optional<Seen>> seen_{std::nullopt, "activations-being-taken-in"};
};

}  // namespace corvane
