#pragma once

// One application activation as activation routing saw it, the input of
// the arbiter's activation policy. Its observation time is the policy's
// current time.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchActivationObservation {
    // May be empty.
    std::string bundleIdentifier{};
    // Known when the process's launch date is; the pid alone counts otherwise.
    std::optional<ProcessInstanceIdentity> processIdentity{};
    std::int32_t processIdentifier = 0;
    // The activated application's focused window, when it has a native identity.
    std::optional<NativeWindowIdentity> focusedNativeIdentity{};
    bool focusedWindowIsTracked = false;
    // The activation's focus route is not `none`.
    bool hasRoutableIntent = false;
    // The activation's intent names this process and bundle as its target
    // and came from a launcher.
    bool explicitLauncherProvenance = false;
    std::optional<Uuid> launcherInteractionID{};
    // Set when the system itself requested this activation.
    std::optional<Uuid> internalActivationOperationToken{};
    std::optional<ProcessInstanceIdentity> internalActivationProcessIdentity{};
    // The activated application is itself a launcher.
    bool isLauncher = false;
    double observedAtUptime = 0;
    std::uint64_t directionalGeneration = 0;

    friend bool operator==(const WorkAreaLaunchActivationObservation&, const WorkAreaLaunchActivationObservation&) = default;
};

}  // namespace corvane
