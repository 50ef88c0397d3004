#pragma once

// One window seen both ways: its Accessibility frame and the window
// server's bounds of the row it resolved to.

#include <cstdint>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticGeometryAuthoritySample {
    std::int64_t ownerPID = 0;
    std::int64_t windowID = 0;
    Rect axFrame{};
    Rect windowServerFrame{};

    friend bool operator==(const AutomaticGeometryAuthoritySample&, const AutomaticGeometryAuthoritySample&) = default;
};

}  // namespace corvane
