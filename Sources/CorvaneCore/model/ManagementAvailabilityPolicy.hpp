#pragma once

// Decides the effective management availability from its owners' state:
// whether the model runtime shuts down, the pauses, the Desktop's management
// key, and its mode, pending mark and lease. Nothing is cached: every call
// reads each owner afresh under that owner's own lock, one at a time, so an
// answer may be stale by the time it is used, and the operation re-validates
// its lease before it commits.

#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class ManagementAvailabilityPolicy {
public:
    using ShutdownQuery = std::function<bool()>;

    static constexpr const char* kDefaultSafetyPauseReason = "Safety pause";

    ManagementAvailabilityPolicy(ShutdownQuery isShuttingDown, const ManagementStateController& managementState,
                                 const DesktopManagementStore& managementStore);

    // The first rule that applies: shutting down; a safety pause other than
    // the ignored source; the user pause; no management key; an invalid or
    // unmanaged key; pending reconciliation (available only with a current
    // resume lease); otherwise available with a new managed lease.
    EffectiveManagementAvailability availability(const NativeSpaceInfo& info,
                                                 const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                 const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const;

    // The same for the active Desktop; without one, the pauses decide and
    // otherwise the answer is stableIdentityUnavailable without a Space.
    EffectiveManagementAvailability activeAvailability(const std::optional<NativeSpaceInfo>& activeSpace,
                                                       const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                       const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const;

private:
    // The rules that need no Desktop, in their order.
    std::optional<EffectiveManagementAvailability> pausedAvailability(const std::optional<std::string>& ignoringSafetyPauseSource) const;

    ShutdownQuery isShuttingDown_;
    const ManagementStateController* managementState_;
    const DesktopManagementStore* managementStore_;
};

}  // namespace corvane
