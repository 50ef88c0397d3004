#pragma once

// Where the palette's panel sits on a screen: centred horizontally, with a
// quarter of the free height above it, kept inside the visible frame (a
// panel taller than the frame keeps its top at the frame's top).

#include <algorithm>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

inline Point commandPalettePanelOrigin(const Rect& visibleFrame, const Size& panelSize) {
    const double x = visibleFrame.minX() + visibleFrame.width() / 2 - panelSize.width / 2;
    const double preferredY = visibleFrame.maxY() - 0.25 * std::max(visibleFrame.height() - panelSize.height, 0.0) - panelSize.height;
    const double y = std::min(visibleFrame.maxY() - panelSize.height, std::max(visibleFrame.minY(), preferredY));
    return Point{x, y};
}

}  // namespace corvane
