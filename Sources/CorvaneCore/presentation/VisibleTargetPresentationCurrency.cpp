/*
 * Compares what a caller captured earlier with what the stores hold at the moment of asking, and
 * answers false at the first mismatch. The owner test asks the closure work first whether the
 * authority was already consumed, then sends it to one private method chosen by the kind of owner.
 * Transition and launch owners end in a comparison between the evidence their lease describes and
 * the authority's target, while both closure kinds end in closureWorkAuthorizes. The physical test
 * stands apart from owners and reads the focused window from the system. No verdict is cached, so
 * a caller has to ask again after anything may have changed.
 */
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactions.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

bool VisibleTargetPresentationCurrency::visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence& target) const {
    return collaborators_.targets->isCurrent(target);
}

bool VisibleTargetPresentationCurrency::visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority) const {
    // Consumed authorities are accepted before the owner's kind is looked at. If the owner is
    // transition 7 and transition 8 is now current, a consumed authority still passes here, while
    // an unconsumed one goes on to focusTransitionOwnerIsCurrent and fails its first test.
    const bool consumed = collaborators_.closureFocus->consumedVisiblePresentationAuthorityIsCurrent(authority);
    if (consumed) return true;
    using Owner = VisibleTargetPresentationOwner;
    if (const auto* accepted = authority.owner.as<Owner::AcceptedFocus>()) return acceptedFocusOwnerIsCurrent(authority, *accepted);
    if (const auto* transition = authority.owner.as<Owner::FocusTransition>()) return focusTransitionOwnerIsCurrent(authority, *transition);
    if (const auto* launch = authority.owner.as<Owner::LogicalLaunch>()) return logicalLaunchOwnerIsCurrent(authority, *launch);
    if (const auto* transaction = authority.owner.as<Owner::ClosureTransaction>()) return closureTransactionOwnerIsCurrent(authority, *transaction);
    if (const auto* preflight = authority.owner.as<Owner::ClosurePreflight>()) return closurePreflightOwnerIsCurrent(authority, *preflight);
    // Reached when the owner is none of the five kinds tested above; the closure work then decides
    // alone.
    return closureWorkAuthorizes(authority);
}

bool VisibleTargetPresentationCurrency::closureWorkAuthorizes(const VisibleTargetPresentationAuthority& authority) const {
    return collaborators_.closureFocus->closureVisiblePresentationAuthorityIsCurrent(authority);
}

// A launch presents only the claim, session and destination revision it was
// given, while its continuation is the current attempt, on the target its
// lease describes.
bool VisibleTargetPresentationCurrency::logicalLaunchOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                    const VisibleTargetPresentationOwner::LogicalLaunch& owner) const {
    const auto& launches = collaborators_.logicalLaunchFocusTransactions;
    if (collaborators_.focusTransitions.currentTransitionID() != owner.transactionID || !launches) return false;
    const auto lease = launches->lease(owner.transactionID);
    if (!lease) return false;
    const auto& claim = lease->launchClaim;
    // All three values must match. A lease with the same claim and session but destination
    // revision 5 refuses an owner that was given revision 4, so a redirected launch cannot present
    // on the strength of its old claim.
    if (claim.id != owner.claimID || claim.sessionID != owner.sessionID || claim.destination.revision != owner.destinationRevision) return false;
    if (!launches->logicalLaunchPresentationContinuationIsCurrent(owner.transactionID)) return false;
    return VisiblePresentationTargets::logicalLaunchLeaseEvidence(*lease) == authority.target;
}

// The closure transaction still runs under the current focus transition and
// operation generation, and its closure work still authorizes the authority.
bool VisibleTargetPresentationCurrency::closureTransactionOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                         const VisibleTargetPresentationOwner::ClosureTransaction& owner) const {
    const auto& closure = *collaborators_.closureFocus;
    const auto lease = closure.transactionLease(owner.id);
    // The generation ties the closure to the operation it began under: a lease taken at generation
    // 12 stops authorizing once the coordinator reports 13.
    if (!lease || lease->operationGeneration != collaborators_.operations.currentGeneration()) return false;
    // This is a separate read from the lease above, so the transaction may have no transition by
    // now even though its lease was found; that counts as not current.
    const auto transition = closure.transactionFocusTransitionID(owner.id);
    if (!transition || transition != collaborators_.focusTransitions.currentTransitionID()) return false;
    return closureWorkAuthorizes(authority);
}

bool VisibleTargetPresentationCurrency::closurePreflightOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                       const VisibleTargetPresentationOwner::ClosurePreflight& owner) const {
    // The plan is known here only by its ID. One without a recorded transition is refused before
    // the closure work is asked about the authority.
    const auto transition = collaborators_.closureFocus->preflightPlanFocusTransitionID(owner.id);
    if (!transition || transition != collaborators_.focusTransitions.currentTransitionID()) return false;
    return closureWorkAuthorizes(authority);
}

bool VisibleTargetPresentationCurrency::focusTransitionOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                      const VisibleTargetPresentationOwner::FocusTransition& owner) const {
    if (collaborators_.focusTransitions.currentTransitionID() != owner.id || !collaborators_.transitionTargets) return false;
    // Another transition, or the same one now aimed elsewhere, owns the
    // screen. A transition routed onto another display is judged by its
    // route alone.
    if (const auto route = collaborators_.transitionTargets->desktopShortcutLease(owner.id)) {
        // Returns either way, so a route to one Desktop refuses an authority for another even if
        // the same transition also holds an explicit or move lease that would match.
        return VisiblePresentationTargets::desktopShortcutLeaseEvidence(*route) == authority.target;
    }
    // An explicit lease without an entry for the target's Desktop leaves the
    // move lease to decide.
    if (const auto lease = collaborators_.transitionTargets->explicitLease(owner.id)) {
        // The entry is looked up by the Space key of the authority's target, so a found entry can
        // still differ in the rest of its evidence. In that case the answer is false at once and
        // the move lease is not consulted.
        if (const auto described = VisiblePresentationTargets::explicitLeaseEvidence(*lease, authority.target.space.key())) {
            return *described == authority.target;
        }
    }
    // Last source: a transition that holds none of the three leases authorizes nothing, even while
    // it is the current one.
    const auto move = collaborators_.transitionTargets->visibleWorkAreaMoveLease(owner.id);
    return move && VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(*move) == authority.target;
}

bool VisibleTargetPresentationCurrency::acceptedFocusOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                    const VisibleTargetPresentationOwner::AcceptedFocus& owner) const {
    // An accepted focus has no lease to compare, so it rests on the kind of claim, the absence of
    // a logical WorkArea focus and two recorded values. With an owner captured at generation 4 and
    // intent revision 9, a move to generation 5 or a different known revision ends its right to
    // present.
    if (!authority.claim.as<VisibleTargetPresentationClaim::FocusedWindow>()) return false;
    if (collaborators_.logicalWorkAreaFocus->focus()) return false;
    if (collaborators_.operations.currentGeneration() != owner.operationGeneration) return false;
    const auto knownIntentRevision = collaborators_.closureFocus->knownIntentRevision();
    return knownIntentRevision == owner.knownIntentRevision;
}

bool VisibleTargetPresentationCurrency::focusedWindowIs(const NativeWindowIdentity& nativeIdentity) const {
    // An unreadable focus arrives as null and counts as a mismatch, not as an error.
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    if (!focused || focused->nativeWindowIdentity() != nativeIdentity) return false;
    if (focused->processInstanceIdentity() != nativeIdentity.process) return false;
    // The provider is a callable that may be unset. Without it, or when it gives no answer, the
    // window is refused, because focus inside an application that is not frontmost proves nothing
    // here. Its answer is only a pid, which is why the process instance is compared separately
    // above.
    const auto& frontmost = collaborators_.accessibility.frontmostApplicationProvider();
    const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
    return frontmostPID && *frontmostPID == nativeIdentity.process.pid;
}

bool VisibleTargetPresentationCurrency::physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity& nativeIdentity,
                                                                              const VisibleDesktopTargetEvidence& target) const {
    if (!focusedWindowIs(nativeIdentity)) return false;
    // focusedWindowIs returns only a verdict, so the window is read once more to have an object
    // whose liveness and manageability can be asked. It can have become unreadable since the first
    // read, hence the new null test.
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    if (!focused || collaborators_.accessibility.liveness(*focused) != WindowLiveness::valid) return false;
    if (!collaborators_.accessibility.manageability(*focused).isManageable) return false;
    if (!collaborators_.windowSpaceMembership) return false;
    if (!reportsWindowOnlyOnSpace(*collaborators_.windowSpaceMembership, nativeIdentity.windowID, target.space)) return false;
    // Read again: focus that moved while the Space was asked is not current.
    return focusedWindowIs(nativeIdentity);
}

}  // namespace corvane
