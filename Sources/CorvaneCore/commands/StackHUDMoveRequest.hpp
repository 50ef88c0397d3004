#pragma once

// A chip dragged from one WorkArea's stack bar onto another WorkArea, on
// the same or another visible Desktop.

#include <cstdint>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct StackHUDMoveRequest {
    StackHUDItem item;
    std::int64_t sourceWorkAreaID = 0;
    Rect sourceFrame{};
    std::int64_t destinationWorkAreaID = 0;
    Rect destinationFrame{};

    friend bool operator==(const StackHUDMoveRequest&, const StackHUDMoveRequest&) = default;
};

}  // namespace corvane
