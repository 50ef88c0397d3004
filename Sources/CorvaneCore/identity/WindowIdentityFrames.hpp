#pragma once

// Frame comparisons by which window identity ties an Accessibility frame to
// a window-server row when no window number does.

#include <optional>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane::identity_frames {

// Points by which an Accessibility frame and a row may differ, edge by
// edge, and still show the same window.
inline constexpr double kIdentityFrameTolerance = 12;

// Minimum x, minimum y, width and height of the standardised rectangles
// each within the tolerance (equal to it passes; not-a-number fails).
bool agree(const Rect& first, const Rect& second, double tolerance);

// The same for an optional Accessibility frame, which never agrees when absent.
bool agree(const std::optional<Rect>& frame, const DebugWindowSnapshot& row, double tolerance);

// The sum of the four edge differences of two standardised rectangles,
// rounded to the nearest integer with halves away from zero.
long roundedDistance(const Rect& first, const Rect& second);

}  // namespace corvane::identity_frames
