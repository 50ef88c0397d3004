#pragma once

// The permission launch arbitration grants one launched window to take the
// launch destination: the claim, the session it claimed and the
// destination copied whole. The arbiter keeps the claim in flight; a lease
// is current only while it equals that claim. The claiming window, its
// authorization, both management leases and the arbiter's epoch and
// revision join the record with launch arbitration.

#include "CorvaneCore/launch/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchClaimLease {
    Uuid id{};
    Uuid sessionID{};
    double sessionDeadlineUptime = 0;
    WorkAreaLaunchDestination destination{};

    friend bool operator==(const WorkAreaLaunchClaimLease&, const WorkAreaLaunchClaimLease&) = default;
};

}  // namespace corvane
