#include "CorvaneCore/layout/ModelCommitArbitration.hpp"

namespace corvane {
namespace {

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

void ModelCommitArbitration::traceRefusal(const ModelCommitArbitrationChecks& checks) const {
    log_->trace("automatic.commit-arbitration.rejected", {},
                {{"affectedProfileCount", std::to_string(checks.affectedProfileCount)},
                 {"modelAuthorityIsCurrent", text(checks.modelAuthorityIsCurrent)},
                 {"knownIntentIsCurrent", text(checks.knownIntentIsCurrent)},
                 {"explicitIntentIsCurrent", text(checks.explicitIntentIsCurrent)},
                 {"retirementIsAvailable", text(checks.retirementIsAvailable)},
                 {"hasNoActiveOwners", text(checks.hasNoActiveOwners)}},
                log_->desktop());
}

void ModelCommitArbitration::traceRejection(const ModelCommitPublicationChecks& checks) const {
    log_->trace("automatic.commit-publication.rejected", {},
                {{"acceptedFocusIsClear", text(checks.acceptedFocusIsClear)},
                 {"baselinePresent", text(checks.baselinePresent)},
                 {"baselineIsValid", text(checks.baselineIsValid)},
                 {"postCommitRevision", checks.postCommitRevision.diagnosticValue()},
                 {"revisionIsValid", text(checks.revisionIsValid)},
                 {"sourceRevision", checks.sourceRevision.diagnosticValue()}},
                log_->desktop());
}

std::uint64_t ModelCommitArbitration::knownIntentRevision() const { return coordinator_->knownIntentRevision(); }

bool ModelCommitArbitration::explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                                     const WindowClosureExplicitIntentAuthority& closureAuthority) const {
    return coordinator_->explicitIntentIsCurrent(workspaceAuthority, closureAuthority);
}

// Explicit effect leases and coordinated rollbacks of published commits.

std::optional<WindowClosureExplicitEffectLease> ModelCommitArbitration::issueExplicitEffectLease(
    const WindowClosureExplicitIntentAuthority& authority, const std::set<std::string>& affectedProfileIDs) {
    return coordinator_->issueExplicitEffectLease(authority, affectedProfileIDs, *uuids_);
}

void ModelCommitArbitration::discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) {
    coordinator_->discardExplicitCompensation(lease);
}

bool ModelCommitArbitration::performClosureEffectIfAuthorized(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                              const std::set<std::string>& affectedProfileIDs,
                                                              const std::function<void()>& operation) {
    if (!coordinator_->closureEffectAuthorityIsCurrent(authority, operationGeneration, affectedProfileIDs)) return false;
    operation();
    return coordinator_->closureEffectAuthorityIsCurrent(authority, operationGeneration, affectedProfileIDs);
}

bool ModelCommitArbitration::isCurrent(const WindowClosureExplicitEffectLease& lease) { return coordinator_->explicitEffectLeaseIsStillCurrent(lease); }

bool ModelCommitArbitration::rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                                     const WorkspaceAutomaticCommitOperation<std::monostate>& rollback) {
    return coordinator_->rollbackCoordinatedMutationIfAuthorized(lease, operationGeneration, rollback);
}

bool ModelCommitArbitration::isCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration) const {
    return coordinator_->automaticEffectLeaseIsStillCurrent(lease, operationGeneration);
}

}  // namespace corvane
