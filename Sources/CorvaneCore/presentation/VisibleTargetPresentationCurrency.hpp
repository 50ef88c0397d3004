#pragma once

// The presentation side's tests of a visible accepted focus: whether the
// captured target is still the visible Desktop, whether the owner of the
// right to present is still current, and whether the system's focused
// window is physically still that window on the target's Space. Each lock
// it reads (closure state, operation generation, logical focus, focus
// transitions) is taken alone and released before the next.
//
// Focus-transition owners are judged by the lease their transition holds
// (a Desktop shortcut route, an explicit visible-profile focus lease or a
// visible WorkArea move); logical-launch owners by their launch focus lease
// and its presentation continuation; closure owners by the closure work
// that still runs under the current transition and operation generation.

#include <memory>

#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"

namespace corvane {

class AccessibilityWindowController;
class LogicalLaunchFocusTransactions;
class LogicalWorkAreaFocusStore;
class WindowModelClosureFocus;
class WindowSpaceMembershipProviding;
class WorkspaceFocusController;
class WorkspaceOperationCoordinator;

class VisibleTargetPresentationCurrency final : public VisibleTargetPresentationChecks {
public:
    struct Collaborators {
        std::shared_ptr<const VisibleDesktopTargetCurrency> targets;
        AccessibilityWindowController& accessibility;
        // Absent: no physical focus can be proven.
        std::shared_ptr<const WindowSpaceMembershipProviding> windowSpaceMembership;
        std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        const WorkspaceOperationCoordinator& operations;
        const WorkspaceFocusController& focusTransitions;
        std::shared_ptr<WindowModelClosureFocus> closureFocus;
        // The leases of running focus transitions; absent: none is kept.
        std::shared_ptr<const VisiblePresentationTargets> transitionTargets{};
        // Launch windows being focused; absent: none.
        std::shared_ptr<const LogicalLaunchFocusTransactions> logicalLaunchFocusTransactions{};
    };

    explicit VisibleTargetPresentationCurrency(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    bool visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence& target) const override;
    bool visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority) const override;
    bool physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity& nativeIdentity, const VisibleDesktopTargetEvidence& target) const override;

private:
    bool acceptedFocusOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                     const VisibleTargetPresentationOwner::AcceptedFocus& owner) const;
    bool focusTransitionOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                       const VisibleTargetPresentationOwner::FocusTransition& owner) const;
    bool logicalLaunchOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                     const VisibleTargetPresentationOwner::LogicalLaunch& owner) const;
    bool closureTransactionOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                          const VisibleTargetPresentationOwner::ClosureTransaction& owner) const;
    bool closurePreflightOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority,
                                        const VisibleTargetPresentationOwner::ClosurePreflight& owner) const;
    // The closure work owning the authority still authorizes it now, asked
    // under the closure state lock.
    bool closureWorkAuthorizes(const VisibleTargetPresentationAuthority& authority) const;
    // The focused window is that window, of that process, in the frontmost
    // application.
    bool focusedWindowIs(const NativeWindowIdentity& nativeIdentity) const;

    Collaborators collaborators_;
};

}  // namespace corvane
