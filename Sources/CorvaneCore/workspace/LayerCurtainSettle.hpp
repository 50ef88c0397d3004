#pragma once

// The window positions a layer curtain or a group of window covers waits
// for before it goes: windows that must show at a frame, windows that must
// be gone, and how long covers stay once that is reached.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct DebugWindowSnapshot;

struct LayerCurtainSettle {
    static constexpr double kDefaultHoldAfterSettle = 0.15;

    // Window-server window number to the frame it must reach, in the window
    // server's coordinates.
    std::map<std::int64_t, Rect> appearingFrames{};
    std::set<std::int64_t> disappearingWindowIDs{};
    double holdAfterSettle = kDefaultHoldAfterSettle;

    // How far a window may be from its frame on each edge and still count
    // as in place.
    static constexpr double kSettledTolerance = 4.0;

    // A window not yet where the settle wants it, with where the window
    // list shows it (none when it is missing).
    struct UnsettledWindow {
        std::int64_t windowID = 0;
        std::optional<Rect> bounds{};
        friend bool operator==(const UnsettledWindow&, const UnsettledWindow&) = default;
    };
    // Against the window server's on-screen list (only layer-0 rows count):
    // disappearing windows still listed, and appearing windows missing or
    // off their frame. Empty once the settle is reached.
    std::vector<UnsettledWindow> unsettled(const std::vector<DebugWindowSnapshot>& snapshots) const;

    friend bool operator==(const LayerCurtainSettle&, const LayerCurtainSettle&) = default;
};

}  // namespace corvane
