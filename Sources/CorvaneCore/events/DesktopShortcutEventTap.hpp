#pragma once

// The Desktop selection monitor sees every key-down a second time, besides
// its event monitors, through a listen-only event tap that runs its own run
// loop on a dedicated thread, together with the Desktop shortcut router's
// view of the Desktops at the moment of the key. These are the tap's records
// and the interface the monitor holds its tap through.

#include "CorvaneCore/events/ConfiguredDesktopShortcutSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// Shift, Control, Option, Command and Function; every other flag bit (Caps
// Lock among them) is dropped.
inline constexpr std::uint64_t kDesktopShortcutModifierMask = 0x9e0000;

// One key-down as the tap saw it.
struct DesktopShortcutCGKeyDownSample {
    std::uint16_t keyCode = 0;
    // The event's flags reduced to the modifier mask.
    std::uint64_t modifierFlagsRawValue = 0;
    // The event's time stamp, uptime seconds; the callback time when the
    // event carries none.
    double timestamp = 0;
    double callbackReceivedAtUptime = 0;
    bool eventTimestampIsKernelDerived = false;
    bool isARepeat = false;
    bool permitsRawShortcutIntent = false;
    std::optional<ConfiguredDesktopShortcutSnapshot> preEventSnapshot{};

    friend bool operator==(const DesktopShortcutCGKeyDownSample&, const DesktopShortcutCGKeyDownSample&) = default;
};

// What a running tap calls; every callback may be called from any thread
// (the tap's own).
struct DesktopShortcutEventTapContext {
    // Asked for every key-down; becomes `permitsRawShortcutIntent`.
    std::function<bool()> rawKeyDownIsEnabled;
    // Asked for every key-down: the router's view of the Desktops.
    std::function<std::optional<ConfiguredDesktopShortcutSnapshot>()> preEventSnapshot;
    // Once per key-down, on the tap's thread.
    std::function<void(const DesktopShortcutCGKeyDownSample&)> onKeyDown;
    // The system disabled the tap; the text is the reason ("timeout" or "user-input").
    std::function<void(const std::string& reason)> onDisabled;
};

class DesktopShortcutEventTapControlling {
public:
    virtual ~DesktopShortcutEventTapControlling() = default;
    // Whether the tap is running. A driver is started once.
    virtual bool start(std::shared_ptr<DesktopShortcutEventTapContext> context) = 0;
    // Safe at any time and more than once.
    virtual void stop() = 0;
    // Re-enables a tap the system disabled, unless it is stopping.
    virtual void reenable(const std::string& reason) = 0;
};

}  // namespace corvane
