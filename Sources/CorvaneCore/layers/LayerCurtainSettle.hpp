#pragma once

// The window positions a layer curtain or a group of window covers waits
// for before it goes: windows that must show at a frame, windows that must
// be gone, and how long covers stay once that is reached.

#include <cstdint>
#include <map>
#include <set>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct LayerCurtainSettle {
    static constexpr double kDefaultHoldAfterSettle = 0.15;

    // Window-server window number to the frame it must reach, in the window
    // server's coordinates.
    std::map<std::int64_t, Rect> appearingFrames{};
    std::set<std::int64_t> disappearingWindowIDs{};
    double holdAfterSettle = kDefaultHoldAfterSettle;

    friend bool operator==(const LayerCurtainSettle&, const LayerCurtainSettle&) = default;
};

}  // namespace corvane
