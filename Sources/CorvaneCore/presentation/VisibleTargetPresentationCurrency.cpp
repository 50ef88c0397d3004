#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/navigation/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

bool VisibleTargetPresentationCurrency::visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence& target) const {
    return collaborators_.targets->isCurrent(target);
}

bool VisibleTargetPresentationCurrency::visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority) const {
    auto& closure = *collaborators_.closureFocus;
    const double now = closure.clock().uptime();
    const bool consumed = closure.state().withLock(
        [&](const WindowClosureFocusCoordinator::State& state) { return closure.consumedVisiblePresentationAuthorityIsCurrent(authority, now, state); });
    if (consumed) return true;
    if (const auto* accepted = authority.owner.as<VisibleTargetPresentationOwner::AcceptedFocus>()) {
        return acceptedFocusOwnerIsCurrent(authority, *accepted);
    }
    if (authority.owner.as<VisibleTargetPresentationOwner::TerminalReconciliation>()) {
        return closure.state().withLock([&](const WindowClosureFocusCoordinator::State& state) {
            return closure.closureVisiblePresentationAuthorityIsCurrent(authority, closure.clock().uptime(), state);
        });
    }
    if (const auto* transition = authority.owner.as<VisibleTargetPresentationOwner::FocusTransition>()) {
        return focusTransitionOwnerIsCurrent(authority, *transition);
    }
    // Launch and closure-transaction owners need the leases of their
    // transactions, none of which this build records.
    return false;
}

bool VisibleTargetPresentationCurrency::focusTransitionOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                      const VisibleTargetPresentationOwner::FocusTransition& owner) const {
    if (collaborators_.focusTransitions.currentTransitionID() != owner.id || !collaborators_.transitionTargets) return false;
    // Another transition, or the same one now aimed elsewhere, owns the
    // screen. A transition routed onto another display is judged by its
    // route alone.
    if (const auto route = collaborators_.transitionTargets->desktopShortcutLease(owner.id)) {
        return VisiblePresentationTargets::desktopShortcutLeaseEvidence(*route) == authority.target;
    }
    // An explicit lease without an entry for the target's Desktop leaves the
    // move lease to decide.
    if (const auto lease = collaborators_.transitionTargets->explicitLease(owner.id)) {
        if (const auto described = VisiblePresentationTargets::explicitLeaseEvidence(*lease, authority.target.space.key())) {
            return *described == authority.target;
        }
    }
    const auto move = collaborators_.transitionTargets->visibleWorkAreaMoveLease(owner.id);
    return move && VisiblePresentationTargets::visibleWorkAreaMoveLeaseEvidence(*move) == authority.target;
}

bool VisibleTargetPresentationCurrency::acceptedFocusOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                                                    const VisibleTargetPresentationOwner::AcceptedFocus& owner) const {
    if (!authority.claim.as<VisibleTargetPresentationClaim::FocusedWindow>()) return false;
    if (collaborators_.logicalWorkAreaFocus->focus()) return false;
    if (collaborators_.operations.currentGeneration() != owner.operationGeneration) return false;
    const auto knownIntentRevision = collaborators_.closureFocus->state()
                                         .withLock([](const WindowClosureFocusCoordinator::State& state) { return state.knownIntentRevision; });
    return knownIntentRevision == owner.knownIntentRevision;
}

bool VisibleTargetPresentationCurrency::focusedWindowIs(const NativeWindowIdentity& nativeIdentity) const {
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        return false;
    }
    if (!focused || focused->nativeWindowIdentity() != nativeIdentity) return false;
    if (focused->processInstanceIdentity() != nativeIdentity.process) return false;
    const auto& frontmost = collaborators_.accessibility.frontmostApplicationProvider();
    const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
    return frontmostPID && *frontmostPID == nativeIdentity.process.pid;
}

bool VisibleTargetPresentationCurrency::physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity& nativeIdentity,
                                                                              const VisibleDesktopTargetEvidence& target) const {
    if (!focusedWindowIs(nativeIdentity)) return false;
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        return false;
    }
    if (!focused || collaborators_.accessibility.liveness(*focused) != WindowLiveness::valid) return false;
    if (!collaborators_.accessibility.manageability(*focused).isManageable) return false;
    if (!collaborators_.windowSpaceMembership) return false;
    if (!reportsWindowOnlyOnSpace(*collaborators_.windowSpaceMembership, nativeIdentity.windowID, target.space)) return false;
    // Read again: focus that moved while the Space was asked is not current.
    return focusedWindowIs(nativeIdentity);
}

}  // namespace corvane
