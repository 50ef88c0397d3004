#include <algorithm>

#include "CorvaneCore/closure/FocusProvisionalPresentationRevocationAuthorization.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/presentation/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/DesktopPresentationSupersessionAuthority.hpp"

namespace corvane {

namespace {

FocusStructuralPresentationBaseline::AcceptedFocus closureReceiptsAcceptedFocus(const WindowClosureFocusCoordinator::State& state,
                                                                                const std::string& profileID,
                                                                                const WorkspaceProfileRevision& profileRevision) {
    const auto& baseline = state.focusBaseline;
    if (baseline && baseline->profileID == profileID && baseline->profileRevision == profileRevision && baseline->focusedNativeIdentity) {
        return FocusStructuralPresentationBaseline::Focused{*baseline->focusedNativeIdentity, baseline->workAreaID};
    }
    return FocusStructuralPresentationBaseline::Clear{};
}

}  // namespace

std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::issuePresentationReceipt(
    State& state, const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
    FocusPresentationReceipt::Action action, std::optional<FocusTransitionPresentationAuthority> provisionalOwner) {
    // A coordinator built without the presentation gate issues none.
    if (state.isShuttingDown || !receiptIDs_ || !presentationApplicationGate_) return std::nullopt;
    // Every receipt is newer than all before it, so a later publication
    // wins over an earlier one that has not been applied yet.
    state.focusEpoch += 1;
    FocusPresentationReceipt receipt{.id = receiptIDs_->makeUuid(),
                                     .focusEpoch = state.focusEpoch,
                                     .profileID = profileID,
                                     .profileRevision = profileRevision,
                                     .knownIntentRevision = state.knownIntentRevision,
                                     .operationGeneration = operationGeneration,
                                     .action = std::move(action)};
    state.pendingPresentationReceiptsByID[receipt.id] = PendingFocusPresentationReceipt{receipt, std::move(provisionalOwner)};
    return receipt;
}

std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::acceptedFocusPresentationReceipt(const std::string& profileID,
                                                                                                        const WorkspaceProfileRevision& profileRevision,
                                                                                                        const NativeWindowIdentity& nativeIdentity,
                                                                                                        std::uint64_t operationGeneration) {
    return state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        const auto& baseline = state.focusBaseline;
        if (!baseline || baseline->profileID != profileID || baseline->profileRevision != profileRevision ||
            baseline->focusedNativeIdentity != nativeIdentity) {
            return std::nullopt;
        }
        return issuePresentationReceipt(state, profileID, profileRevision, operationGeneration,
                                        FocusPresentationReceipt::PublishAccepted{nativeIdentity}, std::nullopt);
    });
}

std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::provisionalFocusPresentationReceipt(
    const std::string& profileID, const WorkspaceProfileRevision& profileRevision, const NativeWindowIdentity& nativeIdentity, const Uuid& trackingID,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability, std::uint64_t operationGeneration) {
    if (!transitionCapability || !transitionCapability->authorizes(transitionCapability->authority(), trackingID)) return std::nullopt;
    const auto receipt = state_.withLock([&](State& state) {
        return issuePresentationReceipt(state, profileID, profileRevision, operationGeneration,
                                        FocusPresentationReceipt::PublishAccepted{nativeIdentity}, transitionCapability->authority());
    });
    if (!receipt) return std::nullopt;
    // The coordinator lives as long as the process's presentations do.
    const bool registered = transitionCapability->registerRevocationCallback([this, receipt = *receipt] {
        const bool wasConsumed = state_.withLock([&](State& state) {
            const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
            if (pending == state.pendingPresentationReceiptsByID.end()) return true;
            const bool consumed = pending->second.isConsumed;
            if (!consumed) state.pendingPresentationReceiptsByID.erase(pending);
            return consumed;
        });
        // A highlight it may have put up goes with its transition.
        if (wasConsumed) requestProvisionalPresentationRevocation(receipt);
    });
    if (registered) return receipt;
    state_.withLock([&](State& state) { state.pendingPresentationReceiptsByID.erase(receipt->id); });
    return std::nullopt;
}

std::optional<FocusPresentationReceipt> WindowClosureFocusCoordinator::clearFocusPresentationReceipt(const std::string& profileID,
                                                                                                     const WorkspaceProfileRevision& profileRevision,
                                                                                                     const std::optional<NativeWindowIdentity>& identity,
                                                                                                     std::uint64_t operationGeneration) {
    return state_.withLock([&](State& state) -> std::optional<FocusPresentationReceipt> {
        // A clear while that revision's accepted focus is a window would
        // take down a highlight that is still right.
        if (std::holds_alternative<FocusStructuralPresentationBaseline::Focused>(closureReceiptsAcceptedFocus(state, profileID, profileRevision))) {
            return std::nullopt;
        }
        return issuePresentationReceipt(state, profileID, profileRevision, operationGeneration,
                                        FocusPresentationReceipt::ClearIfPresentedOwnerMatches{profileID, identity}, std::nullopt);
    });
}

bool WindowClosureFocusCoordinator::abandonUnconsumedFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability) {
    return state_.withLock([&](State& state) {
        const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (pending == state.pendingPresentationReceiptsByID.end() || pending->second.isConsumed) return false;
        if (pending->second.receipt.operationGeneration != operationGeneration) return false;
        const auto& owner = pending->second.provisionalOwner;
        if (owner && (!transitionCapability || transitionCapability->authority() != *owner)) return false;
        state.pendingPresentationReceiptsByID.erase(pending);
        return true;
    });
}

TerminalFocusPresentationConsumeResult WindowClosureFocusCoordinator::consumeFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, std::uint64_t operationGeneration,
    const std::shared_ptr<FocusTransitionPresentationCapability>& transitionCapability,
    const DesktopPresentationAuthorization& desktopPresentationAuthorization, const std::optional<Uuid>& expectedTerminalReconciliation) {
    using Result = TerminalFocusPresentationConsumeResult;
    // No terminal reconciliation is ever pending without closure work.
    if (expectedTerminalReconciliation) return Result{Result::Rejected{}};
    if (desktopPresentationAuthorization.nativeSpaceID != receipt.profileID) return Result{Result::Rejected{}};
    const auto& provisionalAuthorizes = [&](const std::optional<FocusTransitionPresentationAuthority>& owner) {
        return !owner || (transitionCapability && transitionCapability->authorizes(*owner));
    };
    const auto decision = state_.withLock([&](State& state) -> Result {
        if (state.isShuttingDown) return Result{Result::Rejected{}};
        const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (pending == state.pendingPresentationReceiptsByID.end()) return Result{Result::Rejected{}};
        if (pending->second.isConsumed) return Result{Result::AlreadyConsumedOrInFlight{}};
        if (pending->second.receipt.operationGeneration != operationGeneration) return Result{Result::Rejected{}};
        if (!provisionalAuthorizes(pending->second.provisionalOwner)) return Result{Result::Rejected{}};
        pending->second.isConsumed = true;
        if (const auto* visible = desktopPresentationAuthorization.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>()) {
            pending->second.visiblePresentationAuthority = visible->authority;
        }
        const Uuid id = receipt.id;
        return Result{FocusPresentationApplicationAuthorization{
            .receipt = pending->second.receipt,
            .gate = presentationApplicationGate_,
            .applicationClaim = [this, id] { return claimPresentationApplication(id); },
            .applicationAttemptDidFinish = [this, id] { finishPresentationApplicationAttempt(id); },
        }};
    });
    return decision;
}

bool WindowClosureFocusCoordinator::claimPresentationApplication(const Uuid& receiptID) {
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        const auto pending = state.pendingPresentationReceiptsByID.find(receiptID);
        // Cancelled, withdrawn or already settled receipts never apply.
        if (pending == state.pendingPresentationReceiptsByID.end() || !pending->second.isConsumed) return false;
        if (pending->second.applicationInFlight || pending->second.wasApplied) return false;
        pending->second.applicationInFlight = true;
        pending->second.wasApplied = true;
        return true;
    });
}

void WindowClosureFocusCoordinator::finishPresentationApplicationAttempt(const Uuid& receiptID) {
    state_.withLock([&](State& state) {
        const auto pending = state.pendingPresentationReceiptsByID.find(receiptID);
        if (pending != state.pendingPresentationReceiptsByID.end()) pending->second.applicationInFlight = false;
    });
}

bool WindowClosureFocusCoordinator::acknowledgeFocusPresentationReceipt(
    const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome,
    const std::shared_ptr<DesktopPresentationSupersessionAuthority>& desktopSupersessionAuthority) {
    // Read before the state lock: the authority has a lock of its own.
    std::optional<Uuid> authorityID;
    if (outcome == FocusPresentationOutcome::supersededByDesktopChange && desktopSupersessionAuthority &&
        desktopSupersessionAuthority->supersessionWasObserved()) {
        authorityID = desktopSupersessionAuthority->id();
    }
    return state_.withLock([&](State& state) {
        const auto pending = state.pendingPresentationReceiptsByID.find(receipt.id);
        if (pending == state.pendingPresentationReceiptsByID.end()) return false;
        state.pendingPresentationReceiptsByID.erase(pending);
        auto& acknowledged = state.acknowledgedPresentationReceipts;
        acknowledged.push_back({receipt.id, outcome, authorityID});
        if (acknowledged.size() > kRetainedAcknowledgements) acknowledged.erase(acknowledged.begin());
        return true;
    });
}

std::optional<WindowClosureFocusCoordinator::AcknowledgedFocusPresentationReceipt> WindowClosureFocusCoordinator::acknowledgedFocusPresentationReceipt(
    const Uuid& receiptID) const {
    return state_.withLock([&](const State& state) -> std::optional<AcknowledgedFocusPresentationReceipt> {
        const auto& acknowledged = state.acknowledgedPresentationReceipts;
        const auto found = std::find_if(acknowledged.begin(), acknowledged.end(),
                                        [&](const AcknowledgedFocusPresentationReceipt& entry) { return entry.receiptID == receiptID; });
        if (found == acknowledged.end()) return std::nullopt;
        return *found;
    });
}

std::optional<FocusStructuralPresentationAuthorization> WindowClosureFocusCoordinator::structuralPresentationAuthorization(
    const std::string& profileID, const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
    std::function<bool(std::uint64_t)> operationGenerationIsCurrent) {
    if (!presentationApplicationGate_) return std::nullopt;
    const double now = clock_->uptime();
    const auto baseline = state_.withLock([&](const State& state) -> std::optional<FocusStructuralPresentationBaseline> {
        if (state.isShuttingDown || activeFocusOwnerExists(profileID, now, state)) return std::nullopt;
        return FocusStructuralPresentationBaseline{.profileID = profileID,
                                                   .profileRevision = profileRevision,
                                                   .knownIntentRevision = state.knownIntentRevision,
                                                   .operationGeneration = operationGeneration,
                                                   .focusEpoch = state.focusEpoch,
                                                   .acceptedFocus = closureReceiptsAcceptedFocus(state, profileID, profileRevision)};
    });
    if (!baseline) return std::nullopt;
    // Checked in the gate: the generation first (its own lock), then the
    // baseline under the state lock, never both held.
    auto claim = [this, expected = *baseline, isCurrent = std::move(operationGenerationIsCurrent)] {
        if (isCurrent && !isCurrent(expected.operationGeneration)) return false;
        return state_.withLock([&](const State& state) {
            if (state.isShuttingDown || state.knownIntentRevision != expected.knownIntentRevision) return false;
            return closureReceiptsAcceptedFocus(state, expected.profileID, expected.profileRevision) == expected.acceptedFocus;
        });
    };
    return FocusStructuralPresentationAuthorization{*baseline, presentationApplicationGate_, std::move(claim)};
}

bool WindowClosureFocusCoordinator::shouldSuppressFocusPresentation(const std::string& profileID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return activeFocusOwnerExists(profileID, now, state); });
}

bool WindowClosureFocusCoordinator::consumedVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority& authority, double now,
                                                                                  const State& state) const {
    if (authority.owner.as<VisibleTargetPresentationOwner::LogicalLaunch>()) return false;
    const auto pending = state.pendingPresentationReceiptsByID.find(authority.focusReceiptID);
    if (pending == state.pendingPresentationReceiptsByID.end() || !pending->second.isConsumed) return false;
    if (pending->second.visiblePresentationAuthority != authority) return false;
    const auto& action = pending->second.receipt.action;
    const bool claimMatches = [&] {
        if (const auto* focused = authority.claim.as<VisibleTargetPresentationClaim::FocusedWindow>()) {
            const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&action);
            return accepted && accepted->identity == focused->nativeIdentity;
        }
        return std::holds_alternative<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(action);
    }();
    // A provisional receipt whose transition was revoked is no longer pending.
    return claimMatches && closureVisiblePresentationAuthorityIsCurrent(authority, now, state);
}

void WindowClosureFocusCoordinator::requestProvisionalPresentationRevocation(const FocusPresentationReceipt& receipt) const {
    const auto handler = provisionalPresentationRevocationHandler();
    if (!handler || !presentationApplicationGate_) return;
    handler(FocusProvisionalPresentationRevocationAuthorization{receipt, presentationApplicationGate_});
}

}  // namespace corvane
