#pragma once

// The key of one launch's authority: the launcher interaction, its session
// and the destination revision it launched toward. The keys the arbiter
// builds carry one id twice (interaction and session); hashable, since the
// arbiter remembers which keys a terminal resolution was published for.

#include <cstddef>
#include <functional>
#include <optional>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct LaunchAuthorityKey {
    Uuid interactionID{};
    std::optional<Uuid> sessionID{};
    std::optional<Uuid> destinationRevision{};

    friend bool operator==(const LaunchAuthorityKey&, const LaunchAuthorityKey&) = default;
};

// How a launch's authority ends, published once per key: `release` hands a
// withheld activation route on as though it had not been withheld;
// `discard` and `invalidate` drop it.
struct LaunchTerminalResolution {
    enum class Kind { discard, release, invalidate };
    Kind kind = Kind::release;
    LaunchAuthorityKey key{};

    static LaunchTerminalResolution discard(LaunchAuthorityKey key) { return {Kind::discard, key}; }
    static LaunchTerminalResolution release(LaunchAuthorityKey key) { return {Kind::release, key}; }
    static LaunchTerminalResolution invalidate(LaunchAuthorityKey key) { return {Kind::invalidate, key}; }

    friend bool operator==(const LaunchTerminalResolution&, const LaunchTerminalResolution&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::LaunchAuthorityKey> {
    std::size_t operator()(const corvane::LaunchAuthorityKey& key) const noexcept {
        const std::hash<corvane::Uuid> uuidHash;
        std::size_t value = uuidHash(key.interactionID);
        for (const auto& part : {key.sessionID, key.destinationRevision}) value = value * 1'000'003 ^ (part ? uuidHash(*part) : 0x9E37'79B9u);
        return value;
    }
};
