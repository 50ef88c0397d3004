// The end of a claimed launch that failed: the claim is failed at the
// arbiter and, while a strict authority test still holds, the frame, both
// Desktop models and the directional intent are put back. When the test
// fails the models are left alone; the launch state the failed claim owns
// is cleared and the automatic machinery is asked for a fresh update.
// Never throws: the answer is one of four outcomes.

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

constexpr const char* kLaunchRollbackReason = "logical launch handoff";

bool rollbackSpaceIsAvailable(const LayoutModelAccess& layout, const NativeSpaceInfo& space, const DesktopManagementLease& claimed) {
    const EffectiveManagementAvailability availability = layout.effectiveManagementAvailability(space);
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    // Availability alone is not enough: the lease must equal the one held by the claim, so a Space
    // released and leased anew since then is refused.
    return available && available->info == space && available->lease == claimed;
}

// One model of the Space, matching it by UUID and display.
bool rollbackModelMatches(const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles, const NativeSpaceInfo& space) {
    const auto found = profiles.find(space.key());
    // The key alone does not prove the model is the same one, so its UUID and display are compared
    // with the Space recorded in the memento as well.
    return found != profiles.end() && found->second->nativeSpaceUUID() == space.uuid && found->second->displayIdentifier() == space.displayIdentifier;
}

}  // namespace

// Changes nothing, and is asked again around each step of the rollback because waits and outside
// effects lie between them. allowClosedWindow waives the liveness test alone; the rollback steps
// below all pass false.
bool LayoutManagerLogicalLaunchTransaction::logicalLaunchRollbackAuthorityIsCurrent(const LogicalLaunchRollbackMemento& memento,
                                                                                    bool allowClosedWindow) const {
    const auto layout = manager();
    if (!layout) return false;
    const auto& components = layout->collaborators().runtime->components();
    const NativeSpaceSnapshot snapshot = components.profileStore->spaceProvider().spaceSnapshot();
    const WorkspaceOperationCoordinator::State operations = layout->collaborators().operations.stateSnapshot();
    // The explicit operation must still be running under its own generation. If the memento holds
    // generation 12 and the coordinator is at 13, the answer is no even when the token is still
    // active.
    if (operations.isShuttingDown || operations.generation != memento.explicitWorkspaceAuthority.generation ||
        !operations.activeExplicitOperations.contains(memento.explicitWorkspaceAuthority.token)) {
        return false;
    }
    if (!layout->collaborators().commitArbitration.explicitIntentIsCurrent(memento.explicitWorkspaceAuthority, memento.explicitClosureAuthority)) return false;
    // Both Space lists are compared whole, so a change on a Desktop that has no part in this
    // launch also withdraws the authority.
    if (snapshot.allSpaces != memento.topology.allSpaces || snapshot.currentSpaces != memento.topology.currentSpaces) return false;
    const WorkAreaLaunchDestination& destination = memento.claim.destination;
    const auto& shortcuts = layout->collaborators().desktopShortcutAuthority;
    if (destination.spaceGeneration != (shortcuts ? shortcuts->generation() : 0) ||
        destination.geometryGeneration != layout->collaborators().geometryGate.systemLayoutGeneration()) {
        return false;
    }
    const auto displays = layout->displayGeometryProvider();
    // The saved frame means the same place only while both displays keep the geometry recorded in
    // the memento.
    if (!displays || displays->geometry(memento.sourceSpace.displayIdentifier) != memento.sourceGeometry ||
        displays->geometry(memento.targetSpace.displayIdentifier) != memento.targetGeometry) {
        return false;
    }
    const auto& profiles = components.profileStore->profilesBySpaceID();
    // Must come before the profiles.at call further down, which throws when the key is missing.
    // restoreLogicalLaunchModels relies on the same test having passed.
    if (!rollbackModelMatches(profiles, memento.sourceSpace) || !rollbackModelMatches(profiles, memento.targetSpace)) return false;
    if (!rollbackSpaceIsAvailable(*layout, memento.sourceSpace, memento.claim.sourceManagementLease) ||
        !rollbackSpaceIsAvailable(*layout, memento.targetSpace, memento.claim.targetManagementLease)) {
        return false;
    }
    const DesktopManagementStore& management = *layout->collaborators().managementStore;
    // The store is asked as well as the layout's availability above, this time by each Space's
    // management key. Both have to accept the claim's leases.
    if (!management.isCurrent(memento.claim.sourceManagementLease, memento.sourceSpace.desktopManagementKey(), false) ||
        !management.isCurrent(memento.claim.targetManagementLease, memento.targetSpace.desktopManagementKey(), false)) {
        return false;
    }
    const auto current = c_.arbiter->currentDestination();
    // The failed claim's destination has to be the arbiter's current one still. So
    // clearLogicalLaunchStateOwnedByFailedClaim may run only after the last use of this test;
    // clearing first would turn every later answer into no.
    if (!current || current->revision != destination.revision) return false;
    if (!c_.arbiter->workAreaLaunchDestinationIsCurrent(destination, *profiles.at(memento.targetSpace.key()), memento.targetSpace)) return false;
    const ManagedWindow& window = *memento.window;
    // The window object is shared with the live model, so its identity, process and window ID are
    // compared again with the values saved in the memento.
    if (window.nativeWindowIdentity() != memento.nativeIdentity || window.processInstanceIdentity() != memento.nativeIdentity.process ||
        window.windowID() != memento.nativeIdentity.windowID) {
        return false;
    }
    if (!allowClosedWindow && layout->collaborators().accessibility.liveness(window) == WindowLiveness::invalid) return false;
    std::vector<std::shared_ptr<ManagedWindow>> tracked;
    for (const auto& [key, profile] : profiles) {
        for (const auto& candidate : profile->allWindows()) {
            // Matching goes by tracking ID alone here, across every profile. A window tracked in
            // two Desktops gives size 2 and is refused, and the native identity is then checked on
            // the sole match.
            if (candidate->trackingID() == window.trackingID()) tracked.push_back(candidate);
        }
    }
    return tracked.size() == 1 && tracked.front()->nativeWindowIdentity() == memento.nativeIdentity &&
           tracked.front()->processInstanceIdentity() == memento.nativeIdentity.process;
}

// Each piece of launch state is cleared only if it still holds what this claim's destination would
// have put there, so a destination, focus or anchor set later by something else survives.
void LayoutManagerLogicalLaunchTransaction::clearLogicalLaunchStateOwnedByFailedClaim(const WorkAreaLaunchClaimLease& claim) {
    const WorkAreaLaunchDestination& destination = claim.destination;
    c_.arbiter->clearDestinationIfRevision(destination.revision);
    // The focus is rebuilt from the destination because the comparison is on the whole value. A
    // destination without a source process yields an empty process identifier, and a difference in
    // any compared field keeps the stored focus.
    const LogicalWorkAreaFocus established{.nativeSpaceID = destination.nativeSpaceID,
                                           .displayIdentifier = destination.displayIdentifier,
                                           .workAreaID = destination.workAreaID,
                                           .spaceGeneration = destination.spaceGeneration,
                                           .geometryGeneration = destination.geometryGeneration,
                                           .sourceProcessIdentifier = destination.sourceProcessIdentity
                                                                          ? std::optional<std::int32_t>(destination.sourceProcessIdentity->pid)
                                                                          : std::nullopt,
                                           .sourceBundleIdentifier = destination.sourceBundleIdentifier};
    if (c_.logicalFocus->focus() == established) c_.logicalFocus->clear();
    const WorkAreaNavigationAnchor anchored{destination.nativeSpaceID, destination.displayIdentifier, destination.workAreaID, destination.spaceGeneration,
                                           destination.geometryGeneration};
    if (c_.anchor->anchor() == anchored) c_.anchor->clear();
}

// The handler may be unset, in which case no update is requested. It runs on the endings that
// leave the rollback incomplete, not after a full restore.
void LayoutManagerLogicalLaunchTransaction::requestWindowServerUpdate(LayoutModelAccess& layout) const {
    const auto handler = layout.collaborators().runtime->automaticUpdateRequestHandler();
    if (handler) handler(WorkspaceEventKind::windowServer);
}

// True means three things: the frame effect was authorised and ran, the authority still held
// afterwards, and the window was seen alone on its source Space.
bool LayoutManagerLogicalLaunchTransaction::restoreLogicalLaunchFrame(LayoutModelAccess& layout, const LogicalLaunchRollbackMemento& memento,
                                                                      const std::optional<WindowClosureExplicitCompensationLease>& effectCompensation) {
    // Without a compensation lease there is no right to move the window, and the caller reports
    // the rollback as failed.
    if (!effectCompensation) return false;
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    std::optional<bool> restored;
    try {
        // The authorisation and the frame effect share one critical section, so another user of
        // the same gate cannot act between them.
        restored = arbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitCompensationIfAuthorized<bool>(*effectCompensation, WindowClosureExplicitEffectOperation<bool>([&] {
                layout.collaborators().frameEffects.execute(memento.window, memento.originalFrame, WindowFrameEffectContext::rollback(kLaunchRollbackReason));
                return true;
            }));
        });
    } catch (const std::exception&) {
        // An interruption of the runtime is passed on; any other error counts as a frame that was
        // not restored.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    // An empty result means the arbitration did not carry out the effect. It is treated like a
    // lost authority.
    if (!restored || !logicalLaunchRollbackAuthorityIsCurrent(memento, false)) return false;
    // The window back on its own Space, re-checking the authority around every try.
    for (const double delay : {0.0, 0.04, 0.1}) {
        if (!logicalLaunchRollbackAuthorityIsCurrent(memento, false)) return false;
        // The authority is tested on both sides of the wait, since Spaces, displays or the claim
        // may change while it sleeps.
        if (delay > 0 && c_.sleep) c_.sleep(delay);
        if (!logicalLaunchRollbackAuthorityIsCurrent(memento, false)) return false;
        // With no membership source there is nothing to confirm by, so the tries run out and the
        // answer is false.
        const auto spaces = c_.membership ? c_.membership->spaceIDs(memento.nativeIdentity.windowID) : std::nullopt;
        if (spaces && spaces->size() == 1 && (*spaces->begin() == memento.sourceSpace.id64 || *spaces->begin() == memento.sourceSpace.managedSpaceID)) {
            return true;
        }
    }
    return false;
}

// Packs the restore into four functions for the arbitration: is the authority current, are the
// models unchanged, apply the snapshots, put back what was there. The authority test must have
// passed just before, because at() throws for a missing profile.
bool LayoutManagerLogicalLaunchTransaction::restoreLogicalLaunchModels(LayoutModelAccess& layout, const LogicalLaunchRollbackMemento& memento,
                                                                       const WindowClosureAutomaticEffectLease& lease) {
    const auto& components = layout.collaborators().runtime->components();
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;
    const auto& profiles = components.profileStore->profilesBySpaceID();
    const std::shared_ptr<DesktopProfile> source = profiles.at(memento.sourceSpace.key());
    const std::shared_ptr<DesktopProfile> target = profiles.at(memento.targetSpace.key());
    // When both Spaces are one Desktop, source and target are the same model. Restoring the target
    // snapshot too would overwrite the source snapshot just put back.
    const bool sameDesktop = source->nativeSpaceID() == target->nativeSpaceID();
    // The present state and revisions of both models are captured before anything changes. They
    // feed the undo function and let the second function refuse if either model has moved on in
    // the meantime.
    const WorkspaceStateStore::Memento sourceNow = stateStore.capture(*source, {});
    const WorkspaceStateStore::Memento targetNow = stateStore.capture(*target, {});
    const WorkspaceProfileRevision sourceRevision = source->revision();
    const WorkspaceProfileRevision targetRevision = target->revision();
    // The functions capture locals by reference, which holds because the operation is used up
    // before this method returns.
    const auto operation = WorkspaceAutomaticCommitOperation<std::monostate>(
        [&] { return logicalLaunchRollbackAuthorityIsCurrent(memento, false); },
        [&] { return source->revision() == sourceRevision && target->revision() == targetRevision; },
        [&] {
            stateStore.restore(memento.sourceSnapshot, *source);
            if (!sameDesktop) stateStore.restore(memento.targetSnapshot, *target);
            // Runs after both models are back, because canonical records are checked across all
            // loaded profiles. It can throw with the models already changed, which is the case the
            // last function can reverse.
            checkLogicalLaunchCanonicalIdentity(layout);
            std::optional<WindowClosureFocusBaselineSnapshot> baseline;
            // The focus baseline comes from the restored source model. It stays empty when that
            // model has no focused window or its registry does not know the tracking ID.
            if (const auto& focused = source->focusedWindowTrackingID()) {
                if (const auto window = source->runtimeWindowRegistry()->runtimeWindow(*focused)) {
                    baseline = layout.focusBaselines().focusBaselineSnapshot(*window, *source, std::nullopt);
                }
            }
            // With a baseline, the commit reports the baseline's own profile revision so the two
            // agree. Without one it reports the source's revision and asks for the old baseline to
            // be cleared.
            const WorkspaceProfileRevision revision = baseline ? baseline->profileRevision : source->revision();
            const bool clear = !baseline;
            return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, revision, std::move(baseline), clear};
        },
        [&] {
            stateStore.restore(sourceNow, *source);
            // The revision is put back after the state, so the model ends on the number captured
            // above whatever the restore did to it.
            source->restoreUnpublishedRevision(sourceRevision);
            if (!sameDesktop) {
                stateStore.restore(targetNow, *target);
                target->restoreUnpublishedRevision(targetRevision);
            }
        });
    return layout.collaborators().commitArbitration.rollbackCoordinatedMutationIfAuthorized(lease, memento.operationGeneration, operation);
}

// Throws the synchronisation error, or the violations as a commit error.
void LayoutManagerLogicalLaunchTransaction::checkLogicalLaunchCanonicalIdentity(LayoutModelAccess& layout) const {
    const auto& components = layout.collaborators().runtime->components();
    // Does nothing unless canonical identity is enforced and a registry exists.
    if (!components.workspaceStateStore->enforceCanonicalIdentity() || !components.canonicalWindowRegistry) return;
    const auto profiles = components.profileStore->loadedProfiles();
    // The registry is brought in line with the profiles first, because the validator compares the
    // two; stale records would otherwise show up as violations.
    components.workspaceStateStore->synchronizeCanonicalRecords(profiles, *components.canonicalWindowRegistry, 0);
    auto violations = WorkspaceInvariantValidator::violations(profiles, *components.canonicalWindowRegistry, true);
    if (!violations.empty()) throw WorkspaceStateStore::CommitError::invariantViolation(std::move(violations));
}

// Goes in a fixed order: the claim, the physical frame, the models, then focus and anchor.
// Withheld means a right was missing, failed means a step went wrong or the authority was gone at
// the last test.
LogicalLaunchRollbackOutcome LayoutManagerLogicalLaunchTransaction::completeLogicalLaunchFailureAndRollback(
    const WorkAreaLaunchClaimLease& claim, const std::optional<LogicalLaunchRollbackMemento>& memento,
    const std::optional<WindowClosureAutomaticEffectLease>& modelEffectLease,
    const std::optional<WindowClosureExplicitCompensationLease>& effectCompensation, bool restorePhysicalFrame,
    const std::optional<LogicalWorkAreaFocus>& priorLogicalFocus, const std::optional<WorkAreaNavigationAnchor>& priorNavigationAnchor) {
    // If the arbiter does not accept the failure, nothing else is touched, not even the launch
    // state.
    if (!c_.arbiter->completeFailure(claim)) return LogicalLaunchRollbackOutcome::withheld;
    // Without a memento there is nothing to put back, so this returns before any state is cleared
    // or update requested.
    if (!memento) return LogicalLaunchRollbackOutcome::noMutation;
    const auto layout = manager();
    if (!layout) return LogicalLaunchRollbackOutcome::withheld;
    // Shared by the endings that stop short of a full restore.
    const auto endWith = [&](LogicalLaunchRollbackOutcome outcome) {
        clearLogicalLaunchStateOwnedByFailedClaim(claim);
        requestWindowServerUpdate(*layout);
        return outcome;
    };
    if (!logicalLaunchRollbackAuthorityIsCurrent(*memento, false)) return endWith(LogicalLaunchRollbackOutcome::withheld);
    try {
        // The frame goes first, so a window that cannot be put back leaves the models as they are.
        if (restorePhysicalFrame && !restoreLogicalLaunchFrame(*layout, *memento, effectCompensation)) {
            return endWith(LogicalLaunchRollbackOutcome::failed);
        }
        // Restoring the frame may have waited up to 0.14 in all, so the authority is tested again
        // before the models change.
        if (!logicalLaunchRollbackAuthorityIsCurrent(*memento, false)) return endWith(LogicalLaunchRollbackOutcome::withheld);
        // With no model lease the models are skipped and the rollback can still end as restored. A
        // refusal here is reported as withheld even if the frame has already gone back.
        if (modelEffectLease && !restoreLogicalLaunchModels(*layout, *memento, *modelEffectLease)) return endWith(LogicalLaunchRollbackOutcome::withheld);
        checkLogicalLaunchCanonicalIdentity(*layout);
    } catch (const std::exception&) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return endWith(LogicalLaunchRollbackOutcome::failed);
    }
    // Losing the authority this late is reported as failed, not withheld, because the frame or
    // models may already have been changed.
    if (!logicalLaunchRollbackAuthorityIsCurrent(*memento, false)) return endWith(LogicalLaunchRollbackOutcome::failed);
    // Focus and anchor come last, once everything else has held. An empty earlier value means
    // there was none, so the present one is cleared rather than kept.
    if (priorLogicalFocus) {
        c_.logicalFocus->set(*priorLogicalFocus);
    } else {
        c_.logicalFocus->clear();
    }
    if (priorNavigationAnchor) {
        c_.anchor->set(*priorNavigationAnchor);
    } else {
        c_.anchor->clear();
    }
    return LogicalLaunchRollbackOutcome::restored;
}

}  // namespace corvane
