#pragma once

// What the focus of a claimed launch window rests on, kept under the focus
// transition that focuses it: the destination's Space in the topology the
// handoff decided on, the logical WorkArea focus it presents with its Space
// and geometry generations, the claim, the destination Desktop's management
// lease and display geometry, and the state of its presentation attempts.

#include <cstdint>
#include <optional>

#include "CorvaneCore/autotile/WorkAreaLaunchClaimLease.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

struct LogicalLaunchFocusTransactionLease {
    NativeSpaceInfo targetSpace{};
    NativeSpaceSnapshot topology{};
    LogicalWorkAreaFocus focus{};
    WorkAreaLaunchClaimLease launchClaim{};
    DesktopManagementLease managementLease{};
    DisplayGeometry geometry{};
    // The destination that replaced the claimed one once the launch completed.
    std::optional<Uuid> completedDestinationRevision{};
    // 0 before the lease is stored, 1 once stored, one more per started retry.
    std::uint64_t presentationAttempt = 0;
    std::optional<std::uint64_t> retryScheduledAfterAttempt{};

    friend bool operator==(const LogicalLaunchFocusTransactionLease&, const LogicalLaunchFocusTransactionLease&) = default;
};

}  // namespace corvane
