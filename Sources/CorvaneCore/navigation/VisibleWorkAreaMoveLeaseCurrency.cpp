/*
 * Tests a move lease against the live state and answers false at the first mismatch. The form that
 * takes a transaction id only looks up the stored lease and passes it on, so both forms apply one
 * set of rules. A missing lease store, Space reader, display reader or management store also
 * answers false.
 */
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"

namespace corvane {

VisibleWorkAreaMoveLeaseCurrency::VisibleWorkAreaMoveLeaseCurrency(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

bool VisibleWorkAreaMoveLeaseCurrency::holdsLease(FocusTransitionID transactionID) const {
    // True says only that a lease is stored, not that it still matches the screen; isCurrent
    // decides that.
    return collaborators_.leases && collaborators_.leases->lease(transactionID).has_value();
}

bool VisibleWorkAreaMoveLeaseCurrency::isCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const {
    if (!collaborators_.leases) return false;
    const auto lease = collaborators_.leases->lease(transactionID);
    return lease && isCurrent(*lease, profile);
}

bool VisibleWorkAreaMoveLeaseCurrency::isCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const DesktopProfile& profile) const {
    if (!collaborators_.spaces || !collaborators_.displays || !collaborators_.managementStore) return false;
    const NativeSpaceSnapshot fresh = collaborators_.spaces->spaceSnapshot();
    // Without a shortcut authority the generation counts as 0, so only a lease that recorded 0
    // gets past the next test.
    const std::uint64_t spaceGeneration = collaborators_.desktopShortcutAuthority ? collaborators_.desktopShortcutAuthority->generation() : 0;
    if (lease.spaceGeneration != spaceGeneration || lease.geometryGeneration != collaborators_.geometryGate.systemLayoutGeneration()) return false;
    // The profile must be one of the lease's two Desktops; the flag also picks which recorded
    // Space its UUID and display are compared with at the end.
    const bool isSource = profile.nativeSpaceID() == lease.sourceSpace.key();
    if (!isSource && profile.nativeSpaceID() != lease.targetSpace.key()) return false;
    // The selected Space may move between the two Desktops during the move.
    if (fresh.allSpaces != lease.topology.allSpaces || fresh.currentSpaces != lease.topology.currentSpaces) return false;
    // Both displays are compared whichever Desktop was asked about, so a geometry change on the
    // target's display also ends the lease for the source.
    if (collaborators_.displays->geometry(lease.sourceSpace.displayIdentifier) != lease.sourceGeometry) return false;
    if (collaborators_.displays->geometry(lease.targetSpace.displayIdentifier) != lease.targetGeometry) return false;
    const DesktopManagementStore& management = *collaborators_.managementStore;
    if (!management.isCurrent(lease.sourceManagementLease, lease.sourceSpace.desktopManagementKey(), false)) return false;
    if (!management.isCurrent(lease.targetManagementLease, lease.targetSpace.desktopManagementKey(), false)) return false;
    // The key has matched by now, but a profile with that key and another UUID or display is still
    // refused.
    const NativeSpaceInfo& matched = isSource ? lease.sourceSpace : lease.targetSpace;
    return profile.nativeSpaceUUID() == matched.uuid && profile.displayIdentifier() == matched.displayIdentifier;
}

}  // namespace corvane
