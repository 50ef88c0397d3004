#pragma once

// The visible Desktop a running focus transition presents on, found from a
// lease that transition already holds, with the owner whose currency keeps
// the presentation valid. Each lease store is read under its own lock; a
// source with no entry, a stale lease or evidence that cannot be captured
// is skipped and the next is tried. Runs on the model queue.
//
// The sources, in the order tried: a Desktop shortcut route, an explicit
// visible-profile focus lease, a visible WorkArea move and a logical launch,
// each captured afresh from its lease and owned by its transition (the
// launch by its claim); then a closure transaction and a closure preflight
// plan, whose target recorded when the closure began is re-proved as it is.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactionLease.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"

namespace corvane {

class DesktopProfile;
class ExplicitVisibleProfileFocusTransactionStore;
class FocusTransitionClosureWork;
class LogicalLaunchFocusTransactions;

struct VisiblePresentationTarget {
    VisibleDesktopTargetEvidence evidence;
    VisibleTargetPresentationOwner owner;
};

class VisiblePresentationTargets {
public:
    struct Collaborators {
        std::shared_ptr<const VisibleDesktopTargetCurrency> targets;
        // Absent: no explicit visible-profile focus keeps a lease.
        std::shared_ptr<const ExplicitVisibleProfileFocusTransactionStore> explicitVisibleProfileFocusTransactions;
        std::function<bool(const ExplicitUndoTransactionLease&)> explicitUndoCaptureLeaseIsCurrent;
        // Desktop shortcut routes onto another display, tried first; absent:
        // none is kept.
        std::shared_ptr<const ConfiguredDesktopShortcutTransactionStore> desktopShortcutTransactions{};
        std::function<bool(FocusTransitionID, const DesktopProfile&)> desktopShortcutLeaseIsCurrent{};
        // Window moves across visible WorkAreas, tried after the explicit
        // leases; absent: none is kept.
        std::shared_ptr<const VisibleWorkAreaMoveTransactionStore> visibleWorkAreaMoveTransactions{};
        std::function<bool(FocusTransitionID, const DesktopProfile&)> visibleWorkAreaMoveLeaseIsCurrent{};
        // Launch windows being focused, tried after the moves; absent: none.
        std::shared_ptr<const LogicalLaunchFocusTransactions> logicalLaunchFocusTransactions{};
        // Closure transactions and preflight plans, tried last; absent: none.
        std::shared_ptr<const FocusTransitionClosureWork> closureFocus{};
    };

    explicit VisiblePresentationTargets(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    std::optional<VisiblePresentationTarget> visiblePresentationTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;

    // The evidence an explicit visible-profile focus lease describes for the
    // Desktop with that key, as it was when the lease was taken; none when
    // the lease has no entry for it.
    static std::optional<VisibleDesktopTargetEvidence> explicitLeaseEvidence(const ExplicitUndoTransactionLease& lease, const std::string& nativeSpaceID);
    // That transition's explicit lease, if the store holds one.
    std::optional<ExplicitUndoTransactionLease> explicitLease(FocusTransitionID transactionID) const;
    // The evidence a Desktop shortcut route describes: its target Space,
    // geometry and management lease in the plan's snapshot.
    static VisibleDesktopTargetEvidence desktopShortcutLeaseEvidence(const ConfiguredDesktopShortcutTransactionLease& lease);
    // That transition's Desktop shortcut route, if the store holds one.
    std::optional<ConfiguredDesktopShortcutTransactionLease> desktopShortcutLease(FocusTransitionID transactionID) const;
    // The evidence a visible WorkArea move lease describes: its target
    // Space, geometry and management lease in the topology it was taken in.
    static VisibleDesktopTargetEvidence visibleWorkAreaMoveLeaseEvidence(const VisibleWorkAreaMoveTransactionLease& lease);
    // That transition's visible WorkArea move lease, if the store holds one.
    std::optional<VisibleWorkAreaMoveTransactionLease> visibleWorkAreaMoveLease(FocusTransitionID transactionID) const;
    // The evidence a launch focus lease describes: its target Space,
    // geometry and management lease in the topology the handoff decided on,
    // with the generations of its logical WorkArea focus.
    static VisibleDesktopTargetEvidence logicalLaunchLeaseEvidence(const LogicalLaunchFocusTransactionLease& lease);

private:
    std::optional<VisibleDesktopTargetEvidence> desktopShortcutTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<VisibleDesktopTargetEvidence> explicitVisibleProfileFocusTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<VisibleDesktopTargetEvidence> visibleWorkAreaMoveTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<VisiblePresentationTarget> logicalLaunchTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<VisiblePresentationTarget> closureTransactionTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    std::optional<VisiblePresentationTarget> closurePreflightTarget(const DesktopProfile& profile, FocusTransitionID transactionID) const;
    // Closure work of that Desktop that recorded a target still shown.
    bool closureTargetIsCurrent(const DesktopProfile& profile, const std::string& closureProfileID,
                                const std::optional<VisibleDesktopTargetEvidence>& target) const;

    Collaborators collaborators_;
};

}  // namespace corvane
