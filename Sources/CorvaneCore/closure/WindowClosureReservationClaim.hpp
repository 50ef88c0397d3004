#pragma once

// The answer to reserving a destroyed window for window-closure focus, and
// the ways a reservation ends.

#include <functional>

#include "CorvaneCore/closure/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciliationToken.hpp"

namespace corvane {

struct WindowClosureReservationClaim {
    WindowClosurePreflightReservation reservation{};
    // This call created the reservation and must see it through.
    bool isOwner = false;
};

enum class WindowClosureReservationResolution {
    // Closure work took the destroyed window over.
    claimed,
    // Given up before its deadline.
    declined,
    // Its deadline passed.
    expired,
};

using WindowClosureGenericWorkRelease = std::function<void()>;
using WindowClosureTerminalReconciliationStart = std::function<void(const WindowClosureTerminalReconciliationToken&)>;

}  // namespace corvane
