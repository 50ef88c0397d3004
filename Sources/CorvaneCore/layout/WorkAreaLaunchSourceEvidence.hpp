#pragma once

// The focused window captured as the source of a launch, a move or a
// Desktop switch: which window, of which application, and when.

#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct WorkAreaLaunchSourceEvidence {
    NativeWindowIdentity nativeIdentity{};
    std::string bundleIdentifier{};
    // Seconds of system uptime.
    double capturedAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchSourceEvidence&, const WorkAreaLaunchSourceEvidence&) = default;
};

}  // namespace corvane
