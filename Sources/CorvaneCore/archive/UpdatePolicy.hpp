#pragma once

// Which release, if any, to offer: the newest one the running system can
// run, and only when it is newer than the running release.

#include <optional>
#include <string>

#include "CorvaneCore/archive/UpdateModels.hpp"

namespace corvane {

struct UpdateCheckDecision {
    // Absent: the running release is current.
    std::optional<VerifiedUpdateRelease> updateAvailable;
    bool operator==(const UpdateCheckDecision&) const = default;
};

class UpdatePolicy {
public:
    // A running version that is not three numbers is always current.
    static UpdateCheckDecision decision(const VerifiedUpdateFeed& feed, const std::string& currentVersion, const MacOSVersion& currentSystemVersion);
};

}  // namespace corvane
