#pragma once

// Where an overlay is drawn: the displays as the overlays see them, the one
// display chosen for a set of frames, and the window collection behaviour
// that decides on which Desktops the overlay windows appear.

#include <cstdint>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct OverlayScreenDescriptor {
    std::uint32_t displayID = 0;
    Rect frame{};
    // The display's frame without menu bar and Dock.
    Rect visibleFrame{};
    friend bool operator==(const OverlayScreenDescriptor&, const OverlayScreenDescriptor&) = default;
};

struct OverlayScreenResolution {
    std::uint32_t displayID = 0;
    // The chosen display's full frame (not its visible frame).
    Rect frame{};
    friend bool operator==(const OverlayScreenResolution&, const OverlayScreenResolution&) = default;
};

// The raw collection-behaviour bits of an overlay window.
using OverlayWindowCollectionBehavior = std::uint64_t;

namespace overlay_collection_behavior {
// Joins every Desktop, ignores window cycling, takes no part in full screen:
// for presentations proven to belong to a visible Desktop, and backgrounds.
inline constexpr OverlayWindowCollectionBehavior kAllDesktops = 577;
// Moves to the active Desktop instead, otherwise the same.
inline constexpr OverlayWindowCollectionBehavior kActiveDesktop = 578;
}  // namespace overlay_collection_behavior

}  // namespace corvane
