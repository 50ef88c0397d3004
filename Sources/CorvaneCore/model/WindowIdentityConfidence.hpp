#pragma once

// How sure window identity is of a pairing between an Accessibility window
// and a window-server window, in ascending order of confidence.

#include <cstdint>
#include <optional>

namespace corvane {

enum class WindowIdentityConfidence : std::int64_t { none = 0, weak = 1, medium = 2, strong = 3, exact = 4 };

constexpr std::optional<WindowIdentityConfidence> windowIdentityConfidence(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 4) return std::nullopt;
    return static_cast<WindowIdentityConfidence>(rawValue);
}

}  // namespace corvane
