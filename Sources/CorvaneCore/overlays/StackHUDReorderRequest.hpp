#pragma once

// A chip dragged to another place in its own stack bar: the stack as the
// user saw it when the drag began and where the window is to go.

#include <cstdint>
#include <vector>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct StackHUDReorderRequest {
    // The dragged chip: its tracking id and process id name the window.
    StackHUDItem item;
    std::int64_t workAreaID = 0;
    // The WorkArea's frame in screen coordinates (origin bottom-left) when
    // the drag began.
    Rect sourceFrame{};
    // The stack's tracking ids, front to back, when the drag began.
    std::vector<Uuid> expectedOrder;
    // The window's new position, counted after it was taken out of the list.
    std::int64_t destinationIndex = 0;

    friend bool operator==(const StackHUDReorderRequest&, const StackHUDReorderRequest&) = default;
};

}  // namespace corvane
