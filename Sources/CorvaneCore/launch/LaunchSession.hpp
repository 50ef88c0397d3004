#pragma once

// The live launch the arbiter tracks (at most one): its destination, when
// it began and ends, how it was opened, and what it has learned about its
// target since.

#include <optional>
#include <string>
#include <unordered_set>

#include "CorvaneCore/autotile/WorkAreaLaunchAuthorization.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherSessionProvenance.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct LaunchSession {
    // A session opened from a reservation keeps the reservation's id.
    Uuid id{};
    Uuid destinationRevision{};
    // For a proven launcher input: the input's time.
    double startedAtUptime = 0;
    double deadlineUptime = 0;
    WorkAreaLauncherSessionProvenance provenance = WorkAreaLauncherSessionProvenance::windowCreation;
    std::optional<std::string> targetBundleIdentifier{};
    // Process instances of the target joined to the session; at most 4.
    std::unordered_set<ProcessInstanceIdentity> provisionalProcessIdentities{};
    std::optional<WorkAreaLaunchAuthorization> authorization{};
    std::optional<double> authorizationUptime{};

    friend bool operator==(const LaunchSession&, const LaunchSession&) = default;
};

}  // namespace corvane
