#include "CorvaneCore/presentation/ObservedFocusPresentationPublisher.hpp"

#include <algorithm>

#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

// The WorkArea's stack as the active layer's registry orders it, else its own.
std::vector<std::shared_ptr<ManagedWindow>> observedFocusStack(const DesktopProfile& profile, std::int64_t workAreaID, const WorkArea* workArea) {
    if (const auto registry = profile.runtimeWindowRegistry()) return registry->windows(workAreaID);
    return workArea ? workArea->windows() : std::vector<std::shared_ptr<ManagedWindow>>{};
}

// Only a verified or plain WorkArea shows a focus highlight; one awaiting
// restoration or emptied shows none.
bool observedFocusMayHighlight(WorkAreaRestorationState state) {
    return state == WorkAreaRestorationState::none || state == WorkAreaRestorationState::verifiedFocused;
}

}  // namespace

bool ObservedFocusPresentationPublisher::publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window,
                                                                          const FocusedWindowLocation& location, const std::optional<Snapshots>& rows,
                                                                          const DesktopProfile& profile, FocusTransitionID transactionID,
                                                                          FocusPresentationKind kind, Completion onCompletion,
                                                                          const std::optional<VisibleTargetPresentationOwner>& closureLifecycleOwner) const {
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return false;
    // A closure that owns the highlight has verified this focus itself: the
    // closure work in flight holds back only focus nobody verified.
    const auto suppression = closureLifecycleOwner ? std::optional(false) : std::nullopt;
    const auto content =
        focusContent(profile, rows ? *rows : collaborators_.rows(), location.workAreaID, stackOverride(location, profile, kind), suppression);
    if (!content) return false;
    const std::uint64_t generation = collaborators_.operations.currentGeneration();
    const auto issued = issueReceipt(*window, *identity, profile, transactionID, kind, generation);
    if (!issued) return false;
    const auto authorization = focusAuthorization(*window, *identity, location.workAreaID, profile, issued->receipt, transactionID, kind);
    if (!authorization) {
        collaborators_.closureFocus->abandonUnconsumedFocusPresentationReceipt(issued->receipt, generation, issued->capability);
        return false;
    }
    return deliverIssuedFocusReceipt(issued->receipt, issued->capability, *content, *authorization, generation, transactionID.rawValue,
                                     kObservedFocusCause, std::move(onCompletion), closureLifecycleOwner);
}

std::optional<Uuid> ObservedFocusPresentationPublisher::stackOverride(const FocusedWindowLocation& location, const DesktopProfile& profile,
                                                                      FocusPresentationKind kind) {
    if (kind != FocusPresentationKind::stackCycle) return std::nullopt;
    const auto stack = observedFocusStack(profile, location.workAreaID, location.workArea.get());
    if (location.index < 0 || static_cast<std::size_t>(location.index) >= stack.size()) return std::nullopt;
    return stack[location.index]->trackingID();
}

std::optional<FocusOverlayContent> ObservedFocusPresentationPublisher::focusContent(const DesktopProfile& profile, const Snapshots& rows,
                                                                                  std::int64_t workAreaID,
                                                                                  const std::optional<Uuid>& stackOverride,
                                                                                  std::optional<bool> suppressUnverifiedActiveFocus) const {
    // Unless told, the closure coordinator is asked: while closure work
    // forbids showing unverified focus in this Desktop, no highlight is
    // published.
    const auto snapshot = collaborators_.snapshots.snapshot(profile, rows, workAreaID, suppressUnverifiedActiveFocus);
    if (snapshot.suppressesUnverifiedActiveFocus) return std::nullopt;
    const auto state = std::find_if(snapshot.workAreas.begin(), snapshot.workAreas.end(), [&](const auto& workArea) { return workArea.id == workAreaID; });
    if (state == snapshot.workAreas.end() || !observedFocusMayHighlight(state->restorationState)) return std::nullopt;
    const auto content = collaborators_.controller->builder().workspaceContent(snapshot);
    if (!content) return std::nullopt;
    return FocusOverlayContent::make(*content, workAreaID, stackOverride);
}

std::optional<ObservedFocusPresentationPublisher::IssuedReceipt> ObservedFocusPresentationPublisher::issueReceipt(
    const ManagedWindow& window, const NativeWindowIdentity& identity, const DesktopProfile& profile, FocusTransitionID transactionID,
    FocusPresentationKind kind, std::uint64_t operationGeneration) const {
    auto& closure = *collaborators_.closureFocus;
    if (auto accepted = closure.acceptedFocusPresentationReceipt(profile.nativeSpaceID(), profile.revision(), identity, operationGeneration)) {
        return IssuedReceipt{std::move(*accepted), nullptr};
    }
    // A launch presents only focus the model has accepted.
    if (kind == FocusPresentationKind::logicalLaunch) return std::nullopt;
    auto capability = collaborators_.transitions.presentationCapability(transactionID);
    if (!capability) return std::nullopt;
    auto provisional = closure.provisionalFocusPresentationReceipt(profile.nativeSpaceID(), profile.revision(), identity, window.trackingID(), capability,
                                                                   operationGeneration);
    if (!provisional) return std::nullopt;
    return IssuedReceipt{std::move(*provisional), std::move(capability)};
}

std::optional<DesktopPresentationAuthorization> ObservedFocusPresentationPublisher::focusAuthorization(
    ManagedWindow& window, const NativeWindowIdentity& identity, std::int64_t workAreaID, const DesktopProfile& profile,
    const FocusPresentationReceipt& receipt, FocusTransitionID transactionID, FocusPresentationKind kind) const {
    const auto visible = collaborators_.targets->visiblePresentationTarget(profile, transactionID);
    if (kind != FocusPresentationKind::logicalLaunch) {
        if (!visible) {
            if (auto baseline = collaborators_.acceptedFocus->acceptedBaselinePresentationAuthorization(window, workAreaID, profile, receipt)) {
                return baseline;
            }
        }
        if (auto active = currentActiveDesktopAuthorization(profile)) return active;
    }
    return visibleTargetAuthorization(window, identity, workAreaID, profile, receipt, visible);
}

std::optional<DesktopPresentationAuthorization> ObservedFocusPresentationPublisher::currentActiveDesktopAuthorization(const DesktopProfile& profile) const {
    auto active = collaborators_.activeDesktopPresentationAuthorization();
    if (!active || active->nativeSpaceID != profile.nativeSpaceID() || !collaborators_.isCurrent(*active)) return std::nullopt;
    return active;
}

std::optional<DesktopPresentationAuthorization> ObservedFocusPresentationPublisher::visibleTargetAuthorization(
    ManagedWindow& window, const NativeWindowIdentity& identity, std::int64_t workAreaID, const DesktopProfile& profile,
    const FocusPresentationReceipt& receipt, const std::optional<VisiblePresentationTarget>& visible) const {
    const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&receipt.action);
    if (!accepted || accepted->identity != identity || !visible) return std::nullopt;
    const auto& builders = *collaborators_.acceptedFocus;
    auto authorization = builders.visibleTargetPresentationAuthorization(
        visible->evidence, profile.revision(), VisibleTargetPresentationClaim::FocusedWindow{window.trackingID(), identity, workAreaID}, visible->owner,
        receipt);
    if (!collaborators_.isCurrent(authorization) || !builders.isCurrentVisibleAcceptedFocus(authorization, profile, window)) return std::nullopt;
    return authorization;
}

bool ObservedFocusPresentationPublisher::mayConsume(const DesktopPresentationAuthorization& authorization) const {
    if (!authorization.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>()) return true;
    const auto& supersession = authorization.supersessionAuthority;
    if (!supersession) return false;
    if (supersession->authorizationIsCurrent()) return true;
    supersession->setSupersessionWasObserved(true);
    return false;
}

bool ObservedFocusPresentationPublisher::deliverIssuedFocusReceipt(const FocusPresentationReceipt& receipt,
                                                                   const std::shared_ptr<FocusTransitionPresentationCapability>& capability,
                                                                   const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                                   std::uint64_t operationGeneration, std::uint64_t transactionID,
                                                                   const std::string& cause, Completion onCompletion,
                                                                   const std::optional<VisibleTargetPresentationOwner>& closureLifecycleOwner) const {
    // Written by the completion, read only when the controller ended the
    // delivery at once; the completion may run on another thread.
    using Result = std::optional<std::pair<FocusPresentationOutcome, bool>>;
    auto result = std::make_shared<StateLocked<Result>>(Result{}, "observed-focus-presentation-result");
    auto completion = focusPresentationCompletion(receipt, authorization, transactionID, cause, nullptr,
                                                  [result, onCompletion = std::move(onCompletion)](const FocusPresentationOutcome& outcome, bool acknowledged) {
                                                      result->withLock([&](Result& stored) { stored.emplace(outcome, acknowledged); });
                                                      if (onCompletion) onCompletion(outcome, acknowledged);
                                                  });
    auto& closure = *collaborators_.closureFocus;
    // Bound before it is consumed: the acknowledgement of a verified
    // closure's highlight is what lets that closure drain and end.
    if (closureLifecycleOwner && !closure.bindVerifiedClosurePresentationReceipt(receipt, *closureLifecycleOwner)) {
        closure.abandonUnconsumedFocusPresentationReceipt(receipt, operationGeneration, capability);
        return false;
    }
    const auto consumed = consumeForApplication(receipt, operationGeneration, capability, authorization);
    const auto* applicationAuthorization = consumed.authorized();
    if (!applicationAuthorization) {
        if (closureLifecycleOwner) closure.unbindVerifiedClosurePresentationReceipt(receipt, *closureLifecycleOwner);
        closure.abandonUnconsumedFocusPresentationReceipt(receipt, operationGeneration, capability);
        return false;
    }
    if (collaborators_.controller->publishFocus(*applicationAuthorization, content, transactionID, authorization, std::move(completion))) return true;
    const Result ended = result->snapshot();
    return ended && ended->second && isSettled(ended->first);
}

TerminalFocusPresentationConsumeResult ObservedFocusPresentationPublisher::consumeForApplication(
    const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration, const std::shared_ptr<FocusTransitionPresentationCapability>& capability,
    const DesktopPresentationAuthorization& authorization) const {
    if (!mayConsume(authorization)) return {};
    return collaborators_.closureFocus->consumeFocusPresentationReceipt(receipt, operationGeneration, capability, authorization, std::nullopt);
}

WorkspacePresentationController::PresentationReply ObservedFocusPresentationPublisher::focusPresentationCompletion(
    const FocusPresentationReceipt& receipt, const DesktopPresentationAuthorization& authorization, std::uint64_t transactionID, const std::string& cause,
    std::function<void()> onAcknowledged, Completion onCompletion) const {
    return [closure = collaborators_.closureFocus, &log = collaborators_.log, receipt, supersession = authorization.supersessionAuthority, transactionID,
            cause, onAcknowledged = std::move(onAcknowledged), onCompletion = std::move(onCompletion)](const FocusPresentationOutcome& outcome) {
        const bool acknowledged = closure->acknowledgeFocusPresentationReceipt(receipt, outcome, supersession);
        if (acknowledged && isSettled(outcome)) {
            closure->scheduleAcknowledgedVerifiedClosurePresentationDrain(receipt);
            if (onAcknowledged) onAcknowledged();
        }
        if (onCompletion) onCompletion(outcome, acknowledged);
        const auto focusEpoch = closure->focusEpoch();
        log.trace("focus.presentation.receipt-acknowledged", transactionID,
                  {{"cause", cause},
                   {"focusEpoch", std::to_string(focusEpoch)},
                   {"presentationAcknowledged", acknowledged ? "true" : "false"},
                   {"presentationOutcome", std::string(caseName(outcome))},
                   {"profileRevision", receipt.profileRevision.diagnosticValue()}},
                  log.desktop());
    };
}

bool ObservedFocusPresentationPublisher::publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window,
                                                                                     const DesktopProfile& profile, FocusTransitionID transactionID,
                                                                                     FocusPresentationKind kind) const {
    const Snapshots rows = collaborators_.rows();
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    if (!focused || !collaborators_.isObservedFocusedWindow(focused, window, profile, rows)) return false;
    if (collaborators_.closureFocus->suppressesAcceptedFocus(window->nativeWindowIdentity(), profile.nativeSpaceID(), profile.revision())) return false;
    const auto location = collaborators_.workAreaLocation(*focused, profile, rows);
    if (!location) return false;
    const auto stack = observedFocusStack(profile, location->workAreaID, location->workArea.get());
    if (location->index < 0 || static_cast<std::size_t>(location->index) >= stack.size() || stack[location->index]->trackingID() != window->trackingID()) {
        return false;
    }
    window->refreshMetadata(*focused);
    return publishObservedFocusPresentation(window, *location, rows, profile, transactionID, kind, {});
}

}  // namespace corvane
