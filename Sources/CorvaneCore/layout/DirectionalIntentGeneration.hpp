#pragma once

// The counter shared by the navigation anchor and the logical WorkArea
// focus: every change made through either store advances it by one, so a
// caller that captured it can clear later only if no directional step
// happened in between. Its lock is the outer one: the stores take their
// own locks inside it, never the other way round.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DirectionalIntentGeneration {
public:
    // Runs the body under the generation's lock, then advances the
    // generation by one and returns the new value.
    std::uint64_t mutate(const std::function<void()>& body) {
        return value_.withLock([&](std::uint64_t& value) {
            body();
            return ++value;
        });
    }
    // The conditional form: the body, given the value under the lock,
    // decides whether its change happened; only then the generation
    // advances. The new value, or none when the body declined.
    std::optional<std::uint64_t> mutateIf(const std::function<bool(std::uint64_t current)>& body) {
        return value_.withLock([&](std::uint64_t& value) -> std::optional<std::uint64_t> {
            if (!body(value)) return std::nullopt;
            return ++value;
        });
    }
    std::uint64_t value() const { return value_.snapshot(); }

private:
    StateLocked<std::uint64_t> value_{0, "directional-intent-generation"};
};

}  // namespace corvane
