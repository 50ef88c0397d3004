#pragma once

// What the live closure tests share: two columns with trace dumps on, and
// reading the program's dumped trace lines.

#include "Support/CorvaneProcess.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvane::testing {

// Two columns, and trace dumps on.
inline void stageClosureColumns(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
}

inline bool closureLineHasAll(const std::string& line, const std::vector<std::string>& parts) {
    return std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; });
}

// The uptime a dumped trace line begins with.
inline double closureLineUptime(const std::string& line) { return line.starts_with("uptime=") ? std::stod(line.substr(7)) : 0; }

}  // namespace corvane::testing
