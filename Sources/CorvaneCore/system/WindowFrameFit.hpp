#pragma once

// The frame a window that keeps a larger size than asked gets instead of its
// target: the size it accepted, centred on the target and kept inside the
// usable area of the screen where possible.

#include "CorvanePlatform/Geometry.hpp"

#include <optional>

namespace corvane::WindowFrameFit {

// The accepted size centred on the target (origin rounded to whole points,
// halves away from zero), then moved into `usableArea`; a size as wide or as
// tall as the area sits at its minimum edge on that axis.
Rect fittedFrame(Size acceptedSize, const Rect& target, const std::optional<Rect>& usableArea);

}  // namespace corvane::WindowFrameFit
