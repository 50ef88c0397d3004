#pragma once

// The WorkArea a launch was made from, as the launch arbiter proved it.

#include <cstdint>
#include <string>

#include <optional>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchDestination {
    Uuid revision{};
    // The Desktop key of its Desktop.
    std::string nativeSpaceID{};
    std::string displayIdentifier{};
    std::int64_t workAreaID = 0;
    // The window and process the launch was made from, when known.
    std::optional<ProcessInstanceIdentity> sourceProcessIdentity{};
    std::optional<NativeWindowIdentity> sourceWindowIdentity{};
    // Seconds of system uptime when it was published.
    double createdAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchDestination&, const WorkAreaLaunchDestination&) = default;
};

}  // namespace corvane
