#pragma once

// Frame-drift repairs of single windows, told in one line per burst: as the
// window manager settles many windows at once (at start above all), each is
// repaired on an event of its own, and a line for each would bury the log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

class DriftRepairTally {
public:
    // Counts one repair on the Desktop; true when it opens a burst, whose
    // lines the caller takes a short while later.
    bool add(std::int64_t desktopNumber);
    // One line per Desktop of the burst, by Desktop number; the next repair
    // opens a new burst.
    std::vector<std::string> takeLines();

private:
    std::map<std::int64_t, std::int64_t> repairsByDesktop_;
};

}  // namespace corvane
