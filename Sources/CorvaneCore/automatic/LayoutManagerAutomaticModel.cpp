/*
 * Answers the automatic coordinator's questions about the layout model and carries its requests
 * into it. Window lists, the model signature and the transactions go through the runtime's queue,
 * and the caller waits for the result; leases, generations, pauses and focus state are asked
 * directly on the calling thread. An enrollment or discovery run enters through the coordinator,
 * which takes its transaction lock, calls back here for state, and ends in one of the execute or
 * discovery calls. Since state can move between those calls, the leases and expected revisions
 * taken early in a run are handed on to its last step.
 */
#include "CorvaneCore/automatic/LayoutManagerAutomaticModel.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/automatic/ConfirmedFocusedEnrollmentModel.hpp"
#include "CorvaneCore/automatic/SpaceTransferDiscoveryModel.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"

namespace corvane {

// The initialisers read the parameter `model`, not `model_`, so they do not depend on the order in
// which the members are declared. The automatic controller, the management store and the space
// ownership are dereferenced here and must exist beforehand. The recorder's two lambdas capture
// `this`, so a copied or moved object would leave them pointing at the old one.
LayoutManagerAutomaticModel::LayoutManagerAutomaticModel(LayoutModelAccess& model)
    : model_(model),
      queries_(model.collaborators().runtime->components().profileStore->spaceProvider(), *model.collaborators().managementStore,
               *model.collaborators().runtime->components().profileStore),
      recorder_({.coordinator = *model.collaborators().operationControllers.automatic,
                 .geometryGate = model.collaborators().geometryGate,
                 .ownership = *model.collaborators().spaceOwnership,
                 .clock = model.collaborators().dispatch.clock(),
                 .selectedSpaceDescriptor = [this] { return selectedSpaceDescriptor(); },
                 .modelSignature = [this] { return automaticModelSignature(); }}) {}

std::optional<std::string> LayoutManagerAutomaticModel::performAutomaticUpdate(const WorkspaceEvent& event,
                                                                               const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                               const std::optional<DesktopManagementLease>& desktopResumeLease) {
    // Passes itself as the adapter, so the coordinator's questions come back to this object. There
    // is no queue hop around the call: the coordinator's enrollment and discovery runs take their
    // lock first and wait for the queue second, and entering them while holding the queue would
    // reverse that order and risk a deadlock.
    return model_.collaborators().operationControllers.automatic->performAutomaticUpdate(event, *this, ignoringSafetyPauseSource, desktopResumeLease);
}

std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerAutomaticModel::automaticTrackedWindows() {
    // Capturing by reference is sound because the caller's frame waits until the block has
    // returned. The list holds shared pointers, so its windows stay alive after the queue moves
    // on, even if the model drops them.
    return model_.collaborators().runtime->queue()->syncResult([&] { return queries_.automaticTrackedWindows(); });
}

// Serves a capture scoped to one process. The coordinator uses it when scoping is on and the hint
// gives a valid request, and takes the full list otherwise.
std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerAutomaticModel::automaticTrackedWindowsOfProcess(std::int32_t pid) {
    return model_.collaborators().runtime->queue()->syncResult([&] { return queries_.automaticTrackedWindowsOfProcess(pid); });
}

std::string LayoutManagerAutomaticModel::automaticModelSignature() {
    return model_.collaborators().runtime->queue()->syncResult([&] { return modelSignature_.signatureOf(model_.activeProfile()); });
}

std::optional<std::string> LayoutManagerAutomaticModel::executePlannedAutomaticUpdate(const PlannedAutomaticUpdateRequest& request) {
    // The `corvane::` is needed: inside this member the bare name finds the member itself, which
    // takes one argument, and the call with two would not compile.
    return model_.collaborators().runtime->queue()->syncResult([&] { return corvane::executePlannedAutomaticUpdate(model_, request); });
}

void LayoutManagerAutomaticModel::recordAutomaticDecision(const WorkspaceEvent& event, const std::string& outcome,
                                                          const std::optional<std::string>& reason, const std::optional<std::string>& proposedMutation,
                                                          const std::optional<std::string>& modelBefore) {
    // The optionals are positional and easy to swap: a confirmed enrollment that commits passes no
    // reason and its message as `proposedMutation`, while a failed or withheld one passes its text
    // as `reason`.
    recorder_.record(event, outcome, reason, proposedMutation, modelBefore);
}

EffectiveManagementAvailability LayoutManagerAutomaticModel::effectiveManagementAvailability(
    const std::optional<std::string>& ignoringSafetyPauseSource, const std::optional<DesktopManagementLease>& desktopResumeLease) {
    // Enrollment and discovery pass both optionals empty, so no pause source is ignored and no
    // Desktop resume lease applies to them.
    return model_.effectiveManagementAvailability(ignoringSafetyPauseSource, desktopResumeLease);
}

// Native Desktop tracking holds automatic work back only while it waits for
// a Space change it started to settle; it starts none yet.
bool LayoutManagerAutomaticModel::automaticOwnershipRequiresRetry() { return model_.collaborators().desktopTracking.automaticOwnershipRequiresRetry(); }

// Asked both before and after a restricted or discovery capture, because a focus transition can
// begin while the windows are being read.
bool LayoutManagerAutomaticModel::isFocusTransitionCurrent() { return model_.collaborators().focusTransitions.currentTransitionID().has_value(); }

bool LayoutManagerAutomaticModel::automaticOperationLeaseIsCurrent(const AutomaticWorkspaceOperationLease& lease) {
    return model_.collaborators().operations.isCurrent(lease);
}

// Enrollment runs read this before they wait for the transaction lock. If it reads 12 and an
// intent raises it to 13 during the wait, the transaction is still given 12 and can tell that
// something changed; read after the lock, the 13 would hide it.
std::uint64_t LayoutManagerAutomaticModel::knownIntentRevision() {
    return model_.collaborators().commitArbitration.knownIntentRevision();
}

// A display change or wake may have brought an awaited full-screen return's window back.
void LayoutManagerAutomaticModel::wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) {
    model_.modelFocusTransitions().wakeFullScreenReturnIfMatching(nativeIdentity);
}

std::optional<std::string> LayoutManagerAutomaticModel::selectedSpaceDescriptor() { return model_.currentSpaceKey(); }

// Discovery compares this with its expected value on both sides of the capture. With 4 expected
// and 5 found afterwards, the capture is dropped and the attempt ends as superseded.
std::uint64_t LayoutManagerAutomaticModel::automaticSpaceOwnershipGeneration() {
    return model_.collaborators().spaceOwnership->currentGeneration();
}

bool LayoutManagerAutomaticModel::automaticGeometryIsLatched() { return model_.collaborators().geometryGate.isLatched(); }

// Event-driven enrollment of one window.
RestrictedCandidateExecutionResult LayoutManagerAutomaticModel::executeRestrictedWindowCandidate(
    const WorkspaceEvent& event, const WindowCandidateHint& hint, const AutomaticWorkspaceCapture& capture,
    const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision, const ClaimExactWindow& claimExactWindow) {
    // The capture is finished before this hop, so the queue is not held while windows are read.
    // The price is that the model may have moved on since, which is why the lease and the intent
    // revision travel with it.
    return model_.collaborators().runtime->queue()->syncResult([&] {
        return model_.restrictedCandidates().executeRestrictedWindowCandidate(event, hint, capture, operationLease, expectedKnownIntentRevision, claimExactWindow);
    });
}

// Space-transfer discovery.
std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerAutomaticModel::automaticTrackedWindowsForSpaceTransferDiscovery() {
    return model_.collaborators().runtime->queue()->syncResult(
        [&] { return model_.spaceTransferDiscoveryModel().automaticTrackedWindowsForSpaceTransferDiscovery(); });
}

std::vector<SpaceTransferDiscoveryCandidate> LayoutManagerAutomaticModel::automaticSpaceTransferDiscoveryCandidates(
    const AutomaticWorkspaceCapture& capture, std::uint64_t expectedSpaceGeneration, std::uint64_t expectedOperationGeneration) {
    // A second visit to the queue, separate from the one that listed the tracked windows, with the
    // capture in between. Both expected generations are passed along so that the comparison is
    // tied to the state the attempt began with.
    return model_.collaborators().runtime->queue()->syncResult([&] {
        return model_.spaceTransferDiscoveryModel().automaticSpaceTransferDiscoveryCandidates(capture, expectedSpaceGeneration, expectedOperationGeneration);
    });
}

// Confirmed focused enrollment.
FastEnrollmentCandidateResult LayoutManagerAutomaticModel::confirmedEnrollmentCandidate(const AutomaticActivationToken& activation,
                                                                                        std::int32_t targetPID) {
    // Makes no queue hop here, unlike the execute step below. The result holds either a candidate
    // or a rejection, and the coordinator tests for the rejection before it takes the candidate
    // out.
    return model_.confirmedFocusedEnrollment().confirmedEnrollmentCandidate(activation, targetPID);
}

std::string LayoutManagerAutomaticModel::confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate,
                                                                      const AutomaticActivationToken& activation) {
    // The called function is static, so the text depends on the candidate and the activation and
    // not on this model object.
    return ConfirmedFocusedEnrollmentModel::confirmedEnrollmentSignature(candidate, activation);
}

double LayoutManagerAutomaticModel::automaticOwnershipUptime() { return model_.collaborators().automaticOwnershipUptimeProvider(); }

std::optional<AutomaticSpaceOwnershipLease> LayoutManagerAutomaticModel::observeFastCandidate(const AutomaticActivationToken& activation,
                                                                                              const ConfirmedEnrollmentCandidate& candidate,
                                                                                              const std::string& signature, double now,
                                                                                              std::optional<std::uint64_t> operationGeneration) {
    // An empty result means no lease was granted, and the coordinator then records the run as
    // withheld without starting the transaction.
    return model_.collaborators().spaceOwnership->observeFastCandidate(activation, candidate, signature, now, operationGeneration);
}

std::optional<std::string> LayoutManagerAutomaticModel::executeConfirmedFocusedEnrollment(
    const AutomaticActivationToken& activation, std::int32_t targetPID, const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& candidate,
    const AutomaticSpaceOwnershipLease& lease, const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision) {
    // The coordinator catches a `std::exception` from this call, records "failed" and rethrows, so
    // an error raised in the block has to reach the caller. An empty result is not always
    // "withheld": the coordinator first checks whether the latest details for this event show a
    // failed effect.
    return model_.collaborators().runtime->queue()->syncResult([&] {
        return model_.confirmedFocusedEnrollment().executeConfirmedFocusedEnrollment(activation, targetPID, event, candidate, lease, operationLease, expectedKnownIntentRevision);
    });
}

}  // namespace corvane
