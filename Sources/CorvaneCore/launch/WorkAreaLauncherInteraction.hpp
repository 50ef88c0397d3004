#pragma once

// A Return press or a mouse button event as the launcher interaction
// processor receives it: the event's own time and the time its callback ran,
// both as system uptime.

#include <cstdint>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WorkAreaLauncherKeyboardInteraction {
    double eventObservedAtUptime = 0;
    double callbackReceivedAtUptime = 0;
    ActiveDesktopKeyboardDeliverySource deliverySource = ActiveDesktopKeyboardDeliverySource::cgEventTap;
};

struct WorkAreaLauncherPointingInteraction {
    enum class Phase { down, up };
    Phase phase = Phase::down;
    std::int64_t buttonNumber = 0;
    // Window-server coordinates (origin top left).
    Point location;
    double eventObservedAtUptime = 0;
    double callbackReceivedAtUptime = 0;
};

}  // namespace corvane
