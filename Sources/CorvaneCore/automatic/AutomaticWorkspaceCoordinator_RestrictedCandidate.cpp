// The coordinator's side of an event-driven enrollment attempt: admission
// under the transaction lock, the attempt's capture (scoped to the
// candidate's process when that capture is on), the re-check after the
// capture, and then the model's own transaction, run synchronously. The
// model records its own transaction; the coordinator records no decision.

#include <mutex>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"

namespace corvane {

namespace {

using RestrictedAdmission = std::optional<RestrictedCandidateExecutionResult>;

RestrictedCandidateExecutionResult restrictedRejection(RestrictedCandidateRejection rejection) {
    return {RestrictedCandidateExecutionResult::Rejected{rejection}};
}

// Shutdown, then the pauses; a Desktop's own management is the model's to judge.
RestrictedAdmission restrictedManagementRefusal(AutomaticWorkspaceModelAdapter& model) {
    using A = EffectiveManagementAvailability;
    const auto availability = model.effectiveManagementAvailability(std::nullopt, std::nullopt);
    if (availability.as<A::ShuttingDown>()) return restrictedRejection(RestrictedCandidateRejection::shutdown);
    if (availability.as<A::SafetyPaused>() || availability.as<A::GloballyPaused>()) {
        return restrictedRejection(RestrictedCandidateRejection::managementPaused);
    }
    return std::nullopt;
}

}  // namespace

RestrictedCandidateExecutionResult AutomaticWorkspaceCoordinator::performRestrictedWindowCandidate(const WorkspaceEvent& event,
                                                                                                  const WindowCandidateHint& hint,
                                                                                                  AutomaticWorkspaceModelAdapter& model,
                                                                                                  const ClaimExactWindow& claimExactWindow) {
    const std::uint64_t expectedKnownIntentRevision = model.knownIntentRevision();
    std::lock_guard<Mutex> transaction(*transactionLock_);

    const auto state = operations_->stateSnapshot();
    if (state.isShuttingDown || !state.activeExplicitOperations.empty()) return restrictedRejection(RestrictedCandidateRejection::explicitOperation);
    const AutomaticWorkspaceOperationLease lease{state.generation};
    if (!operations_->isCurrent(lease)) return {RestrictedCandidateExecutionResult::Superseded{}};
    if (model.isFocusTransitionCurrent()) return restrictedRejection(RestrictedCandidateRejection::focusTransition);

    const AutomaticCandidateCaptureRequest request(hint);
    // A scoped capture reads only the tracked windows of the candidate's process.
    const bool scoped = candidateScopedCaptureEnabled_ && request.isValid();
    const auto trackedWindows = scoped ? model.automaticTrackedWindowsOfProcess(request.pid) : model.automaticTrackedWindows();
    std::optional<AutomaticWorkspaceCapture> capture;
    if (!candidateScopedCaptureEnabled_) {
        capture = observationFactory_->captureBroad(event, trackedWindows);
    } else if (request.isValid()) {
        capture = observationFactory_->captureCandidate(event, request, trackedWindows);
    } else {
        return restrictedRejection(RestrictedCandidateRejection::captureScopeMismatch);
    }
    recordCaptureDiagnostics(capture->diagnostics);

    if (!operations_->isCurrent(lease)) return {RestrictedCandidateExecutionResult::Superseded{}};
    if (auto refusal = restrictedManagementRefusal(model)) return *refusal;
    if (!operations_->stateSnapshot().activeExplicitOperations.empty()) return restrictedRejection(RestrictedCandidateRejection::explicitOperation);
    if (model.isFocusTransitionCurrent()) return restrictedRejection(RestrictedCandidateRejection::focusTransition);

    return model.executeRestrictedWindowCandidate(event, hint, *capture, lease, expectedKnownIntentRevision, claimExactWindow);
}

}  // namespace corvane
