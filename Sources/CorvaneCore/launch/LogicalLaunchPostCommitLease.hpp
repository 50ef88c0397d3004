#pragma once

// A completed launch: the proof that the claimed window received verified
// focus in a focus transition, and the lease a successful completion hands
// back, with the destination re-based on the placed window and the epoch
// from before the completion advanced it.

#include <cstdint>

#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct LogicalLaunchFocusVerification {
    NativeWindowIdentity nativeIdentity{};
    FocusTransitionID transitionID{};
    double verifiedAtUptime = 0;

    friend bool operator==(const LogicalLaunchFocusVerification&, const LogicalLaunchFocusVerification&) = default;
};

struct LogicalLaunchPostCommitLease {
    Uuid id{};
    std::uint64_t authorityEpoch = 0;
    Uuid claimID{};
    WorkAreaLaunchDestination replacementDestination{};
    LogicalLaunchFocusVerification verifiedFocus{};

    friend bool operator==(const LogicalLaunchPostCommitLease&, const LogicalLaunchPostCommitLease&) = default;
};

}  // namespace corvane
