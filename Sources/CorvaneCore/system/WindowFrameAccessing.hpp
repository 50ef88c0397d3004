#pragma once

// Where the system reads a window's current Accessibility frame and zoom
// state. Frames are in the global top-left space, in points.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <optional>

namespace corvane {

class Accessibility;

class WindowFrameAccessing {
public:
    virtual ~WindowFrameAccessing() = default;

    // Absent unless both position and size can be read.
    virtual std::optional<Rect> frame(const AXElement& element) = 0;
    // Absent when the zoom state cannot be read.
    virtual std::optional<bool> isZoomed(const AXElement& element) = 0;
    // The Accessibility service whose reads alone answer frame(), so that
    // its frames change only as that service's reads do; null when frame()
    // may answer otherwise.
    virtual const Accessibility* framesReadFrom() const { return nullptr; }
};

}  // namespace corvane
