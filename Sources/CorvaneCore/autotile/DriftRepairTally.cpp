/*
 * Keeps a count per Desktop until takeLines drains it; the map being empty is what makes the next
 * add report a new burst.
 */
#include "CorvaneCore/autotile/DriftRepairTally.hpp"

#include <utility>

#include "CorvaneCore/model/DriftRepairMessage.hpp"

namespace corvane {

bool DriftRepairTally::add(std::int64_t desktopNumber) {
    const bool opensBurst = repairsByDesktop_.empty();
    ++repairsByDesktop_[desktopNumber];
    return opensBurst;
}

std::vector<std::string> DriftRepairTally::takeLines() {
    std::vector<std::string> lines;
    // Exchanging first leaves the map empty before any line is built.
    for (const auto& [desktopNumber, repairs] : std::exchange(repairsByDesktop_, {})) lines.push_back(driftRepairMessage(repairs, desktopNumber));
    return lines;
}

}  // namespace corvane
