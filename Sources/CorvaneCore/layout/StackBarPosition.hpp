#pragma once

// Where the stack bar and the active WorkArea's light bar sit, how the bar
// looks and how large it is drawn.

#include <algorithm>
#include <cstdint>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

enum class StackBarStyle { floating, integrated };

enum class StackBarSize { small, medium, large };

// The factor every length of the expanded bar is drawn with.
inline double stackBarScale(StackBarSize size) {
    switch (size) {
        case StackBarSize::small: return 1.0;
        case StackBarSize::medium: return 1.25;
        case StackBarSize::large: return 1.5;
    }
    return 1.0;
}

enum class StackBarPosition { bottom, left, right, top };

inline bool isVertical(StackBarPosition position) { return position == StackBarPosition::left || position == StackBarPosition::right; }

// The active WorkArea's light bar for a WorkArea frame (origin bottom-left):
// 4 points thick along the middle half of the chosen edge, pushed outwards
// by half the window gap, at most 2 points, so that it straddles the edge
// between neighbouring WorkAreas.
inline Rect indicatorFrame(StackBarPosition position, const Rect& workArea, std::int64_t windowGap) {
    const double lift = std::min(static_cast<double>(windowGap) / 2.0, 2.0);
    const double quarterWidth = workArea.width() / 4, quarterHeight = workArea.height() / 4;
    switch (position) {
        case StackBarPosition::bottom: return Rect(workArea.minX() + quarterWidth, workArea.minY() - lift, workArea.width() / 2, 4);
        case StackBarPosition::top: return Rect(workArea.minX() + quarterWidth, workArea.maxY() + lift - 4, workArea.width() / 2, 4);
        case StackBarPosition::left: return Rect(workArea.minX() - lift, workArea.minY() + quarterHeight, 4, workArea.height() / 2);
        case StackBarPosition::right: return Rect(workArea.maxX() + lift - 4, workArea.minY() + quarterHeight, 4, workArea.height() / 2);
    }
    return {};
}

}  // namespace corvane
