#pragma once

// One key-down offered to the Desktop shortcut router, which answers whether
// it matched one of the user's configured Desktop shortcuts. Header-only so
// that the input sources need not link the Desktop shortcut routing.

#include "CorvaneCore/events/ConfiguredDesktopShortcutSnapshot.hpp"

#include <cstdint>
#include <optional>

namespace corvane {

struct RawDesktopShortcutKeyEvent {
    std::uint16_t keyCode = 0;
    // The event's modifier flags; only the bits of the mask 0x9E0000 count.
    std::uint64_t modifierFlagsRawValue = 0;
    // The event's time, uptime seconds.
    double timestamp = 0;
    // The running number of raw key-downs, from 1.
    std::uint64_t eventSequence = 0;
    bool isARepeat = false;
    // The routing snapshot last published before the event.
    std::optional<ConfiguredDesktopShortcutSnapshot> preEventSnapshot{};

    friend bool operator==(const RawDesktopShortcutKeyEvent&, const RawDesktopShortcutKeyEvent&) = default;
};

}  // namespace corvane
