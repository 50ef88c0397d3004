/*
 * Gives automatic window management one interface to a LayoutManager, forwarding each request to
 * the manager or to the collaborator that owns the state. Calls that list tracked windows, compute
 * the model signature, find space-transfer candidates or carry out an update or enrollment go
 * through the runtime queue with syncResult, which hands the result back to the waiting caller.
 * Generation, lease, gate and focus checks skip that queue and ask their owner directly. Confirmed
 * enrollment runs in stages: find a candidate, derive its signature, observe it to obtain an
 * ownership lease, then execute with that lease.
 */
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/layout/LayoutManagerAutomaticModel.hpp"

#include "CorvaneCore/automatic/AutomaticModelSignature.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/desktops/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"

namespace corvane {

// The collaborators are dereferenced here, so the manager must have its runtime, profile store,
// management store, automatic controller and space ownership in place before this object is built.
// The two recorder callbacks capture this and are evaluated when the recorder calls them, not now.
// The object must therefore stay at the same address for as long as the recorder may use them.
LayoutManagerAutomaticModel::LayoutManagerAutomaticModel(LayoutManager& manager)
    : manager_(manager),
      queries_(manager.collaborators_.runtime->components().profileStore->spaceProvider(), *manager.collaborators_.managementStore,
               *manager.collaborators_.runtime->components().profileStore),
      recorder_({.coordinator = *manager.collaborators_.operationControllers.automatic,
                 .geometryGate = manager.collaborators_.geometryGate,
                 .ownership = *manager.collaborators_.spaceOwnership,
                 .clock = manager.collaborators_.dispatch.clock(),
                 .selectedSpaceDescriptor = [this] { return selectedSpaceDescriptor(); },
                 .modelSignature = [this] { return automaticModelSignature(); }}) {}

// The list is built on the queue, but its elements are shared pointers. The caller ends up holding
// the same ManagedWindow objects as other owners, not a frozen copy of their state.
std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerAutomaticModel::automaticTrackedWindows() {
    return manager_.collaborators_.runtime->queue()->syncResult([&] { return queries_.automaticTrackedWindows(); });
}

std::string LayoutManagerAutomaticModel::automaticModelSignature() {
    // The corvane:: qualifier is required: inside this class the plain name finds the member
    // function, which takes no arguments and hides the free function.
    return manager_.collaborators_.runtime->queue()->syncResult([&] { return corvane::automaticModelSignature(manager_.activeProfile().get()); });
}

std::optional<std::string> LayoutManagerAutomaticModel::executePlannedAutomaticUpdate(const PlannedAutomaticUpdateRequest& request) {
    // The request is captured by reference, which works because syncResult has to finish the
    // lambda before it can return the result. Switching to an asynchronous dispatch would need a
    // copy of the request.
    return manager_.collaborators_.runtime->queue()->syncResult([&] { return corvane::executePlannedAutomaticUpdate(manager_, request); });
}

// modelBefore has to come from the caller. The recorder's own signature callback reads the model
// as it is when called, so after a mutation it can no longer produce the earlier value.
void LayoutManagerAutomaticModel::recordAutomaticDecision(const WorkspaceEvent& event, const std::string& outcome,
                                                          const std::optional<std::string>& reason, const std::optional<std::string>& proposedMutation,
                                                          const std::optional<std::string>& modelBefore) {
    recorder_.record(event, outcome, reason, proposedMutation, modelBefore);
}

EffectiveManagementAvailability LayoutManagerAutomaticModel::effectiveManagementAvailability(
    const std::optional<std::string>& ignoringSafetyPauseSource, const std::optional<DesktopManagementLease>& desktopResumeLease) {
    return manager_.effectiveManagementAvailability(ignoringSafetyPauseSource, desktopResumeLease);
}

// Native Desktop tracking holds automatic work back only while it waits for
// a Space change it started to settle; it starts none yet.
bool LayoutManagerAutomaticModel::automaticOwnershipRequiresRetry() { return manager_.collaborators_.desktopTracking.automaticOwnershipRequiresRetry(); }

// True while any focus transition has an ID; it does not compare against a particular transition.
bool LayoutManagerAutomaticModel::isFocusTransitionCurrent() { return manager_.collaborators_.focusTransitions.currentTransitionID().has_value(); }

bool LayoutManagerAutomaticModel::automaticOperationLeaseIsCurrent(const AutomaticWorkspaceOperationLease& lease) {
    return manager_.collaborators_.operations.isCurrent(lease);
}

// Copies the number out while the lock is held, so the result is a snapshot. If it reads 7 and
// another thread then moves the state to 8, the caller still holds 7.
std::uint64_t LayoutManagerAutomaticModel::knownIntentRevision() {
    return manager_.collaborators_.closureFocus->state().withLock(
        [](const WindowClosureFocusCoordinator::State& state) { return state.knownIntentRevision; });
}

// A display change or wake may have brought an awaited full-screen return's window back.
void LayoutManagerAutomaticModel::wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) {
    manager_.modelFocusTransitions().wakeFullScreenReturnIfMatching(nativeIdentity);
}

std::optional<std::string> LayoutManagerAutomaticModel::selectedSpaceDescriptor() { return manager_.currentSpaceKey(); }

std::uint64_t LayoutManagerAutomaticModel::automaticSpaceOwnershipGeneration() {
    return manager_.collaborators_.spaceOwnership->currentGeneration();
}

bool LayoutManagerAutomaticModel::automaticGeometryIsLatched() { return manager_.collaborators_.geometryGate.isLatched(); }

// Event-driven enrollment of one window.
RestrictedCandidateExecutionResult LayoutManagerAutomaticModel::executeRestrictedWindowCandidate(
    const WorkspaceEvent& event, const WindowCandidateHint& hint, const AutomaticWorkspaceCapture& capture,
    const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision, const ClaimExactWindow& claimExactWindow) {
    // The hint, capture, lease and claim callback are all captured by reference and must stay
    // valid until the queued call returns.
    return manager_.collaborators_.runtime->queue()->syncResult([&] {
        return manager_.restrictedCandidates().executeRestrictedWindowCandidate(event, hint, capture, operationLease, expectedKnownIntentRevision, claimExactWindow);
    });
}

// Space-transfer discovery.
std::vector<std::shared_ptr<ManagedWindow>> LayoutManagerAutomaticModel::automaticTrackedWindowsForSpaceTransferDiscovery() {
    return manager_.collaborators_.runtime->queue()->syncResult(
        [&] { return manager_.spaceTransferDiscovery().automaticTrackedWindowsForSpaceTransferDiscovery(); });
}

// The two expected generations are passed on without being checked here. Both are std::uint64_t,
// so swapping them, say 9 and 4 for 4 and 9, would compile silently; the space generation comes
// first.
std::vector<SpaceTransferDiscoveryCandidate> LayoutManagerAutomaticModel::automaticSpaceTransferDiscoveryCandidates(
    const AutomaticWorkspaceCapture& capture, std::uint64_t expectedSpaceGeneration, std::uint64_t expectedOperationGeneration) {
    return manager_.collaborators_.runtime->queue()->syncResult([&] {
        return manager_.spaceTransferDiscovery().automaticSpaceTransferDiscoveryCandidates(capture, expectedSpaceGeneration, expectedOperationGeneration);
    });
}

// Confirmed focused enrollment.
FastEnrollmentCandidateResult LayoutManagerAutomaticModel::confirmedEnrollmentCandidate(const AutomaticActivationToken& activation,
                                                                                        std::int32_t targetPID) {
    // Unlike the execution step, this lookup runs on the calling thread without entering the
    // runtime queue.
    return manager_.fastEnrollment().confirmedEnrollmentCandidate(activation, targetPID);
}

std::string LayoutManagerAutomaticModel::confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate,
                                                                      const AutomaticActivationToken& activation) {
    // Called on the class, so the signature is derived without any LayoutManager instance. The
    // result is the string observeFastCandidate expects.
    return LayoutManagerFastEnrollment::confirmedEnrollmentSignature(candidate, activation);
}

double LayoutManagerAutomaticModel::automaticOwnershipUptime() { return manager_.collaborators_.automaticOwnershipUptimeProvider(); }

// An empty result means no lease was granted, and enrollment cannot go ahead because
// executeConfirmedFocusedEnrollment takes the lease by reference. The time is a parameter, so a
// caller can use one reading for several steps.
std::optional<AutomaticSpaceOwnershipLease> LayoutManagerAutomaticModel::observeFastCandidate(const AutomaticActivationToken& activation,
                                                                                              const ConfirmedEnrollmentCandidate& candidate,
                                                                                              const std::string& signature, double now,
                                                                                              std::optional<std::uint64_t> operationGeneration) {
    return manager_.collaborators_.spaceOwnership->observeFastCandidate(activation, candidate, signature, now, operationGeneration);
}

// Needs two separate leases: one for ownership of the space, one for the running operation. Both
// are forwarded with the expected revision, and this method validates none of them itself.
std::optional<std::string> LayoutManagerAutomaticModel::executeConfirmedFocusedEnrollment(
    const AutomaticActivationToken& activation, std::int32_t targetPID, const WorkspaceEvent& event, const ConfirmedEnrollmentCandidate& candidate,
    const AutomaticSpaceOwnershipLease& lease, const AutomaticWorkspaceOperationLease& operationLease, std::uint64_t expectedKnownIntentRevision) {
    return manager_.collaborators_.runtime->queue()->syncResult([&] {
        return manager_.fastEnrollment().executeConfirmedFocusedEnrollment(activation, targetPID, event, candidate, lease, operationLease, expectedKnownIntentRevision);
    });
}

}  // namespace corvane
