#pragma once

// The key of one launch's authority: the launcher interaction, its session
// and the destination revision it launched toward.

#include <optional>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct LaunchAuthorityKey {
    Uuid interactionID{};
    std::optional<Uuid> sessionID{};
    std::optional<Uuid> destinationRevision{};

    friend bool operator==(const LaunchAuthorityKey&, const LaunchAuthorityKey&) = default;
};

// How a launch's authority ends, published once per key.
struct LaunchTerminalResolution {
    enum class Kind { discard, release, invalidate };
    Kind kind = Kind::release;
    LaunchAuthorityKey key{};

    static LaunchTerminalResolution release(LaunchAuthorityKey key) { return {Kind::release, key}; }

    friend bool operator==(const LaunchTerminalResolution&, const LaunchTerminalResolution&) = default;
};

}  // namespace corvane
