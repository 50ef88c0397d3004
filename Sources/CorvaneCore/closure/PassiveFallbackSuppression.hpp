#pragma once

// Records that keep the system's fallback focus after a closure from being
// taken for the user's: a withheld fallback window of a Desktop that must
// not be accepted later as its focus, and a short guard that keeps a
// fallback window that already existed from gaining activation recency
// only because the system focused it.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct PassiveFallbackSuppression {
    NativeWindowIdentity fallbackNativeIdentity{};
    NativeWindowIdentity destroyedNativeIdentity{};
    std::string sourceProfileID;
    WorkspaceProfileRevision sourceProfileRevision{};
    std::int64_t sourceWorkAreaID = 0;
    std::int64_t fallbackWorkAreaID = 0;
    // The known-intent revision the displacement behind it was recorded in;
    // a pointer click proves the user's choice only under that revision.
    std::uint64_t admittedIntentRevision = 0;

    friend bool operator==(const PassiveFallbackSuppression&, const PassiveFallbackSuppression&) = default;
};

// Live while now is before `expiresAtUptime` and the known intent is the
// state's.
struct InvoluntaryFallbackRecencyGuard {
    std::optional<std::string> profileID{};
    Uuid previousTrackingID{};
    std::int64_t previousWorkAreaID = 0;
    NativeWindowIdentity fallbackNativeIdentity{};
    std::optional<std::uint64_t> operationGeneration{};
    std::uint64_t knownIntentRevision = 0;
    double callbackObservedThroughUptime = 0;
    double expiresAtUptime = 0;

    friend bool operator==(const InvoluntaryFallbackRecencyGuard&, const InvoluntaryFallbackRecencyGuard&) = default;
};

}  // namespace corvane
