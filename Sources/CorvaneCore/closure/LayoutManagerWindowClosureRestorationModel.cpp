#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"

#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

using ModelCode = WindowClosureFailureCode;

}  // namespace

std::shared_ptr<DesktopProfile> LayoutManagerWindowClosureRestorationModel::profile(const std::string& profileID) const {
    const auto& profiles = c_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(profileID);
    return found == profiles.end() ? nullptr : found->second;
}

std::shared_ptr<DesktopProfile> LayoutManagerWindowClosureRestorationModel::currentProfile(const WindowClosureLease& lease) const {
    auto desktop = profile(lease.profileID);
    if (!desktop || !c_.closureTargetIsCurrent(*desktop, lease.visibleTarget)) return nullptr;
    return desktop;
}

std::optional<WindowClosureDesktop> LayoutManagerWindowClosureRestorationModel::closureDesktop(const WindowClosureLease& lease) {
    const auto desktop = currentProfile(lease);
    if (!desktop || c_.layoutManager.expired()) return std::nullopt;
    return WindowClosureDesktop{desktop->id()};
}

std::shared_ptr<ManagedWindow> LayoutManagerWindowClosureRestorationModel::trackedWindow(const WindowClosureLease& lease, const Uuid& trackingID) {
    const auto desktop = profile(lease.profileID);
    return desktop ? desktop->activeLayer()->runtimeWindowRegistry()->runtimeWindow(trackingID) : nullptr;
}

bool LayoutManagerWindowClosureRestorationModel::managementIsAvailable() { return !c_.management.isPaused() && !c_.runtime->isShuttingDown(); }

WindowClosureRestorationModel::SuccessorResolution LayoutManagerWindowClosureRestorationModel::resolveSuccessor(const WindowClosureLease& lease,
                                                                                                                bool allowingVerifiedLocalFallback) {
    const auto desktop = profile(lease.profileID);
    if (!desktop) return ModelCode::superseded;
    return c_.resolver->resolveCanonicalClosureSuccessor(lease, *desktop->runtimeWindowRegistry(), allowingVerifiedLocalFallback);
}

WindowClosureRestorationModel::Readiness LayoutManagerWindowClosureRestorationModel::successorReadiness(ManagedWindow& successor,
                                                                                                       const WindowClosureLease& lease) {
    return c_.readiness->workAreaReturnCandidateReadiness(successor, lease.visibleTarget);
}

WindowLiveness LayoutManagerWindowClosureRestorationModel::liveness(ManagedWindow& window) { return c_.accessibility.liveness(window); }

std::shared_ptr<ManagedWindow> LayoutManagerWindowClosureRestorationModel::focusedWindow() {
    try {
        return c_.accessibility.focusedWindow();
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::int32_t> LayoutManagerWindowClosureRestorationModel::frontmostPID() {
    const auto& provider = c_.accessibility.frontmostApplicationProvider();
    return provider ? provider() : std::nullopt;
}

bool LayoutManagerWindowClosureRestorationModel::successorAndCollateralAreInPlace(ManagedWindow& successor, const WindowClosureLease& lease,
                                                                                  const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) {
    return successorAndCollateralAreInPlace(successor, lease.profileID, collateralFrontWindows);
}

bool LayoutManagerWindowClosureRestorationModel::successorAndCollateralAreInPlace(ManagedWindow& successor, const std::string& profileID,
                                                                                  const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows) const {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(profileID);
    if (!manager || !desktop) return false;
    const auto tracked = desktop->runtimeWindowRegistry()->runtimeWindow(successor.trackingID());
    if (!tracked) return false;
    const auto snapshots = c_.snapshots();
    if (!manager->focusLocation().frontWindowsToPreserve(tracked, *desktop, snapshots, WindowFocusRestoration::onApplicationActivation, false).empty()) return false;
    if (manager->focusLocation().targetFrontWindowNeedsRestoration(tracked, *desktop, snapshots)) return false;
    for (const auto& collateral : collateralFrontWindows) {
        const auto fresh = c_.snapshots();
        const auto location = manager->focusLocation().workAreaLocation(*collateral, *desktop, fresh);
        if (!location || !location->workArea) return false;
        const auto visible = manager->layoutApplier().currentDesktopWindowIndices(*location->workArea, desktop->allWindows(), fresh);
        if (std::ranges::find(visible, location->index) == visible.end()) return false;
        if (manager->focusLocation().frontWindowNeedsRestoration(collateral, *location->workArea, visible, fresh)) return false;
    }
    return true;
}

std::optional<WindowClosureFailureCode> LayoutManagerWindowClosureRestorationModel::focusSuccessor(
    const std::shared_ptr<ManagedWindow>& successor, const WindowClosureLease& lease,
    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows, FocusTransitionID transitionID) {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(lease.profileID);
    if (!manager || !desktop || !c_.focusExecutor) return ModelCode::superseded;
    // Failures come back as WindowClosureFailure; the transaction maps any other error.
    c_.focusExecutor->executeWorkAreaReturnFocus(successor, desktop, lease.workAreaID, {}, collateralFrontWindows, transitionID,
                                                 FocusTransitionOwnerMode::closure(WindowClosureFocusEffectAuthority::transaction(lease)), *manager);
    return std::nullopt;
}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerWindowClosureRestorationModel::windowClosureFocusBaselineSnapshot(
    const ManagedWindow& window, const DesktopProfile& profile, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    const auto manager = c_.layoutManager.lock();
    const auto identity = window.nativeWindowIdentity();
    if (!manager || !identity) return std::nullopt;
    auto baseline = manager->focusBaselines().focusBaselineSnapshot(window, profile, visibleTarget);
    if (!baseline) return std::nullopt;
    baseline->focusedNativeIdentity = identity;
    baseline->knownCanonicalNativeIdentities.clear();
    return baseline;
}

std::optional<WindowClosureVerifiedCommitOperation> LayoutManagerWindowClosureRestorationModel::verifiedCommitOperation(
    const VerifiedCommitTarget& target, const std::shared_ptr<ManagedWindow>& successor,
    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows, FocusTransitionID transitionID) const {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(target.profileID);
    if (!manager || !desktop || manager->collaborators().focusTransitions.currentTransitionID() != transitionID) return std::nullopt;
    const auto identity = successor->nativeWindowIdentity();
    if (!identity) return std::nullopt;
    const auto runtime = c_.runtime;
    const WorkspaceProfileRevision captured = desktop->revision();
    const auto before = runtime->components().workspaceStateStore->capture(*desktop, {});
    const auto putBack = [runtime, desktop, before, captured] {
        runtime->components().workspaceStateStore->restore(before, *desktop);
        desktop->restoreUnpublishedRevision(captured);
    };
    const std::weak_ptr<LayoutModelAccess> weakManager = manager;
    const auto self = shared_from_this();
    return WindowClosureVerifiedCommitOperation{
        .validation = [desktop, captured] { return desktop->revision() == captured; },
        .operation = [weakManager, runtime, desktop, successor, collateralFrontWindows, target, transitionID,
                      putBack]() -> std::optional<WindowClosureFailureCode> {
            const auto live = weakManager.lock();
            // Under the coordinator's lock: the transition's published id, not its lock.
            if (!live || live->collaborators().focusTransitions.currentTransitionID() != transitionID) return ModelCode::superseded;
            if (target.beforeCommit) {
                if (const auto code = target.beforeCommit()) return code;
            }
            const auto& store = *runtime->components().workspaceStateStore;
            if (!store.commitFocus(*successor, target.workAreaID, desktop, false, true, false)) return ModelCode::canonicalOwnershipChanged;
            restoreWindowClosureCollateralStackState(collateralFrontWindows, target.fallbackRestorationStates, *desktop);
            desktop->activeLayer()->setSelectedWorkAreaID(target.workAreaID);
            desktop->activeLayer()->setRestorationState(WorkAreaRestorationState::verifiedFocused, target.workAreaID);
            const auto prepared = store.snapshot(*desktop);
            putBack();
            try {
                store.commitPreparedProfileMutation(prepared, desktop);
            } catch (const RuntimeFault&) {
                throw;
            } catch (...) {
                putBack();
                return ModelCode::canonicalOwnershipChanged;
            }
            return std::nullopt;
        },
        .rollbackOperation = putBack,
        .sourceProfileRevision = captured,
        .postCommitBaselineProvider = [self, successor, desktop, visibleTarget = target.visibleTarget] {
            return self->windowClosureFocusBaselineSnapshot(*successor, *desktop, visibleTarget);
        },
        .expectedFocusedNativeIdentity = identity};
}

std::optional<WindowClosureFailureCode> LayoutManagerWindowClosureRestorationModel::commitVerifiedSuccessor(
    const WindowClosureLease& lease, FocusTransitionID transitionID, const std::shared_ptr<ManagedWindow>& successor,
    const std::vector<std::shared_ptr<ManagedWindow>>& collateralFrontWindows, ClosureSuccessorReadinessProof readiness) {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(lease.profileID);
    const auto commit = verifiedCommitOperation({.profileID = lease.profileID,
                                                 .workAreaID = lease.workAreaID,
                                                 .fallbackRestorationStates = lease.fallbackRestorationStates,
                                                 .visibleTarget = lease.visibleTarget},
                                                successor, collateralFrontWindows, transitionID);
    if (!manager || !desktop || !commit) return ModelCode::superseded;
    const auto result = c_.closureFocus->commitVerifiedIfCurrent(lease, c_.operations.currentGeneration(), readiness, c_.closureFocus->clock().uptime(), *commit);
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::stale) return ModelCode::superseded;
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::failed) return result.failure.value_or(ModelCode::canonicalOwnershipChanged);
    if (c_.rebaseLaunchDestination) c_.rebaseLaunchDestination(lease, successor, *desktop, transitionID);
    const auto snapshots = c_.snapshots();
    const auto location = manager->focusLocation().workAreaLocation(*successor, *desktop, snapshots);
    if (!location) return ModelCode::focusNotVerified;
    if (!c_.publishers ||
        !c_.publishers->publishClosureOwnedFocusPresentation(successor, *location, snapshots, *desktop, transitionID, FocusPresentationKind::workAreaFocus,
                                                             VisibleTargetPresentationOwner::ClosureTransaction{lease.transactionID})) {
        return ModelCode::focusNotVerified;
    }
    return std::nullopt;
}

std::optional<WindowClosureFailureCode> LayoutManagerWindowClosureRestorationModel::restoreSelectedEmptyCollateralFront(const WindowClosureLease& lease,
                                                                                                                      FocusTransitionID transitionID) {
    return c_.restoreSelectedEmptyCollateralFront ? c_.restoreSelectedEmptyCollateralFront(lease, transitionID) : std::nullopt;
}

bool LayoutManagerWindowClosureRestorationModel::recordSelectedEmptyState(const WindowClosureLease& lease) {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(lease.profileID);
    return manager && desktop && manager->focusCommits().recordClosureOwnedSelectedEmptyState(nullptr, std::nullopt, lease.workAreaID, desktop, lease.transactionID);
}

bool LayoutManagerWindowClosureRestorationModel::publishEmptyWorkAreaClear(const WindowClosureLease& lease, PresentationAcknowledged onAcknowledged,
                                                                           PresentationCompletion onCompletion) {
    const auto desktop = profile(lease.profileID);
    if (!desktop || !c_.publishers) return false;
    // The logical focus records who had the keyboard: the window focused
    // now, else the window that held focus when the WorkArea emptied.
    const auto preFocus = focusedWindow();
    PendingEmptyFocus pending{.anchor = {.nativeSpaceID = desktop->nativeSpaceID(),
                                         .displayIdentifier = desktop->displayIdentifier(),
                                         .workAreaID = lease.workAreaID,
                                         .spaceGeneration = c_.spaceGeneration ? c_.spaceGeneration() : 0,
                                         .geometryGeneration = c_.geometryGeneration ? c_.geometryGeneration() : 0},
                              .preFocusWindow = preFocus};
    pending.focus = {.nativeSpaceID = pending.anchor.nativeSpaceID,
                     .displayIdentifier = pending.anchor.displayIdentifier,
                     .workAreaID = lease.workAreaID,
                     .spaceGeneration = pending.anchor.spaceGeneration,
                     .geometryGeneration = pending.anchor.geometryGeneration};
    if (preFocus) {
        pending.focus.sourceProcessIdentifier = preFocus->pid();
        pending.focus.sourceBundleIdentifier = preFocus->bundleIdentifier();
    } else if (lease.provisionalEmptySourceEvidence) {
        pending.focus.sourceProcessIdentifier = lease.provisionalEmptySourceEvidence->nativeIdentity.process.pid;
        pending.focus.sourceBundleIdentifier = lease.provisionalEmptySourceEvidence->bundleIdentifier;
    }
    pendingEmptyFocus_.withLock([&](std::map<Uuid, PendingEmptyFocus>& all) { all[lease.transactionID] = pending; });
    return c_.publishers->publishAcceptedFocusClearPresentation(
        *desktop, lease.operationGeneration,
        AcceptedFocusClearTarget{lease.visibleTarget, VisibleTargetPresentationOwner::ClosureTransaction{lease.transactionID}, lease.workAreaID},
        std::move(onAcknowledged), [completion = std::move(onCompletion)](const FocusPresentationOutcome& outcome, bool acknowledged) {
            if (completion) completion(outcome, acknowledged);
        });
}

void LayoutManagerWindowClosureRestorationModel::settleEmptyWorkAreaFocus(const WindowClosureLease& lease) {
    const auto pending = pendingEmptyFocus_.withLock([&](std::map<Uuid, PendingEmptyFocus>& all) -> std::optional<PendingEmptyFocus> {
        const auto found = all.find(lease.transactionID);
        if (found == all.end()) return std::nullopt;
        auto taken = std::move(found->second);
        all.erase(found);
        return taken;
    });
    if (!pending) return;
    if (c_.navigationAnchor) c_.navigationAnchor->set(pending->anchor);
    if (c_.logicalFocus) c_.logicalFocus->set(pending->focus);
    if (!c_.modelQueue || !c_.publishEmptyLaunchDestination) return;
    c_.modelQueue->async([weak = weak_from_this(), lease, pending = *pending] {
        const auto model = weak.lock();
        // A newer logical focus took over meanwhile: its own destination stands.
        if (!model || model->c_.layoutManager.expired() || model->c_.logicalFocus->focus() != pending.focus) return;
        if (const auto desktop = model->profile(lease.profileID)) {
            model->c_.publishEmptyLaunchDestination(*desktop, lease.workAreaID, pending.preFocusWindow, lease.provisionalEmptySourceEvidence);
        }
    });
}

void LayoutManagerWindowClosureRestorationModel::requestLogicalWorkAreaStructuralPresentation(FocusTransitionID transitionID) {
    if (c_.publishers) c_.publishers->requestLogicalWorkAreaStructuralPresentation(transitionID);
}

std::optional<WorkspaceProfileRevision> LayoutManagerWindowClosureRestorationModel::desktopRevision(const std::string& profileID) {
    const auto desktop = profile(profileID);
    if (!desktop) return std::nullopt;
    return desktop->revision();
}

std::optional<DesktopPresentationAuthorization> LayoutManagerWindowClosureRestorationModel::activeDesktopPresentationAuthorization() {
    const auto manager = c_.layoutManager.lock();
    return manager ? manager->presentationCurrency().activeDesktopPresentationAuthorization() : std::nullopt;
}

void LayoutManagerWindowClosureRestorationModel::publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                                                              const DesktopPresentationAuthorization& authorization,
                                                              std::function<void(FocusPresentationOutcome)> completion) {
    c_.runtime->components().workspacePresentationController->publishClear(
        applicationAuthorization, authorization, [completion = std::move(completion)](const FocusPresentationOutcome& outcome) { completion(outcome); });
}

void LayoutManagerWindowClosureRestorationModel::requestAutomaticUpdate(WorkspaceEventKind kind) {
    if (const auto handler = c_.runtime->automaticUpdateRequestHandler()) handler(kind);
}

}  // namespace corvane
