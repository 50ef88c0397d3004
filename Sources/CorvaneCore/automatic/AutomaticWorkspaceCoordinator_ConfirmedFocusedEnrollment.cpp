// The coordinator's side of a fast enrollment: under the transaction lock,
// no explicit operation may be running or begin; the model's candidate is
// asked for and observed once more for its lease; then the model's own
// transaction runs on the model queue. Every run ends in one decision:
// "committed" with the message, "failed" with the error, or "withheld".

#include <mutex>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/automatic/FastEnrollmentWithheldTrace.hpp"

namespace corvane {

namespace {
constexpr const char* kFastEnrollmentWithheldReason = "restricted candidate or lease unavailable";
}  // namespace

std::optional<std::string> AutomaticWorkspaceCoordinator::performConfirmedFocusedEnrollment(const AutomaticActivationToken& activation,
                                                                                            std::int32_t targetPID, const WorkspaceEvent& event,
                                                                                            AutomaticWorkspaceModelAdapter& model) {
    const std::uint64_t expectedKnownIntentRevision = model.knownIntentRevision();
    std::lock_guard<Mutex> transaction(*transactionLock_);

    const auto admitted = operations_->stateSnapshot();
    if (admitted.isShuttingDown || !admitted.activeExplicitOperations.empty()) return std::nullopt;
    const AutomaticWorkspaceOperationLease operationLease{admitted.generation};
    if (operations_->stateSnapshot().generation != operationLease.generation) return std::nullopt;

    const auto withhold = [&] {
        model.recordAutomaticDecision(event, "withheld", kFastEnrollmentWithheldReason, std::nullopt, std::nullopt);
        return std::nullopt;
    };
    // Read again through the model: a user operation that began since the
    // admission withholds the run, traced, rather than ending it unseen.
    if (!model.automaticOperationLeaseIsCurrent(operationLease)) {
        traceFastTransactionWithheld(log_, activation, targetPID, "operationLease");
        return withhold();
    }
    const FastEnrollmentCandidateResult built = model.confirmedEnrollmentCandidate(activation, targetPID);
    if (const auto* rejection = std::get_if<FastEnrollmentRejection>(&built)) {
        traceFastTransactionWithheld(log_, activation, targetPID, "candidate:" + std::string(caseName(*rejection)));
        return withhold();
    }
    const auto& candidate = std::get<ConfirmedEnrollmentCandidate>(built);
    const double now = model.automaticOwnershipUptime();
    const std::string signature = model.confirmedEnrollmentSignature(candidate, activation);
    const std::optional<AutomaticSpaceOwnershipLease> lease =
        model.observeFastCandidate(activation, candidate, signature, now, operations_->currentGeneration());
    if (!lease) return withhold();

    std::optional<std::string> message;
    try {
        message = model.executeConfirmedFocusedEnrollment(activation, targetPID, event, candidate, *lease, operationLease, expectedKnownIntentRevision);
    } catch (const std::exception& error) {
        model.recordAutomaticDecision(event, "failed", std::string(error.what()), std::nullopt, std::nullopt);
        throw;
    }
    if (!message) {
        // A commit whose effect did not run is a failure, never "withheld".
        const auto latest = details_.snapshot();
        if (latest && latest->eventID == event.id) {
            if (auto failed = failedEffectText(*latest)) {
                model.recordAutomaticDecision(event, "failed", *failed, std::nullopt, std::nullopt);
                return std::nullopt;
            }
        }
        return withhold();
    }
    model.recordAutomaticDecision(event, "committed", std::nullopt, *message, std::nullopt);
    return message;
}

}  // namespace corvane
