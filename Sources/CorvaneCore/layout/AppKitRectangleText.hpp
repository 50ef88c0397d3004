#pragma once

#include <string>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// A rectangle in AppKit's notation, "{{x, y}, {w, h}}", numbers in their
// shortest exact form.
std::string appKitRectangleText(const Rect& rect);

}  // namespace corvane
