#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

#include <algorithm>

namespace corvane {
namespace {

const char* text(bool value) { return value ? "true" : "false"; }

// The commit may leave the revision as it was (nothing changed) or publish
// exactly one step of the same incarnation; anything else means another
// writer got in between or the profile was replaced.
bool revisionFollows(const WorkspaceProfileRevision& post, const WorkspaceProfileRevision& source) {
    return post.incarnation == source.incarnation && (post.sequence == source.sequence || post.sequence == source.sequence + 1);
}

}  // namespace

ModelCommitArbitration::ArbitrationChecks ModelCommitArbitration::evaluate(const ModelCommitRequest& request,
                                                                           const std::function<bool()>& lockedValidation, double now,
                                                                           const State& state) const {
    ArbitrationChecks checks;
    checks.hasNoActiveOwners = std::none_of(request.affectedProfileIDs.begin(), request.affectedProfileIDs.end(), [&](const std::string& profileID) {
        return coordinator_->activeFocusOwnerExists(profileID, now, state);
    });
    checks.retirementIsAvailable = std::none_of(
        request.retirementNativeIdentities.begin(), request.retirementNativeIdentities.end(),
        [&](const NativeWindowIdentity& identity) { return coordinator_->closureOwnershipBlocksRetirement(identity, now, state); });
    checks.modelAuthorityIsCurrent = lockedValidation();
    checks.knownIntentIsCurrent = state.knownIntentRevision == request.expectedKnownIntentRevision;
    checks.explicitIntentIsCurrent = !request.explicitIntentAuthority ||
                                     (state.explicitIntentAuthority == request.explicitIntentAuthority &&
                                      request.explicitIntentAuthority->knownIntentRevision == state.knownIntentRevision);
    checks.isShuttingDown = state.isShuttingDown;
    checks.affectedProfileCount = request.affectedProfileIDs.size();
    return checks;
}

ModelCommitArbitration::PublicationChecks ModelCommitArbitration::checkPublication(
    const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
    const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, bool acceptedFocusIsClear, const State& state) const {
    PublicationChecks checks;
    checks.acceptedFocusIsClear = acceptedFocusIsClear;
    checks.baselinePresent = baseline.has_value();
    checks.postCommitRevision = postCommitRevision;
    checks.sourceRevision = request.sourceProfileRevision;
    checks.revisionIsValid = revisionFollows(postCommitRevision, request.sourceProfileRevision);
    if (acceptedFocusIsClear) {
        checks.baselineIsValid = !baseline.has_value();
    } else {
        checks.baselineIsValid = baseline.has_value() && baseline->profileID == request.profileID && baseline->profileRevision == postCommitRevision &&
                                 !(baseline->focusedNativeIdentity &&
                                   coordinator_->nativeIdentityIsWithheldFallback(*baseline->focusedNativeIdentity, request.profileID,
                                                                                 postCommitRevision, state));
    }
    return checks;
}

WindowClosureAutomaticEffectLease ModelCommitArbitration::publish(const ModelCommitRequest& request,
                                                                  const WorkspaceProfileRevision& postCommitRevision,
                                                                  const std::optional<WindowClosureFocusBaselineSnapshot>& baseline,
                                                                  State& state) const {
    const auto previous = state.focusBaseline;
    if (!baseline) {
        if (state.focusBaseline && state.focusBaseline->profileID == request.profileID) state.focusBaseline.reset();
        state.acceptedFocusClearBaselinesByProfileID[request.profileID] = {request.profileID, postCommitRevision};
    } else {
        state.focusBaseline = baseline;
        state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
    }
    if (!WindowClosureFocusCoordinator::acceptedFocusStateMatches(previous, state.focusBaseline)) ++state.focusEpoch;
    return {uuids_->makeUuid(), request.affectedProfileIDs, state.focusOwnershipGeneration, request.operationGeneration,
            request.expectedKnownIntentRevision};
}

void ModelCommitArbitration::traceRefusal(const ArbitrationChecks& checks) const {
    log_->trace("automatic.commit-arbitration.rejected", {},
                {{"affectedProfileCount", std::to_string(checks.affectedProfileCount)},
                 {"modelAuthorityIsCurrent", text(checks.modelAuthorityIsCurrent)},
                 {"knownIntentIsCurrent", text(checks.knownIntentIsCurrent)},
                 {"explicitIntentIsCurrent", text(checks.explicitIntentIsCurrent)},
                 {"retirementIsAvailable", text(checks.retirementIsAvailable)},
                 {"hasNoActiveOwners", text(checks.hasNoActiveOwners)}},
                log_->desktop());
}

void ModelCommitArbitration::traceRejection(const PublicationChecks& checks) const {
    log_->trace("automatic.commit-publication.rejected", {},
                {{"acceptedFocusIsClear", text(checks.acceptedFocusIsClear)},
                 {"baselinePresent", text(checks.baselinePresent)},
                 {"baselineIsValid", text(checks.baselineIsValid)},
                 {"postCommitRevision", checks.postCommitRevision.diagnosticValue()},
                 {"revisionIsValid", text(checks.revisionIsValid)},
                 {"sourceRevision", checks.sourceRevision.diagnosticValue()}},
                log_->desktop());
}

std::optional<WindowClosureExplicitCompensationLease> ModelCommitArbitration::authorizeEffect(
    const WindowClosureExplicitEffectLease& lease, const std::optional<WindowClosureExplicitCompensationLease>& previous) {
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](State& state) -> std::optional<WindowClosureExplicitCompensationLease> {
        if (!coordinator_->explicitEffectLeaseIsCurrent(lease, now, state)) return std::nullopt;
        // Authorising the same effect again retires the right to undo the
        // earlier authorisation.
        if (previous && previous->forwardLeaseID == lease.id) state.availableExplicitCompensationLeaseIDs.erase(previous->id);
        WindowClosureExplicitCompensationLease compensation{uuids_->makeUuid(), lease.id, lease.explicitIntentAuthority, lease.profileIDs};
        state.availableExplicitCompensationLeaseIDs.insert(compensation.id);
        return compensation;
    });
}

bool ModelCommitArbitration::effectLeaseIsStillCurrent(const WindowClosureExplicitEffectLease& lease) {
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](const State& state) { return coordinator_->explicitEffectLeaseIsCurrent(lease, now, state); });
}

bool ModelCommitArbitration::consumeCompensation(const WindowClosureExplicitCompensationLease& lease) {
    return coordinator_->state().withLock([&](State& state) {
        return !state.isShuttingDown && state.explicitIntentAuthority == lease.explicitIntentAuthority &&
               lease.explicitIntentAuthority.knownIntentRevision == state.knownIntentRevision &&
               state.availableExplicitCompensationLeaseIDs.erase(lease.id) == 1;
    });
}

std::uint64_t ModelCommitArbitration::knownIntentRevision() const {
    return coordinator_->state().withLock([](const State& state) { return state.knownIntentRevision; });
}

bool ModelCommitArbitration::explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                                     const WindowClosureExplicitIntentAuthority& closureAuthority) const {
    return coordinator_->state().withLock([&](const State& state) {
        return !state.isShuttingDown && state.explicitIntentAuthority == closureAuthority &&
               closureAuthority.workspaceAuthority == workspaceAuthority && closureAuthority.knownIntentRevision == state.knownIntentRevision;
    });
}

// Explicit effect leases and coordinated rollbacks of published commits.

std::optional<WindowClosureExplicitEffectLease> ModelCommitArbitration::issueExplicitEffectLease(
    const WindowClosureExplicitIntentAuthority& authority, const std::set<std::string>& affectedProfileIDs) {
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](const State& state) -> std::optional<WindowClosureExplicitEffectLease> {
        if (state.isShuttingDown || affectedProfileIDs.empty()) return std::nullopt;
        if (state.explicitIntentAuthority != authority || authority.knownIntentRevision != state.knownIntentRevision) return std::nullopt;
        for (const auto& profileID : affectedProfileIDs) {
            if (coordinator_->activeFocusOwnerExists(profileID, now, state)) return std::nullopt;
        }
        return WindowClosureExplicitEffectLease{uuids_->makeUuid(), authority, affectedProfileIDs, state.focusOwnershipGeneration};
    });
}

void ModelCommitArbitration::discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) {
    coordinator_->state().withLock([&](State& state) { state.availableExplicitCompensationLeaseIDs.erase(lease.id); });
}

bool ModelCommitArbitration::closureEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                    const std::set<std::string>& affectedProfileIDs) const {
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](const State& state) {
        return !state.isShuttingDown && coordinator_->closureFocusEffectIsCurrent(authority, operationGeneration, affectedProfileIDs, now, state);
    });
}

bool ModelCommitArbitration::performClosureEffectIfAuthorized(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                              const std::set<std::string>& affectedProfileIDs,
                                                              const std::function<void()>& operation) {
    if (!closureEffectIsCurrent(authority, operationGeneration, affectedProfileIDs)) return false;
    operation();
    return closureEffectIsCurrent(authority, operationGeneration, affectedProfileIDs);
}

bool ModelCommitArbitration::isCurrent(const WindowClosureExplicitEffectLease& lease) { return effectLeaseIsStillCurrent(lease); }

bool ModelCommitArbitration::rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                                     const WorkspaceAutomaticCommitOperation<std::monostate>& rollback) {
    if (!rollback.preflightValidation() || lease.profileIDs.empty()) return false;
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](State& state) {
        if (!automaticEffectLeaseIsCurrent(lease, operationGeneration, now, state)) return false;
        if (!rollback.lockedValidation()) return false;
        std::optional<WorkspaceAutomaticCommitResult<std::monostate>> result;
        try {
            result.emplace(rollback.operation());
        } catch (...) {
            rollback.rollbackOperation();
            rethrowIfRuntimeInterruption(std::current_exception());
            return false;
        }
        if (!rollbackResultIsAcceptable(lease, *result, state)) {
            rollback.rollbackOperation();
            return false;
        }
        publishRollback(lease, result->profileRevision, result->postCommitBaseline, state);
        return true;
    });
}

bool ModelCommitArbitration::rollbackResultIsAcceptable(const WindowClosureAutomaticEffectLease& lease,
                                                        const WorkspaceAutomaticCommitResult<std::monostate>& result, const State& state) const {
    const auto& baseline = result.postCommitBaseline;
    if (result.acceptedFocusIsClear) return !baseline;
    if (!baseline || !lease.profileIDs.contains(baseline->profileID) || baseline->profileRevision != result.profileRevision) return false;
    return !(baseline->focusedNativeIdentity &&
             coordinator_->nativeIdentityIsWithheldFallback(*baseline->focusedNativeIdentity, baseline->profileID, baseline->profileRevision, state));
}

void ModelCommitArbitration::publishRollback(const WindowClosureAutomaticEffectLease& lease, const WorkspaceProfileRevision& revision,
                                             const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, State& state) const {
    const auto previous = state.focusBaseline;
    if (lease.profileIDs.size() == 1) {
        const std::string& profileID = *lease.profileIDs.begin();
        if (!baseline) {
            if (state.focusBaseline && state.focusBaseline->profileID == profileID) state.focusBaseline.reset();
            state.acceptedFocusClearBaselinesByProfileID[profileID] = {profileID, revision};
        } else {
            state.focusBaseline = baseline;
            state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
        }
    } else if (baseline) {
        state.focusBaseline = baseline;
        state.acceptedFocusClearBaselinesByProfileID.erase(baseline->profileID);
    } else {
        // An undo across several Desktops without a focused window cannot
        // tell which Desktop's focus it cleared: none stays accepted.
        state.focusBaseline.reset();
        state.acceptedFocusClearBaselinesByProfileID.clear();
    }
    if (!WindowClosureFocusCoordinator::acceptedFocusStateMatches(previous, state.focusBaseline)) ++state.focusEpoch;
}

bool ModelCommitArbitration::reservedRetirementIsCurrent(const WindowClosurePreflightReservation& reservation, double now, const State& state) const {
    if (state.isShuttingDown || !(now < reservation.deadlineUptime) || reservation.knownIntentRevision != state.knownIntentRevision) return false;
    const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
    if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id || !entry->second.visibleTarget) return false;
    // The focused window's closure belongs to closure focus work, not to a
    // background retirement.
    return !state.focusBaseline || state.focusBaseline->focusedNativeIdentity != reservation.nativeIdentity;
}

bool ModelCommitArbitration::reservedRetirementKeepsFocus(const std::optional<WindowClosureFocusBaselineSnapshot>& before,
                                                          const std::string& profileID, const WorkspaceProfileRevision& sourceProfileRevision,
                                                          const WorkspaceProfileRevision& postCommitRevision,
                                                          const std::optional<WindowClosureFocusBaselineSnapshot>& after) {
    if (!revisionFollows(postCommitRevision, sourceProfileRevision)) return false;
    if (!before || before->profileID != profileID) return !after;
    return after && after->profileID == profileID && after->profileRevision == postCommitRevision &&
           after->focusedNativeIdentity == before->focusedNativeIdentity && after->focusedTrackingID == before->focusedTrackingID;
}

void ModelCommitArbitration::publishReservedRetirement(const std::string& profileID, const WindowClosurePreflightReservation& reservation,
                                                       std::optional<WindowClosureFocusBaselineSnapshot> after, State& state) {
    const bool heldFocus = state.focusBaseline && state.focusBaseline->profileID == profileID;
    const bool hadClear = state.acceptedFocusClearBaselinesByProfileID.erase(profileID) > 0;
    if (heldFocus) {
        const bool changed = !WindowClosureFocusCoordinator::acceptedFocusStateMatches(state.focusBaseline, after);
        state.focusBaseline = std::move(after);
        if (changed) ++state.focusEpoch;
    } else if (hadClear) {
        ++state.focusEpoch;
    }
    // The retirement took the window over: no release runs.
    state.reservationsByIdentity.erase(reservation.nativeIdentity);
}

bool ModelCommitArbitration::automaticEffectLeaseIsCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                           double now, const State& state) const {
    if (state.isShuttingDown || lease.operationGeneration != operationGeneration || lease.knownIntentRevision != state.knownIntentRevision ||
        lease.ownershipGeneration != state.focusOwnershipGeneration) {
        return false;
    }
    for (const auto& profileID : lease.profileIDs) {
        if (coordinator_->activeFocusOwnerExists(profileID, now, state)) return false;
    }
    return true;
}

bool ModelCommitArbitration::isCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration) const {
    if (lease.profileIDs.empty()) return false;
    const double now = coordinator_->clock().uptime();
    return coordinator_->state().withLock([&](const State& state) { return automaticEffectLeaseIsCurrent(lease, operationGeneration, now, state); });
}

}  // namespace corvane
