// What a window move across visible WorkAreas leans on: the lease of the
// Desktop pair, the tracked window the system's focused window is, the
// anchor after a move within one Desktop, the polled Space-membership
// confirmation and the authority a failed move needs to put things back.

#include <algorithm>
#include <array>

#include "CorvaneCore/focus/LayoutManagerFocusedWindowAssignment.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// One try each; the sleeps add up to 0.14 s.
constexpr std::array<double, 3> kMoveMembershipPollDelays{0.0, 0.04, 0.1};

// Gives the Desktop's management lease only if it is available and the availability describes
// exactly this Space. An answer about a Space that differs in any compared field counts as
// unavailable.
std::optional<DesktopManagementLease> moveLeaseManagement(const LayoutModelAccess& layout, const NativeSpaceInfo& space) {
    const auto availability = layout.effectiveManagementAvailability(space);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available || available->info != space) return std::nullopt;
    return available->lease;
}

}  // namespace

// Gathers everything a move between two Desktops is later judged by. It is all or nothing: a
// Desktop that is not managed, or a display without geometry, gives an empty result. Source and
// target may be the same Space, in which case both halves describe one Desktop. Nothing is stored
// here; the caller does that.
std::optional<VisibleWorkAreaMoveTransactionLease> CrossDisplayWorkAreaNavigation::visibleWorkAreaMoveLease(const NativeSpaceSnapshot& topology,
                                                                                                           const NativeSpaceInfo& sourceSpace,
                                                                                                           const NativeSpaceInfo& targetSpace) const {
    LayoutModelAccess& layout = manager();
    const auto sourceManagement = moveLeaseManagement(layout, sourceSpace);
    if (!sourceManagement) return std::nullopt;
    const auto targetManagement = moveLeaseManagement(layout, targetSpace);
    if (!targetManagement) return std::nullopt;
    const auto displays = layout.displayGeometryProvider();
    if (!displays) return std::nullopt;
    auto sourceGeometry = displays->geometry(sourceSpace.displayIdentifier);
    if (!sourceGeometry) return std::nullopt;
    auto targetGeometry = displays->geometry(targetSpace.displayIdentifier);
    if (!targetGeometry) return std::nullopt;
    // The topology is the caller's earlier snapshot, while the management leases, geometries and
    // generations are read now. Pass the snapshot the source and target were chosen from, or the
    // lease describes a different situation from the one the move was planned on.
    return VisibleWorkAreaMoveTransactionLease{.topology = topology,
                                               .sourceSpace = sourceSpace,
                                               .targetSpace = targetSpace,
                                               .sourceGeometry = std::move(*sourceGeometry),
                                               .targetGeometry = std::move(*targetGeometry),
                                               .sourceManagementLease = *sourceManagement,
                                               .targetManagementLease = *targetManagement,
                                               .spaceGeneration = services_.intent->currentSpaceGeneration(),
                                               .geometryGeneration = services_.intent->currentGeometryGeneration()};
}

// Builds the lease and files it under the transaction. False means nothing was stored and the move
// must not start; it does not tell an unmanaged Desktop from missing geometry or a missing store.
bool CrossDisplayWorkAreaNavigation::storeMoveLease(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& sourceSpace,
                                                    const NativeSpaceInfo& targetSpace, FocusTransitionID transactionID) const {
    auto lease = visibleWorkAreaMoveLease(topology, sourceSpace, targetSpace);
    if (!lease) return false;
    // Without a store no later step could prove the lease, so no move starts.
    if (!services_.moveLeases) return false;
    // The transaction ID is the key by which crossDisplayRollbackAuthorityIsCurrent gets the lease
    // back, so every step of one move has to use the same ID.
    services_.moveLeases->set(std::move(*lease), transactionID);
    return true;
}

// Checks the lease filed under the transaction against one profile. Without the currency service
// the answer is false, so a move that cannot be proven current is treated as stale.
bool CrossDisplayWorkAreaNavigation::visibleWorkAreaMoveLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const {
    return services_.moveLeaseCurrency && services_.moveLeaseCurrency->isCurrent(transactionID, profile);
}

// Uses the matching of the focused-window assignment, so both kinds of move agree on which tracked
// window the focus is. The observed window must not be null; the result is null when the profile
// tracks no match.
std::shared_ptr<ManagedWindow> CrossDisplayWorkAreaNavigation::resolvedMoveWindow(const std::shared_ptr<ManagedWindow>& observed, const DesktopProfile& profile,
                                                                                  const std::vector<DebugWindowSnapshot>& snapshots) const {
    return LayoutManagerFocusedWindowAssignment::trackedWindow(manager(), *observed, profile, snapshots);
}

// Notes where the user is after a move within one Desktop. The WorkArea holding the focused window
// is preferred; the layer's selected WorkArea stands in when there is no focus, the window is not
// tracked, or it is not assigned. If WorkArea 2 is selected but the focused window is assigned to
// 3, the anchor names 3.
void CrossDisplayWorkAreaNavigation::recordDirectionalMoveAnchor(const NativeSpaceInfo& space, const DesktopProfile& profile) const {
    const auto layer = profile.activeLayer();
    std::int64_t workAreaID = layer->selectedWorkAreaID();
    if (const auto focused = focusedWindowOrNone()) {
        const auto resolved = resolvedMoveWindow(focused, profile, manager().currentSnapshots());
        const auto& placements = layer->runtimeWindowRegistry()->placementsByID();
        // An unresolved window is given the end iterator, so the test below covers both the
        // untracked and the unplaced case.
        const auto placement = resolved ? placements.find(resolved->trackingID()) : placements.end();
        if (placement != placements.end()) {
            if (const auto* assigned = placement->second.asAssigned()) workAreaID = assigned->workAreaID;
        }
    }
    // The logical focus is dropped before the anchor is set, so that a position from before the
    // move does not remain next to the new one. The anchor carries the current generations, which
    // tie it to this arrangement of Spaces and displays.
    services_.logicalFocus->clear();
    services_.anchor->set({space.key(), space.displayIdentifier, workAreaID, services_.intent->currentSpaceGeneration(),
                           services_.intent->currentGeometryGeneration()});
}

// Waits for the system to report the window on this Space and on no other. The check returns
// nothing, so it can end the wait only by throwing. In a run that never confirms, it is called six
// times around three reads: once before the first read, before and after each of the two sleeps,
// and once at the end.
bool CrossDisplayWorkAreaNavigation::confirmExactWindowMembership(std::int64_t windowID, const NativeSpaceInfo& space,
                                                                  const std::function<void()>& check) const {
    const auto membership = manager().enrollmentServices().windowSpaceMembershipProvider;
    // Without a provider the membership counts as unconfirmed. This is stricter than
    // trackedMoveSourceCandidate, which then relies on the model's placement.
    if (!membership) return false;
    for (const double delay : kMoveMembershipPollDelays) {
        check();
        if (delay > 0) {
            // Without a sleep service the three reads follow each other directly, and the system
            // gets no extra time to catch up.
            if (services_.sleep) services_.sleep(delay);
            // Things may have changed during the sleep, so the check is repeated before the next
            // read is believed.
            check();
        }
        if (reportsWindowOnlyOnSpace(*membership, windowID, space)) return true;
    }
    // Lets a move that lost its authority during the last read end with the check's own error and
    // not as a mere missing confirmation.
    check();
    return false;
}

// Decides whether a failed move may still put things back. The transaction has to be the current
// one and its lease must still be on file; the rest is proven by writtenMoveAuthorityIsCurrent.
bool CrossDisplayWorkAreaNavigation::crossDisplayRollbackAuthorityIsCurrent(FocusTransitionID transactionID, const ManagedWindow& window,
                                                                            const NativeWindowIdentity& nativeIdentity, const NativeSpaceInfo& sourceSpace,
                                                                            const NativeSpaceInfo& targetSpace) const {
    // Once another transition has taken over, the windows are its concern, and restoring an older
    // state would work against it.
    if (manager().collaborators().focusTransitions.currentTransitionID() != transactionID) return false;
    const auto lease = services_.moveLeases ? services_.moveLeases->lease(transactionID) : std::nullopt;
    return lease && writtenMoveAuthorityIsCurrent(*lease, window, nativeIdentity, sourceSpace, targetSpace);
}

// Same test as visibleWorkAreaMoveLeaseIsCurrent, but for a lease the caller holds, so it does not
// depend on the store still having an entry for the transaction.
bool CrossDisplayWorkAreaNavigation::keptMoveLeaseIsCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const DesktopProfile& profile) const {
    return services_.moveLeaseCurrency && services_.moveLeaseCurrency->isCurrent(lease, profile);
}

// Proves from scratch that this is still the same live window, that the lease covers this pair of
// Desktops and is current for both, and that the model tracks the window exactly once. One failed
// proof gives false. It changes nothing, so it can be asked repeatedly.
bool CrossDisplayWorkAreaNavigation::writtenMoveAuthorityIsCurrent(const VisibleWorkAreaMoveTransactionLease& lease, const ManagedWindow& window,
                                                                   const NativeWindowIdentity& nativeIdentity, const NativeSpaceInfo& sourceSpace,
                                                                   const NativeSpaceInfo& targetSpace) const {
    LayoutModelAccess& layout = manager();
    // The identity is compared with the one noted for the move, so a window that has lost its
    // identity, or whose process instance differs, does not pass.
    if (window.nativeWindowIdentity() != nativeIdentity || window.processInstanceIdentity() != nativeIdentity.process) return false;
    if (window.windowID() != nativeIdentity.windowID) return false;
    // Only a window known to be gone is refused; another liveness answer is not taken as proof of
    // that.
    if (layout.collaborators().accessibility.liveness(window) == WindowLiveness::invalid) return false;
    // The order of the pair matters: a lease from A to B does not cover a move from B to A.
    if (lease.sourceSpace != sourceSpace || lease.targetSpace != targetSpace) return false;
    // Both Desktops must already be known to the profile store; a missing profile is a refusal and
    // is not created for the check.
    const auto& known = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto source = known.find(sourceSpace.key());
    const auto target = known.find(targetSpace.key());
    if (source == known.end() || target == known.end()) return false;
    if (!keptMoveLeaseIsCurrent(lease, *source->second) || !keptMoveLeaseIsCurrent(lease, *target->second)) return false;
    std::shared_ptr<ManagedWindow> tracked;
    // All known profiles are searched, not just the source and target, because in the middle of a
    // move the window may be listed in either and a stray entry elsewhere matters too. One entry
    // with this tracking ID passes on, a second one anywhere gives false, and none leaves tracked
    // null, which fails below.
    for (const auto& [key, profile] : known) {
        for (const auto& candidate : profile->allWindows()) {
            if (candidate->trackingID() != window.trackingID()) continue;
            if (tracked) return false;
            tracked = candidate;
        }
    }
    // The entry found may be another object than the window passed in, so sharing the tracking ID
    // is not enough: its native identity and process must match as well.
    return tracked && tracked->nativeWindowIdentity() == nativeIdentity && tracked->processInstanceIdentity() == nativeIdentity.process;
}

}  // namespace corvane
