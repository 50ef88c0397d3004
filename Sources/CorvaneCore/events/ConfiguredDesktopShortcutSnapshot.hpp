#pragma once

// The Desktop topology captured around a key-down, as the Desktop shortcut
// router sees it. The input sources only carry it along to the router.
// Header-only so that they need not link the Desktop shortcut routing.

#include "CorvaneCore/model/NativeSpaceInfo.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

struct ConfiguredDesktopShortcutSnapshot {
    // System uptime in seconds when the snapshot was taken.
    double capturedAtUptime = 0;
    // Every Space of every display.
    std::vector<NativeSpaceInfo> allSpaces{};
    // The Space each display shows.
    std::vector<NativeSpaceInfo> currentSpaces{};
    // The active Space.
    std::optional<NativeSpaceInfo> selectedSpace{};
    // The configured route generation at capture.
    std::uint64_t spaceGeneration = 0;
    // The system-layout generation of the automatic geometry gate at capture.
    std::uint64_t geometryGeneration = 0;

    friend bool operator==(const ConfiguredDesktopShortcutSnapshot&, const ConfiguredDesktopShortcutSnapshot&) = default;
};

}  // namespace corvane
