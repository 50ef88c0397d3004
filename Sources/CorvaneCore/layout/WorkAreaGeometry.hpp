#pragma once

#include <cstdint>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// A WorkArea of the active Desktop with its frame in AppKit screen coordinates.
struct WorkAreaGeometry {
    std::int64_t id = 0;
    Rect frame{};
    friend bool operator==(const WorkAreaGeometry&, const WorkAreaGeometry&) = default;
};

}  // namespace corvane
