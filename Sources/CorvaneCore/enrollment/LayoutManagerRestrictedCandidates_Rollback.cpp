// Compensation of an event-driven enrollment that committed and then failed
// (a frame write failed, a lease moved while the frame was written, or the
// focus baseline was not published). The model change is undone under the
// closure focus arbiter's authority and the touched windows get their
// identity bindings back; the frame is put back only when a write completed
// and the window is provably still the same window with every lease current.
// Otherwise the frame is left to the next broad pass, which is asked for.
// A window that refuses its frame as a verified constraint is held
// unassigned instead of failing. A rollback the arbiter refuses leaves the
// newer owner's state as it is: the committed enrollment is recorded with
// its mutations, traced as withheld and a broad pass requested, and it is
// reported as the enrollment it still is (no outcome is returned).

#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateExecutionResult.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateTransactionState.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

void rollbackTraceWithheld(const AppLog& log, const RestrictedWindowCandidate& candidate, const std::string& reason) {
    log.trace("autotile.restricted.rollback.withheld", {},
              {{"reason", reason}, {"windowID", std::to_string(candidate.key.windowID.value_or(0))}}, log.autoTile());
}

}  // namespace

std::optional<RestrictedCandidateExecutionResult> LayoutManagerRestrictedCandidates::compensateRestrictedCandidate(
    const RestrictedCandidateRollbackMemento& memento, const std::exception_ptr& failure) {
    const auto& store = *collaborators_.runtime->components().workspaceStateStore;
    const auto desktop = memento.desktop;
    const WorkspaceProfileRevision expected = desktop->revision();
    const WorkspaceAutomaticCommitOperation<std::monostate> rollback(
        [] { return true; }, [desktop, expected] { return desktop->revision() == expected; },
        [&] {
            store.restore(memento.snapshot, *desktop);
            for (const auto& [profileID, snapshot] : memento.foreignSnapshots) {
                if (const auto foreign = memento.desktopsInScope.find(profileID); foreign != memento.desktopsInScope.end()) {
                    store.restore(snapshot, *foreign->second);
                }
            }
            const auto baseline = collaborators_.focusModel.currentFocusBaselineSnapshot(*desktop);
            return WorkspaceAutomaticCommitResult<std::monostate>{
                {}, desktop->revision(), baseline, !desktop->focusedWorkAreaID().has_value() && !desktop->focusedWindowTrackingID().has_value()};
        },
        [] {});
    if (!collaborators_.commitArbitration.rollbackCoordinatedMutationIfAuthorized(*memento.effectLease, memento.operationLease.generation, rollback)) {
        // A newer owner holds the Desktop now: its state stays, and so does the enrollment it relies on.
        collaborators_.operationControllers.automatic->record(
            {memento.event.id, memento.observation, std::nullopt, memento.proposal, memento.proposal.mutations, memento.effects});
        rollbackTraceWithheld(collaborators_.log, memento.candidate, "rollback-refused");
        model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        return std::nullopt;
    }
    for (const auto& [id, evidence] : memento.identityEvidence) evidence.window->restoreIdentityEvidence(evidence.binding, evidence.mismatch);

    const auto& candidate = memento.candidate;
    if (memento.writeCompleted) {
        const auto& gate = collaborators_.geometryGate;
        const bool leasesHold = collaborators_.operations.isCurrent(memento.operationLease) &&
                                collaborators_.commitArbitration.isCurrent(*memento.effectLease, memento.operationLease.generation) &&
                                gate.isCurrent(memento.geometryLease) &&
                                collaborators_.spaceOwnership->isCurrent(memento.spaceLease, candidate.activeSpaceDescriptor) &&
                                collaborators_.managementStore->isCurrent(memento.managementLease, candidate.activeSpaceDescriptor, false);
        const auto validation = leasesHold ? restrictedNativeIdentityBoundaryIsCurrentUnlocked(candidate, memento.event, memento.request) : std::nullopt;
        if (validation) {
            try {
                collaborators_.frameEffects.execute(validation->window, memento.preWriteFrame, WindowFrameEffectContext::rollback("restricted-enrollment"));
            } catch (...) {
                model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
                rethrowIfRuntimeInterruption(std::current_exception());
            }
        } else {
            rollbackTraceWithheld(collaborators_.log, candidate, "lease-or-space-changed");
            model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        }
    } else if (memento.writeAttempted && !restrictedFrameMoverProvedRollback(failure, memento.preWriteFrame)) {
        rollbackTraceWithheld(collaborators_.log, candidate, "partial-frame-write-unknown");
        model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
    }

    collaborators_.operationControllers.automatic->record({memento.event.id, memento.observation, std::nullopt, memento.proposal, {}, memento.effects});

    if (memento.writeAttempted && !candidate.ownershipOnly && model_.recordAutomaticFrameRejection(memento.liveWindow, failure, true) &&
        candidate.activeConflictTrackingIDs.empty() && candidate.foreignConflictTrackingIDsByProfile.empty() &&
        model_.finalizeAutomaticEnrollmentFrameConstraint(memento.liveWindow, candidate.targetFrame, desktop, memento.operationLease,
                                                   memento.expectedKnownIntentRevision)) {
        return RestrictedCandidateExecutionResult{RestrictedCandidateExecutionResult::Rejected{RestrictedCandidateRejection::destinationUnavailable}};
    }
    std::rethrow_exception(failure);
}

}  // namespace corvane
