#pragma once

// The Desktop switch that one of the user's own Desktop shortcuts set off,
// from its key-down until its focus route has ended or its lifetime is over
// (by then the system has switched, and its change is routed, or it did
// not switch): the Desktop it leaves and the one it shows. Written on the
// main thread by the Desktop shortcut router, read by the hot-key command
// queue, so that keys typed right after the shortcut act where it went.

#include <functional>
#include <optional>
#include <string>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct UserDesktopSwitch {
    // Space keys of the Desktop left and the Desktop shown.
    std::string from;
    std::string to;
    // The router still routes it: the Desktop is taken in by its focus
    // route. Once given up, the system's change is visited as any other.
    bool routed = true;
    friend bool operator==(const UserDesktopSwitch&, const UserDesktopSwitch&) = default;
};

class UserDesktopSwitchUnderWay {
public:
    // `uptime` tells system uptime in seconds.
    explicit UserDesktopSwitchUnderWay(std::function<double()> uptime) : uptime_(std::move(uptime)) {}

    // Under way until `endsAtUptime` at the latest.
    void begin(UserDesktopSwitch desktopSwitch, double endsAtUptime) {
        state_.withLock([&](State& state) { state = State{std::move(desktopSwitch), endsAtUptime}; });
    }
    void stopRouting() {
        state_.withLock([](State& state) {
            if (state.desktopSwitch) state.desktopSwitch->routed = false;
        });
    }
    void end() {
        state_.withLock([](State& state) { state.desktopSwitch.reset(); });
    }
    std::optional<UserDesktopSwitch> current() const {
        const double now = uptime_();
        return state_.withLock([&](const State& state) { return now < state.endsAtUptime ? state.desktopSwitch : std::nullopt; });
    }

private:
    struct State {
        std::optional<UserDesktopSwitch> desktopSwitch;
        double endsAtUptime = 0;
    };
    std::function<double()> uptime_;
    StateLocked<State> state_{State{}, "user-desktop-switch-under-way"};
};

}  // namespace corvane
