#pragma once

#include <cstdint>

namespace corvane {

// The active Desktop's number, and whether a Desktop is selected at all.
struct DesktopProfileStatus {
    std::int64_t id = 0;
    bool isKnown = false;
    friend bool operator==(const DesktopProfileStatus&, const DesktopProfileStatus&) = default;
};

}  // namespace corvane
