#pragma once

// The records the Desktop selection monitor hands out: the selected native
// Desktop, and keyboard and pointer input in one form whichever delivery
// produced it.

#include "CorvanePlatform/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct ActiveDesktopSelection {
    // The key of the selected native Space.
    std::string descriptor;
    std::string displayIdentifier;

    friend bool operator==(const ActiveDesktopSelection&, const ActiveDesktopSelection&) = default;
};

enum class ActiveDesktopKeyboardDeliverySource { cgEventTap, globalNSEventMonitor, localNSEventMonitor };

// "cg-event", "global-nsevent-monitor", "local-nsevent-monitor".
std::string_view rawValue(ActiveDesktopKeyboardDeliverySource source);
std::optional<ActiveDesktopKeyboardDeliverySource> activeDesktopKeyboardDeliverySource(std::string_view text);

struct ActiveDesktopKeyboardInput {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    ActiveDesktopKeyboardDeliverySource deliverySource = ActiveDesktopKeyboardDeliverySource::cgEventTap;
    // The event's own time stamp, or the callback time when it has none.
    double eventTimestampUptime = 0;
    double callbackReceivedAtUptime = 0;
    double processedAtUptime = 0;
    bool eventTimestampIsKernelDerived = false;
    // The same key-down was already seen from the other delivery.
    bool isCrossSourceDuplicate = false;

    friend bool operator==(const ActiveDesktopKeyboardInput&, const ActiveDesktopKeyboardInput&) = default;
};

struct ActiveDesktopPointingInput {
    // The window server's event type number.
    std::uint32_t eventType = 0;
    std::int64_t buttonNumber = 0;
    // Global display coordinates, origin at the top-left of the main display.
    std::optional<Point> location;
    ActiveDesktopKeyboardDeliverySource deliverySource = ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor;
    double eventTimestampUptime = 0;
    double callbackReceivedAtUptime = 0;

    friend bool operator==(const ActiveDesktopPointingInput&, const ActiveDesktopPointingInput&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::ActiveDesktopSelection> {
    std::size_t operator()(const corvane::ActiveDesktopSelection& selection) const noexcept {
        return std::hash<std::string>{}(selection.descriptor) * 31 + std::hash<std::string>{}(selection.displayIdentifier);
    }
};
