#pragma once

// Where the pointer was, on which display: what a pointer relocation
// starts from.

#include <string>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct CursorDisplayContext {
    // Global display coordinates (origin at the top-left of the main display).
    Point location;
    // The UUID of the display under the pointer.
    std::string displayIdentifier;
    // That display's bounds, same coordinates.
    Rect displayFrame;

    friend bool operator==(const CursorDisplayContext&, const CursorDisplayContext&) = default;
};

}  // namespace corvane
