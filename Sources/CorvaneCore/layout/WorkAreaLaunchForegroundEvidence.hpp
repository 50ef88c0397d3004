#pragma once

// The foreground application captured with a launch destination: which
// process instance, of which application, and when.

#include <string>

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

struct WorkAreaLaunchForegroundEvidence {
    ProcessInstanceIdentity processIdentity{};
    std::string bundleIdentifier{};
    // Seconds of system uptime.
    double capturedAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchForegroundEvidence&, const WorkAreaLaunchForegroundEvidence&) = default;
};

}  // namespace corvane
