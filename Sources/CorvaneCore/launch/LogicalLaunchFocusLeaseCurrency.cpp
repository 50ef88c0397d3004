/*
 * Judges a launch focus lease in two stages: first what it recorded is compared with the live
 * state, then the arbiter must back it, through the claim or through the destination left at
 * completion. The presentation question ends there. The focus question also ties the lease to one
 * given profile beforehand and leaves the last word to the arbiter's own destination test. Nothing
 * is stored or changed here, so each answer holds only for the moment of asking.
 */
#include "CorvaneCore/launch/LogicalLaunchFocusLeaseCurrency.hpp"

#include <algorithm>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

bool LogicalLaunchFocusLeaseCurrency::liveChecksHold(const LogicalLaunchFocusTransactionLease& lease) const {
    // Without these three the comparisons cannot be made, so the answer is false. A missing
    // arbiter is dealt with in the two helpers below.
    if (!c_.spaces || !c_.displays || !c_.managementStore) return false;
    // With no shortcut authority the live generation counts as 0, so only a lease that recorded 0
    // passes.
    const std::uint64_t spaceGeneration = c_.desktopShortcutAuthority ? c_.desktopShortcutAuthority->generation() : 0;
    if (lease.focus.spaceGeneration != spaceGeneration) return false;
    if (lease.focus.geometryGeneration != c_.geometryGate.systemLayoutGeneration()) return false;
    if (c_.spaces->spaceSnapshot().allSpaces != lease.topology.allSpaces) return false;
    if (c_.spaces->spaceSnapshot().currentSpaces != lease.topology.currentSpaces) return false;
    // The lease's own list can be counted because it has just been found equal to the live one. A
    // count of 0 means the target Space is not showing, and 2 would leave open which entry is
    // meant.
    if (std::count(lease.topology.currentSpaces.begin(), lease.topology.currentSpaces.end(), lease.targetSpace) != 1) return false;
    if (c_.displays->geometry(lease.targetSpace.displayIdentifier) != lease.geometry) return false;
    return c_.managementStore->isCurrent(lease.managementLease, lease.targetSpace.desktopManagementKey(), false);
}

bool LogicalLaunchFocusLeaseCurrency::arbiterHoldsClaim(const LogicalLaunchFocusTransactionLease& lease) const {
    return c_.arbiter && c_.arbiter->isCurrent(lease.launchClaim, c_.arbiterNow());
}

// Empty as long as the lease has no completed revision. After that, the arbiter's present
// destination must carry that revision and also agree on Space, display and WorkArea; a
// destination published later has replaced the one this launch left.
std::optional<WorkAreaLaunchDestination> LogicalLaunchFocusLeaseCurrency::completedDestination(const LogicalLaunchFocusTransactionLease& lease) const {
    if (!lease.completedDestinationRevision || !c_.arbiter) return std::nullopt;
    std::optional<WorkAreaLaunchDestination> current = c_.arbiter->currentDestination();
    if (!current || current->revision != *lease.completedDestinationRevision) return std::nullopt;
    if (current->nativeSpaceID != lease.targetSpace.key()) return std::nullopt;
    if (!sameDisplayIdentifier(current->displayIdentifier, lease.targetSpace.displayIdentifier)) return std::nullopt;
    if (current->workAreaID != lease.launchClaim.destination.workAreaID) return std::nullopt;
    return current;
}

bool LogicalLaunchFocusLeaseCurrency::continuationIsCurrent(const std::optional<LogicalLaunchFocusTransactionLease>& lease) const {
    if (!lease || !liveChecksHold(*lease)) return false;
    if (arbiterHoldsClaim(*lease)) return true;
    const auto completed = completedDestination(*lease);
    // liveChecksHold has already matched the lease with the live generations, so agreement with
    // the lease is agreement with the present. If lease and live state both say 12 and the
    // destination says 11, the answer is false.
    return completed && completed->spaceGeneration == lease->focus.spaceGeneration &&
           completed->geometryGeneration == lease->focus.geometryGeneration && completed->managementLease == lease->managementLease;
}

bool LogicalLaunchFocusLeaseCurrency::focusLeaseIsCurrent(const std::optional<LogicalLaunchFocusTransactionLease>& lease,
                                                          const DesktopProfile& profile) const {
    if (!lease) return false;
    // The Desktop itself, compared exactly: a display named in other letter case is another record.
    if (lease->targetSpace.key() != profile.nativeSpaceID() || lease->targetSpace.uuid != profile.nativeSpaceUUID() ||
        lease->targetSpace.displayIdentifier != profile.displayIdentifier()) {
        return false;
    }
    if (!liveChecksHold(*lease)) return false;
    // While the claim is held, its own destination decides and a false is final; the completed
    // destination is consulted only once the claim is gone.
    if (arbiterHoldsClaim(*lease)) return c_.arbiter->workAreaLaunchDestinationIsCurrent(lease->launchClaim.destination, profile, lease->targetSpace);
    const auto completed = completedDestination(*lease);
    return completed && c_.arbiter->workAreaLaunchDestinationIsCurrent(*completed, profile, lease->targetSpace);
}

}  // namespace corvane
