#pragma once

// The running release, as the application bundle describes it.

#include "CorvanePlatform/ProcessServices.hpp"

#include <optional>
#include <string>

namespace corvane {

struct AppReleaseMetadata {
    std::string version;
    std::string build;
    // Seconds since 1970.
    std::optional<double> releasedAt;

    bool operator==(const AppReleaseMetadata&) const = default;

    // "development" for a version or build the bundle does not give as
    // text; no date when "CorvaneReleasedAt" is not an ISO 8601 date-time.
    static AppReleaseMetadata current(const MainBundle& bundle);
};

}  // namespace corvane
