#pragma once

// One reading of the user's input counter: how many presses it has counted,
// and when the latest of them happened (uptime seconds, as the input was
// taken from the window system). The time is what tells a press read late,
// after a window it closed was seen to go, from a press made after that close.

#include <cstdint>
#include <optional>

namespace corvane {

struct UserInputMark {
    std::uint64_t revision = 0;
    // None when no press was counted, or the latest came without a time
    // (another program's activation request among them).
    std::optional<double> latestInputUptime{};
    // Activations other programs asked the window manager for (a pager, a
    // script), where the platform sees such requests and they are counted
    // in `revision` too; 0 elsewhere.
    std::uint64_t requestedActivations = 0;

    friend bool operator==(const UserInputMark&, const UserInputMark&) = default;
};

}  // namespace corvane
