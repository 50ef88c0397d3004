#pragma once

// The Desktop switch that one of the user's own Desktop shortcuts set off,
// from its key-down until its focus route has ended or the press was given
// up: the Desktop it leaves and the one it shows. Written on the main
// thread by the Desktop shortcut router, read by the hot-key command queue,
// so that keys typed right after the shortcut act where it went.

#include <optional>
#include <string>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct UserDesktopSwitch {
    // Space keys of the Desktop left and the Desktop shown.
    std::string from;
    std::string to;
    friend bool operator==(const UserDesktopSwitch&, const UserDesktopSwitch&) = default;
};

class UserDesktopSwitchUnderWay {
public:
    void begin(UserDesktopSwitch desktopSwitch) {
        state_.withLock([&](std::optional<UserDesktopSwitch>& state) { state = std::move(desktopSwitch); });
    }
    void end() {
        state_.withLock([](std::optional<UserDesktopSwitch>& state) { state.reset(); });
    }
    std::optional<UserDesktopSwitch> current() const {
        return state_.withLock([](const std::optional<UserDesktopSwitch>& state) { return state; });
    }

private:
    StateLocked<std::optional<UserDesktopSwitch>> state_{std::nullopt, "user-desktop-switch-under-way"};
};

}  // namespace corvane
