/*
 * Decides whether a focus transition may still act on a given Desktop. Each kind of lease has a
 * check that answers with an optional: empty means the transition holds no such lease and the next
 * kind is asked, while true or false settles the matter. Validation turns a false into an
 * exception, and the focus destination check returns a plain bool. The active Space is the
 * fallback when no lease decides.
 */
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"

#include <algorithm>

#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/VisibleWorkAreaMoveLeaseValidity.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactions.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// Key, UUID and display must all match exactly, and no active Space counts as no match. The
// display comparison is case-sensitive.
bool LayoutManagerSpaceOwnership::activeSpaceMatches(const DesktopProfile& profile) {
    const auto space = c_.spaces->sharedActiveSpaceInfo();
    return space && space->hasKey(profile.nativeSpaceID()) && space->uuid == profile.nativeSpaceUUID() &&
           space->displayIdentifier == profile.displayIdentifier();
}

// The first lease the transition holds decides; without one, the Desktop
// must be the active Space.
void LayoutManagerSpaceOwnership::validateActiveSpaceLease(const DesktopProfile& profile, std::optional<FocusTransitionID> transactionID) {
    if (!transactionID) {
        if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return;
    }
    // Checked before any lease, so a lease left by an overtaken transition cannot validate. With
    // no current transition the comparison fails as well and throws.
    if (c_.focusTransitions.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
    // The outer optional says whether a lease decided, the inner bool how. A lease that decides
    // false throws here even if the profile is the active Space; the fallback below is for
    // transitions without a lease.
    if (const auto current = transitionLeaseDecision(profile, *transactionID)) {
        if (!*current) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return;
    }
    if (!activeSpaceMatches(profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

// The order matters because the first answer wins. For example, a closure lease whose target is no
// longer current yields false, and a shortcut lease under the same transition is not consulted.
std::optional<bool> LayoutManagerSpaceOwnership::transitionLeaseDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    if (const auto closure = closureTransactionDecision(profile, transactionID)) return closure;
    if (const auto preflight = closurePreflightDecision(profile, transactionID)) return preflight;
    if (c_.desktopShortcutTransactions && c_.desktopShortcutTransactions->lease(transactionID)) {
        // Once the lease exists, a missing currency checker means false and not undecided.
        return c_.desktopShortcutLeases && c_.desktopShortcutLeases->leaseIsCurrent(transactionID, profile);
    }
    if (const auto undo = explicitUndoLeaseDecision(profile, transactionID)) return undo;
    if (c_.visibleWorkAreaMoveLeases && c_.visibleWorkAreaMoveLeases->holdsLease(transactionID)) {
        return c_.visibleWorkAreaMoveLeases->isCurrent(transactionID, profile);
    }
    return logicalLaunchDecision(profile, transactionID);
}

// A lease without a visible target is treated as no lease, so the later kinds may still decide.
// Once there is a target, a mismatch or missing operations coordinator gives false.
std::optional<bool> LayoutManagerSpaceOwnership::closureTransactionDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    if (!c_.closureFocus) return std::nullopt;
    const WindowModelClosureFocus& closure = *c_.closureFocus;
    const auto lease = closure.transactionLease(transactionID);
    if (!lease || !lease->visibleTarget) return std::nullopt;
    if (!closureTargetIsCurrent(profile, lease->profileID, *lease->visibleTarget) || !c_.operations) return false;
    // The lease must fit the current operation generation and the closure clock's uptime; zero
    // means no spare time is demanded beyond that.
    return closure.isCurrent(*lease, c_.operations->currentGeneration(), closure.clock().uptime(), /*minimumRemainingTime=*/0);
}

// Follows the same pattern for a closure that is still only planned, except that its token is
// checked against the operation generation without a time.
std::optional<bool> LayoutManagerSpaceOwnership::closurePreflightDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    if (!c_.closureFocus) return std::nullopt;
    const WindowModelClosureFocus& closure = *c_.closureFocus;
    const auto token = closure.preflightPlanToken(transactionID);
    if (!token || !token->visibleTarget) return std::nullopt;
    if (!closureTargetIsCurrent(profile, token->profileID, *token->visibleTarget) || !c_.operations) return false;
    return closure.isCurrent(*token, c_.operations->currentGeneration());
}

// Both the closure's profile and the target's Space must name this Desktop before the evidence is
// checked. Without a target checker the answer is false.
bool LayoutManagerSpaceOwnership::closureTargetIsCurrent(const DesktopProfile& profile, const std::string& closureProfileID,
                                                         const VisibleDesktopTargetEvidence& target) const {
    return closureProfileID == profile.nativeSpaceID() && target.space.key() == profile.nativeSpaceID() && c_.visibleDesktopTargets &&
           c_.visibleDesktopTargets->isCurrent(target);
}

// An undo lease without the Desktop does not hold it.
std::optional<bool> LayoutManagerSpaceOwnership::explicitUndoLeaseDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    const auto lease = c_.explicitVisibleProfileFocusTransactions ? c_.explicitVisibleProfileFocusTransactions->lease(transactionID) : std::nullopt;
    if (!lease) return std::nullopt;
    // Besides naming this Desktop, the lease needs the capture callback to confirm it; an unset
    // callback gives false.
    return lease->profiles.contains(profile.nativeSpaceID()) && c_.explicitUndoCaptureLeaseIsCurrent &&
           c_.explicitUndoCaptureLeaseIsCurrent(*lease);
}

std::optional<bool> LayoutManagerSpaceOwnership::logicalLaunchDecision(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    const auto& launches = c_.logicalLaunchFocusTransactions;
    if (!launches || !launches->lease(transactionID)) return std::nullopt;
    return launches->logicalLaunchFocusLeaseIsCurrent(transactionID, profile);
}

// Does not check that the transition is still current, so callers must not take true as proof of
// that. Move and launch leases are final, but a routed Desktop that is not shown still falls
// through to the active Space.
bool LayoutManagerSpaceOwnership::focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) {
    if (c_.visibleWorkAreaMoveLeases && c_.visibleWorkAreaMoveLeases->holdsLease(transactionID)) {
        return c_.visibleWorkAreaMoveLeases->isCurrent(transactionID, profile);
    }
    if (const auto launch = logicalLaunchDecision(profile, transactionID)) return *launch;
    return routedDesktopIsShown(profile, transactionID) || activeSpaceMatches(profile);
}

// The key ties the route to the profile, then the whole target Space is searched for among those
// on screen. It need not be the active one, which covers a shortcut to a Desktop on another
// display.
bool LayoutManagerSpaceOwnership::routedDesktopIsShown(const DesktopProfile& profile, FocusTransitionID transactionID) const {
    const auto route = c_.desktopShortcutTransactions ? c_.desktopShortcutTransactions->lease(transactionID) : std::nullopt;
    if (!route || route->plan.targetSpace.key() != profile.nativeSpaceID()) return false;
    const auto current = c_.spaces->spaceSnapshot().currentSpaces;
    return std::ranges::find(current, route->plan.targetSpace) != current.end();
}

}  // namespace corvane
