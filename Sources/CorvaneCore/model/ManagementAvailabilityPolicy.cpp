/*
 * Decides whether windows on a Desktop may be managed now, and if not, for which reason.
 * Conditions that hold everywhere are tested before those of the single Desktop, and the first
 * that applies is the answer. An available Desktop is returned together with the lease that covers
 * it.
 */
#include "CorvaneCore/model/ManagementAvailabilityPolicy.hpp"

namespace corvane {

// Both objects are kept as pointers and not owned, so they must outlive the policy.
ManagementAvailabilityPolicy::ManagementAvailabilityPolicy(ShutdownQuery isShuttingDown, const ManagementStateController& managementState,
                                                           const DesktopManagementStore& managementStore)
    : isShuttingDown_(std::move(isShuttingDown)), managementState_(&managementState), managementStore_(&managementStore) {}

// Shutdown outranks a safety pause, which outranks the user's pause; none means that nothing
// global stands in the way. An empty shutdown query counts as not shutting down.
std::optional<EffectiveManagementAvailability> ManagementAvailabilityPolicy::pausedAvailability(
    const std::optional<std::string>& ignoringSafetyPauseSource) const {
    using Availability = EffectiveManagementAvailability;
    if (isShuttingDown_ && isShuttingDown_()) return Availability::ShuttingDown{};
    if (managementState_->hasSafetyPause(ignoringSafetyPauseSource)) {
        // The reason is asked for in a second call and may be absent, so a default text stands in.
        return Availability::SafetyPaused{managementState_->safetyPauseReason(ignoringSafetyPauseSource).value_or(kDefaultSafetyPauseReason)};
    }
    if (managementState_->isUserPaused()) return Availability::GloballyPaused{};
    return std::nullopt;
}

EffectiveManagementAvailability ManagementAvailabilityPolicy::availability(const NativeSpaceInfo& info,
                                                                           const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                           const std::optional<DesktopManagementLease>& desktopResumeLease) const {
    using Availability = EffectiveManagementAvailability;
    if (auto paused = pausedAvailability(ignoringSafetyPauseSource)) return *paused;
    const std::optional<std::string> key = info.desktopManagementKey();
    if (!key) return Availability::StableIdentityUnavailable{info};
    if (managementStore_->mode(*key) == DesktopManagementMode::unmanaged) return Availability::DesktopUnmanaged{info};
    if (managementStore_->requiresReconciliation(*key)) {
        // While reconciliation is due, only a caller that brings a current lease for this very key
        // gets through; others see the resume as pending.
        if (desktopResumeLease && managementStore_->isCurrent(*desktopResumeLease, key, /*permitsPending=*/true)) {
            return Availability::Available{info, *desktopResumeLease};
        }
        return Availability::DesktopResumePending{info};
    }
    // The mode was read in an earlier call, so the store may still refuse a lease here; that too
    // is reported as an unmanaged Desktop.
    if (auto lease = managementStore_->acquireManagedLease(*key)) return Availability::Available{info, std::move(*lease)};
    return Availability::DesktopUnmanaged{info};
}

EffectiveManagementAvailability ManagementAvailabilityPolicy::activeAvailability(
    const std::optional<NativeSpaceInfo>& activeSpace, const std::optional<std::string>& ignoringSafetyPauseSource,
    const std::optional<DesktopManagementLease>& desktopResumeLease) const {
    if (activeSpace) return availability(*activeSpace, ignoringSafetyPauseSource, desktopResumeLease);
    // Even without an active Desktop a global pause is reported first; the missing identity is the
    // answer only when none applies.
    if (auto paused = pausedAvailability(ignoringSafetyPauseSource)) return *paused;
    return EffectiveManagementAvailability::StableIdentityUnavailable{std::nullopt};
}

}  // namespace corvane
