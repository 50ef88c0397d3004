#pragma once

// The line that tells how many windows had their frame drift repaired on a
// Desktop, whether one pass repaired them or each on its own event.

#include <cstdint>
#include <string>

namespace corvane {

inline std::string driftRepairMessage(std::int64_t windows, std::int64_t desktopNumber) {
    return "Repaired frame drift for " + std::to_string(windows) + " window(s) on Desktop " + std::to_string(desktopNumber) + ".";
}

}  // namespace corvane
