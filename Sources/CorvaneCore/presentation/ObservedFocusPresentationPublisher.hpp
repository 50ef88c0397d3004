#pragma once

// Turns a focused window into one focus highlight: the overlay content of
// its Desktop, a receipt from the closure coordinator (accepted, or owned by
// the running transition), the Desktop authorization under which it may be
// drawn, the receipt consumed and handed to the presentation controller. The
// overlay's outcome comes back once, is acknowledged to the coordinator and
// traced. Every refusal withdraws the receipt it issued and answers false;
// nothing is drawn without a consumed receipt and a current authorization.
// Runs on the model queue; the completion on whatever thread finishes the
// delivery.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/ObservedFocusPresentationPublishing.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/TerminalFocusPresentationConsumeResult.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class FocusTransitionCoordinator;
class FocusTransitionPresentationCapability;
class WindowModelClosureFocus;
class WorkspaceOperationCoordinator;

class ObservedFocusPresentationPublisher {
public:
    using Snapshots = WorkspacePresentationSnapshots::Snapshots;
    // The outcome, and whether the coordinator acknowledged it.
    using Completion = FocusPresentationPublisher::Completion;

    struct Collaborators {
        std::shared_ptr<WindowModelClosureFocus> closureFocus;
        const WorkspaceOperationCoordinator& operations;
        const FocusTransitionCoordinator& transitions;
        const WorkspacePresentationSnapshots& snapshots;
        std::shared_ptr<WorkspacePresentationController> controller;
        std::shared_ptr<const VisiblePresentationTargets> targets;
        std::shared_ptr<const VisibleAcceptedFocusAuthorizations> acceptedFocus;
        std::function<std::optional<DesktopPresentationAuthorization>()> activeDesktopPresentationAuthorization;
        // The layout manager's test, holding it weakly: false once it is gone.
        DesktopPresentationAuthorization::Validation isCurrent;
        // What confirming an observed focus reads: the window server's list,
        // the system's focused window, the model's tests of it.
        std::function<Snapshots()> rows;
        AccessibilityWindowController& accessibility;
        std::function<bool(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked, const DesktopProfile& profile,
                           const Snapshots& rows)>
            isObservedFocusedWindow;
        std::function<std::optional<FocusedWindowLocation>(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& rows)>
            workAreaLocation;
        const AppLog& log;
    };

    static constexpr const char* kObservedFocusCause = "observed-focus";

    explicit ObservedFocusPresentationPublisher(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // True when the highlight is pending in the overlay, or ended at once
    // with an acknowledged, settled outcome. A closure transaction that
    // owns the highlight has its receipt bound to it, so that the
    // acknowledgement lets the transaction drain.
    bool publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                          const std::optional<Snapshots>& rows, const DesktopProfile& profile, FocusTransitionID transactionID,
                                          FocusPresentationKind kind, Completion onCompletion,
                                          const std::optional<VisibleTargetPresentationOwner>& closureLifecycleOwner = std::nullopt) const;
    // Publishes only while the system's focused window is that window, at
    // that place in its stack.
    bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                     FocusTransitionID transactionID, FocusPresentationKind kind) const;
    // Hands an issued receipt to the overlay, bound first to the closure
    // lifecycle owner when there is one; withdraws it when it cannot be
    // bound or consumed.
    bool deliverIssuedFocusReceipt(const FocusPresentationReceipt& receipt, const std::shared_ptr<FocusTransitionPresentationCapability>& capability,
                                   const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                   std::uint64_t operationGeneration, std::uint64_t transactionID, const std::string& cause, Completion onCompletion,
                                   const std::optional<VisibleTargetPresentationOwner>& closureLifecycleOwner = std::nullopt) const;
    // What every focus or clear delivery finishes with: the acknowledgement,
    // the drain of a verified closure, the callbacks and the trace.
    WorkspacePresentationController::PresentationReply focusPresentationCompletion(const FocusPresentationReceipt& receipt,
                                                                                   const DesktopPresentationAuthorization& authorization,
                                                                                   std::uint64_t transactionID, const std::string& cause,
                                                                                   std::function<void()> onAcknowledged, Completion onCompletion) const;
    // The highlight of that WorkArea in the Desktop's overlay content, with
    // the stack bar marking the override when one is given; none while
    // closure work suppresses unverified focus there (the coordinator's
    // answer unless one is given), or when the WorkArea is missing, awaits
    // its restoration or was emptied.
    std::optional<FocusOverlayContent> focusContent(const DesktopProfile& profile, const Snapshots& rows, std::int64_t workAreaID,
                                                    const std::optional<Uuid>& stackOverride,
                                                    std::optional<bool> suppressUnverifiedActiveFocus = std::nullopt) const;
    // The right to apply an issued receipt, from the coordinator; an
    // authorization of a visible accepted focus goes there only while its
    // own check still holds. Anything but an application authorization
    // leaves the receipt for the caller to withdraw.
    TerminalFocusPresentationConsumeResult consumeForApplication(const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
                                                                 const std::shared_ptr<FocusTransitionPresentationCapability>& capability,
                                                                 const DesktopPresentationAuthorization& authorization) const;

private:
    struct IssuedReceipt {
        FocusPresentationReceipt receipt;
        // Present when the receipt is the transition's provisional one.
        std::shared_ptr<FocusTransitionPresentationCapability> capability;
    };

    // The window a stack cycle marks in the stack bar; none for other kinds
    // or an index past the stack.
    static std::optional<Uuid> stackOverride(const FocusedWindowLocation& location, const DesktopProfile& profile, FocusPresentationKind kind);
    std::optional<IssuedReceipt> issueReceipt(const ManagedWindow& window, const NativeWindowIdentity& identity, const DesktopProfile& profile,
                                              FocusTransitionID transactionID, FocusPresentationKind kind, std::uint64_t operationGeneration) const;
    std::optional<DesktopPresentationAuthorization> focusAuthorization(ManagedWindow& window, const NativeWindowIdentity& identity,
                                                                       std::int64_t workAreaID, const DesktopProfile& profile,
                                                                       const FocusPresentationReceipt& receipt, FocusTransitionID transactionID,
                                                                       FocusPresentationKind kind) const;
    std::optional<DesktopPresentationAuthorization> currentActiveDesktopAuthorization(const DesktopProfile& profile) const;
    std::optional<DesktopPresentationAuthorization> visibleTargetAuthorization(ManagedWindow& window, const NativeWindowIdentity& identity,
                                                                               std::int64_t workAreaID, const DesktopProfile& profile,
                                                                               const FocusPresentationReceipt& receipt,
                                                                               const std::optional<VisiblePresentationTarget>& visible) const;
    bool mayConsume(const DesktopPresentationAuthorization& authorization) const;

    Collaborators collaborators_;
};

}  // namespace corvane
