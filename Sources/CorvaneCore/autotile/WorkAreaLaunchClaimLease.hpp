#pragma once

// The permission launch arbitration grants one launched window to take the
// launch destination: the claim, the session it claimed, the destination
// and the claiming window copied whole, the session's authorization, both
// management leases and the arbiter's epoch and revision when claimed. The
// arbiter keeps the claim in flight; a lease is current only while it
// equals that claim in every field, so leases that differ in their state
// revision alone are different leases.

#include <cstdint>
#include <optional>

#include "CorvaneCore/autotile/WorkAreaLaunchAuthorization.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchClaimLease {
    Uuid id{};
    Uuid sessionID{};
    double sessionDeadlineUptime = 0;
    WorkAreaLaunchDestination destination{};
    WorkAreaLaunchCandidateEvidence candidate{};
    std::optional<WorkAreaLaunchAuthorization> authorization{};
    // The Desktop the window was found on, and the destination's.
    DesktopManagementLease sourceManagementLease{};
    DesktopManagementLease targetManagementLease{};
    std::uint64_t authorityEpoch = 0;
    // Before the claim's own revision step.
    std::uint64_t stateRevision = 0;

    friend bool operator==(const WorkAreaLaunchClaimLease&, const WorkAreaLaunchClaimLease&) = default;
};

}  // namespace corvane
