#pragma once

// One reading of the user's input counter: how many presses it has counted,
// and when the latest of them happened (uptime seconds, from the event's own
// stamp). The time is what tells a press taken in late, after a window it
// closed was seen to go, from a press made after that close.

#include <cstdint>
#include <optional>

namespace corvane {

struct UserInputMark {
  std::uint64_t revision = 0;
  // None when no press was counted, or the latest came without a time.
  std::optional<double> latestInputUptime{};

  bool operator==(const UserInputMark &) const = default;
};

} // namespace corvane
