#pragma once

// The window-server number layer hiding knows a window by: its binding's,
// else its native identity's; none for a window with neither.

#include <cstdint>
#include <optional>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

inline std::optional<std::int64_t> layerWindowNumber(const ManagedWindow& window) {
    if (const auto bound = window.windowID()) return bound;
    if (const auto identity = window.nativeWindowIdentity()) return identity->windowID;
    return std::nullopt;
}

}  // namespace corvane
