#pragma once

// Window-list rows kept from one list to the next. A row is a map of several
// entries and costly to build, while the next list mostly repeats the rows
// of the one before and a copy of a kept row costs less. A kept row is
// reused only while every fact it shows is unchanged, so it always equals
// the row built anew.

#include "CorvanePlatform/sim/SimDesktopState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace corvane {

class SimWindowListRows {
public:
    // The window's row as the server lists it now.
    const PlistValue& row(const SimDesktopState& state, const SimWindow& window, bool onScreen);

private:
    struct Kept {
        bool malformed = false;
        ProcessID pid = 0;
        std::int64_t layer = 0;
        Rect frame;
        std::string title;
        std::optional<std::string> ownerName;
        bool onScreen = false;
        PlistValue row;
    };
    std::unordered_map<WindowNumber, Kept> kept_;
};

namespace sim {

// The window list as windowList() builds it, with rows kept between calls.
PlistValue windowList(const SimDesktopState& state, bool onScreenOnly, SimWindowListRows& rows);

}  // namespace sim
}  // namespace corvane
