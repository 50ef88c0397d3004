#pragma once

// Where a just-retired window sat, kept for a few seconds so that a window
// that reappears under the same identity on the same Desktop gets its
// WorkArea back.

#include <cstdint>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct RetiredWindowTombstone {
    NativeWindowIdentity nativeIdentity{};
    Uuid trackingID{};
    std::string profileID{};
    std::int64_t workAreaID = 0;
    double retiredAtUptime = 0;
    // Alive while the uptime is below this value.
    double expiresAtUptime = 0;

    friend bool operator==(const RetiredWindowTombstone&, const RetiredWindowTombstone&) = default;
};

}  // namespace corvane
