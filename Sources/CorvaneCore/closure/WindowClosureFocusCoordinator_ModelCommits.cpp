// Model commits, reserved retirements, undos and explicit effects, each
// checked and published under the state lock for the model commit
// arbitration.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

#include <algorithm>
#include <utility>

namespace corvane {

// Couples changes to the workspace model with the coordinator's focus state, so that a change and
// the focus it leaves behind are accepted together or not at all. A mutation first passes a
// preflight check outside the lock, then arbitration, execution and a check of its result under
// one hold of the state lock; a rejected result is rolled back before focus state is touched.
// Success yields a lease naming the intent revision and ownership generation it was granted under,
// and later effects and undos present that lease to be checked again. Explicit effects follow a
// parallel path, where each authorisation also issues a compensation that can be consumed once.
std::optional<WindowClosureAutomaticEffectLease> WindowClosureFocusCoordinator::commitModelMutationIfAuthorized(
    const ModelCommitRequest& request, const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs,
    std::optional<ModelCommitArbitrationChecks>& refusal, std::optional<ModelCommitPublicationChecks>& rejection) {
    if (!commit.preflightValidation()) return std::nullopt;
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) -> std::optional<WindowClosureAutomaticEffectLease> {
        // Validation is handed over as a callback so that it runs inside arbitration, with the
        // lock held, rather than relying on the earlier preflight answer, which may have gone
        // stale while waiting for the lock.
        const ModelCommitArbitrationChecks checks = evaluateModelCommit(request, [&] { return commit.lockedValidation(); }, now, state);
        if (!checks.authorizes()) {
            refusal = checks;
            return std::nullopt;
        }
        // The lock stays held across the mutation. Intent, reservations and ownership guarded by
        // it therefore cannot be changed by another thread between the arbitration above and the
        // publication below.
        WorkspaceAutomaticCommitResult<std::monostate> result = commit.operationOrRollback();
        const ModelCommitPublicationChecks publication =
            checkModelCommitPublication(request, result.profileRevision, result.postCommitBaseline, result.acceptedFocusIsClear, state);
        // Coordinator state has not been written yet at this point, so rolling back the model is
        // all a rejection needs. The caller learns which check failed through rejection, whereas
        // refusal reports a commit whose operation never ran.
        if (!publication.accepts()) {
            rejection = publication;
            commit.rollbackOperation();
            return std::nullopt;
        }
        return publishModelCommit(request, result.profileRevision, std::move(result.postCommitBaseline), leaseIDs, state);
    });
}

// Commits the background retirement of a window that is held by a reservation. It does not use
// evaluateModelCommit: the reservation itself is the authority, and the result must leave the
// profile's focus as it was. Every refusal returns an empty optional without a reason.
std::optional<WindowClosureAutomaticEffectLease> WindowClosureFocusCoordinator::commitReservedRetirementIfCurrent(
    const WindowClosurePreflightReservation& reservation, const std::string& profileID, const WorkspaceProfileRevision& sourceProfileRevision,
    const WorkspaceAutomaticCommitOperation<std::monostate>& commit, UuidGenerator& leaseIDs) {
    if (!commit.preflightValidation()) return std::nullopt;
    const double now = clock_->uptime();
    // Drawn before the lock is taken, so an identifier is used up even when the retirement is then
    // refused.
    const Uuid leaseID = leaseIDs.makeUuid();
    return state_.withLock([&](State& state) -> std::optional<WindowClosureAutomaticEffectLease> {
        // The reservation is tested first, and the short circuit keeps lockedValidation from
        // running for a stale one.
        if (!reservedRetirementIsCurrent(reservation, now, state) || !commit.lockedValidation()) return std::nullopt;
        // A copy, not a reference: the comparison after the operation needs the focus as it stood
        // before the mutation.
        const auto before = state.focusBaseline;
        WorkspaceAutomaticCommitResult<std::monostate> result = commit.operationOrRollback();
        if (!reservedRetirementKeepsFocus(before, profileID, sourceProfileRevision, result.profileRevision, result.postCommitBaseline)) {
            commit.rollbackOperation();
            return std::nullopt;
        }
        publishReservedRetirement(profileID, reservation, std::move(result.postCommitBaseline), state);
        // A reservation without an operation generation yields a lease with generation 0.
        // automaticEffectLeaseIsCurrent compares generations for equality, so such a lease passes
        // only for a caller that also presents 0.
        return WindowClosureAutomaticEffectLease{leaseID, {profileID}, state.focusOwnershipGeneration, reservation.operationGeneration.value_or(0),
                                                 reservation.knownIntentRevision};
    });
}

// Fills in every check without stopping at the first failure, so a refusal describes the whole
// situation. It only reads coordinator state and must run under the state lock. With no affected
// profiles or no retirement identities, the matching none_of check holds trivially.
ModelCommitArbitrationChecks WindowClosureFocusCoordinator::evaluateModelCommit(const ModelCommitRequest& request,
                                                                               const std::function<bool()>& lockedValidation, double now,
                                                                               const State& state) const {
    ModelCommitArbitrationChecks checks;
    checks.hasNoActiveOwners = std::none_of(request.affectedProfileIDs.begin(), request.affectedProfileIDs.end(), [&](const std::string& profileID) {
        return activeFocusOwnerExists(profileID, now, state);
    });
    checks.retirementIsAvailable = std::none_of(
        request.retirementNativeIdentities.begin(), request.retirementNativeIdentities.end(),
        [&](const NativeWindowIdentity& identity) { return closureOwnershipBlocksRetirement(identity, now, state); });
    checks.modelAuthorityIsCurrent = lockedValidation();
    checks.knownIntentIsCurrent = state.knownIntentRevision == request.expectedKnownIntentRevision;
    // A request without explicit authority passes. With one, the state must hold the same
    // authority and its intent revision must still be the latest: an authority issued at revision
    // 6 fails once the state is at 7, even if it is still the one stored.
    checks.explicitIntentIsCurrent = !request.explicitIntentAuthority ||
                                     (state.explicitIntentAuthority == request.explicitIntentAuthority &&
                                      request.explicitIntentAuthority->knownIntentRevision == state.knownIntentRevision);
    checks.isShuttingDown = state.isShuttingDown;
    checks.affectedProfileCount = request.affectedProfileIDs.size();
    return checks;
}

// Judges what the mutation reported before any of it is recorded. Revisions are copied into the
// checks beside the verdicts, so a rejection carries the values that were compared.
ModelCommitPublicationChecks WindowClosureFocusCoordinator::checkModelCommitPublication(
    const ModelCommitRequest& request, const WorkspaceProfileRevision& postCommitRevision,
    const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, bool acceptedFocusIsClear, const State& state) const {
    ModelCommitPublicationChecks checks;
    checks.acceptedFocusIsClear = acceptedFocusIsClear;
    checks.baselinePresent = baseline.has_value();
    checks.postCommitRevision = postCommitRevision;
    checks.sourceRevision = request.sourceProfileRevision;
    checks.revisionIsValid = revisionFollows(postCommitRevision, request.sourceProfileRevision);
    // The clear flag and the baseline must agree. Cleared focus may not come with a baseline, and
    // uncleared focus needs one for the requested profile at exactly the post-commit revision. A
    // baseline that names no focused window is allowed; one that names a window is refused if that
    // window is a withheld fallback.
    if (acceptedFocusIsClear) {
        checks.baselineIsValid = !baseline.has_value();
    } else {
        checks.baselineIsValid = baseline.has_value() && baseline->profileID == request.profileID && baseline->profileRevision == postCommitRevision &&
                                 !(baseline->focusedNativeIdentity &&
                                   nativeIdentityIsWithheldFallback(*baseline->focusedNativeIdentity, request.profileID, postCommitRevision, state));
    }
    return checks;
}

// Must follow an accepting checkModelCommitPublication under the same lock hold, because it
// records the focus without checking it again.
WindowClosureAutomaticEffectLease WindowClosureFocusCoordinator::publishModelCommit(const ModelCommitRequest& request,
                                                                                   const WorkspaceProfileRevision& postCommitRevision,
                                                                                   std::optional<WindowClosureFocusBaselineSnapshot> baseline,
                                                                                   UuidGenerator& leaseIDs, State& state) {
    recordAcceptedFocus(request.profileID, postCommitRevision, std::move(baseline), state);
    // The ownership generation is read after the focus has been recorded, so the lease carries the
    // value in force when publication ends. Had it been read earlier, any change made while
    // recording would leave the lease outdated from the start.
    return {leaseIDs.makeUuid(), request.affectedProfileIDs, state.focusOwnershipGeneration, request.operationGeneration,
            request.expectedKnownIntentRevision};
}

// Exchanges a current effect lease for the right to undo that effect once. The forward lease
// itself is not used up, so the same effect can be authorised again for as long as the lease stays
// current.
std::optional<WindowClosureExplicitCompensationLease> WindowClosureFocusCoordinator::authorizeExplicitEffect(
    const WindowClosureExplicitEffectLease& lease, const std::optional<WindowClosureExplicitCompensationLease>& previous, UuidGenerator& leaseIDs) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) -> std::optional<WindowClosureExplicitCompensationLease> {
        if (!explicitEffectLeaseIsCurrent(lease, now, state)) return std::nullopt;
        // Authorising the same effect again retires the right to undo the
        // earlier authorisation.
        if (previous && previous->forwardLeaseID == lease.id) state.availableExplicitCompensationLeaseIDs.erase(previous->id);
        // The compensation has its own identifier and remembers the forward lease by id.
        // Membership in the available set is what makes it usable: the returned value alone grants
        // nothing once its id has been erased.
        WindowClosureExplicitCompensationLease compensation{leaseIDs.makeUuid(), lease.id, lease.explicitIntentAuthority, lease.profileIDs};
        state.availableExplicitCompensationLeaseIDs.insert(compensation.id);
        return compensation;
    });
}

// Answers for the moment of the call only; the lock is released on return, so a caller that acts
// on the effect goes through authorizeExplicitEffect.
bool WindowClosureFocusCoordinator::explicitEffectLeaseIsStillCurrent(const WindowClosureExplicitEffectLease& lease) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return explicitEffectLeaseIsCurrent(lease, now, state); });
}

// Returns true at most once per issued compensation. The erase stands last in the condition on
// purpose: a call refused for shutdown or a changed intent does not reach it, and the erase count
// of 1 tells a first use from a repeated or discarded one.
bool WindowClosureFocusCoordinator::consumeExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) {
    return state_.withLock([&](State& state) {
        return !state.isShuttingDown && state.explicitIntentAuthority == lease.explicitIntentAuthority &&
               lease.explicitIntentAuthority.knownIntentRevision == state.knownIntentRevision &&
               state.availableExplicitCompensationLeaseIDs.erase(lease.id) == 1;
    });
}

// Ties the two authorities together: the closure authority must be the stored one and must have
// been built on this very workspace authority. Matching only one of them is not enough.
bool WindowClosureFocusCoordinator::explicitIntentIsCurrent(const ExplicitWorkspaceOperationAuthority& workspaceAuthority,
                                                            const WindowClosureExplicitIntentAuthority& closureAuthority) const {
    return state_.withLock([&](const State& state) {
        return !state.isShuttingDown && state.explicitIntentAuthority == closureAuthority &&
               closureAuthority.workspaceAuthority == workspaceAuthority && closureAuthority.knownIntentRevision == state.knownIntentRevision;
    });
}

// Grants a lease over a set of profiles as a whole: a single profile with an active focus owner
// refuses all of them.
std::optional<WindowClosureExplicitEffectLease> WindowClosureFocusCoordinator::issueExplicitEffectLease(
    const WindowClosureExplicitIntentAuthority& authority, const std::set<std::string>& affectedProfileIDs, UuidGenerator& leaseIDs) {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureExplicitEffectLease> {
        // An empty set is refused here because the owner loop below would otherwise pass without
        // having checked anything.
        if (state.isShuttingDown || affectedProfileIDs.empty()) return std::nullopt;
        if (state.explicitIntentAuthority != authority || authority.knownIntentRevision != state.knownIntentRevision) return std::nullopt;
        for (const auto& profileID : affectedProfileIDs) {
            if (activeFocusOwnerExists(profileID, now, state)) return std::nullopt;
        }
        return WindowClosureExplicitEffectLease{leaseIDs.makeUuid(), authority, affectedProfileIDs, state.focusOwnershipGeneration};
    });
}

// Withdraws an undo right without testing whether the intent is still current. Erasing an absent
// id does nothing, so discarding after consumption or twice has no effect.
void WindowClosureFocusCoordinator::discardExplicitCompensation(const WindowClosureExplicitCompensationLease& lease) {
    state_.withLock([&](State& state) { state.availableExplicitCompensationLeaseIDs.erase(lease.id); });
}

// Undoes an automatic mutation while its lease is still current. The naming is easily misread:
// rollback.operation performs the undo, and rollback.rollbackOperation reverts that undo when it
// throws or gives an unacceptable result.
bool WindowClosureFocusCoordinator::rollbackCoordinatedMutationIfAuthorized(const WindowClosureAutomaticEffectLease& lease,
                                                                            std::uint64_t operationGeneration,
                                                                            const WorkspaceAutomaticCommitOperation<std::monostate>& rollback) {
    if (!rollback.preflightValidation() || lease.profileIDs.empty()) return false;
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        if (!automaticEffectLeaseIsCurrent(lease, operationGeneration, now, state)) return false;
        if (!rollback.lockedValidation()) return false;
        // Held in an optional so that the result can be built inside the try block and still be
        // read after it.
        std::optional<WorkspaceAutomaticCommitResult<std::monostate>> result;
        try {
            result.emplace(rollback.operation());
        } catch (...) {
            // Reverting comes before the interruption check because that check may throw out of
            // the handler. In the other order an interruption would leave a half-made undo in the
            // model.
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

// Accepts a baseline from any profile the lease covers, since an undo across several profiles may
// hand focus to one of them. Its revision must equal the reported one, and a withheld fallback may
// not become the accepted focus.
bool WindowClosureFocusCoordinator::rollbackResultIsAcceptable(const WindowClosureAutomaticEffectLease& lease,
                                                               const WorkspaceAutomaticCommitResult<std::monostate>& result, const State& state) const {
    const auto& baseline = result.postCommitBaseline;
    if (result.acceptedFocusIsClear) return !baseline;
    if (!baseline || !lease.profileIDs.contains(baseline->profileID) || baseline->profileRevision != result.profileRevision) return false;
    return !(baseline->focusedNativeIdentity &&
             nativeIdentityIsWithheldFallback(*baseline->focusedNativeIdentity, baseline->profileID, baseline->profileRevision, state));
}

// Records the focus left by an accepted undo. How a missing baseline is stored depends on whether
// the lease covers one profile or several.
void WindowClosureFocusCoordinator::publishRollback(const WindowClosureAutomaticEffectLease& lease, const WorkspaceProfileRevision& revision,
                                                    const std::optional<WindowClosureFocusBaselineSnapshot>& baseline, State& state) {
    const auto previous = state.focusBaseline;
    if (lease.profileIDs.size() == 1) {
        const std::string& profileID = *lease.profileIDs.begin();
        // With one profile the clear can be attributed. If the lease covers A while B holds the
        // focus baseline, B's baseline stays and only A gains a clear entry; if A held it, the
        // baseline is reset as well.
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
    // Compared with the copy taken on entry, so the epoch moves at most once and stays put when
    // the accepted focus still matches.
    if (!acceptedFocusStateMatches(previous, state.focusBaseline)) ++state.focusEpoch;
}

bool WindowClosureFocusCoordinator::reservedRetirementIsCurrent(const WindowClosurePreflightReservation& reservation, double now,
                                                                const State& state) {
    // The deadline is exclusive: at 10.0 with a deadline of 10.0 the reservation has lapsed. The
    // negated comparison also refuses a NaN time.
    if (state.isShuttingDown || !(now < reservation.deadlineUptime) || reservation.knownIntentRevision != state.knownIntentRevision) return false;
    const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
    // The map is keyed by window, so the token id must match too; otherwise an old reservation
    // could act through a newer one for the same window.
    if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id || !entry->second.visibleTarget) return false;
    // The focused window's closure belongs to closure focus work, not to a
    // background retirement.
    return !state.focusBaseline || state.focusBaseline->focusedNativeIdentity != reservation.nativeIdentity;
}

// Decides whether a retirement left focus alone. The profile revision may advance, but the focused
// window and its tracking identity may not change.
bool WindowClosureFocusCoordinator::reservedRetirementKeepsFocus(const std::optional<WindowClosureFocusBaselineSnapshot>& before,
                                                                 const std::string& profileID, const WorkspaceProfileRevision& sourceProfileRevision,
                                                                 const WorkspaceProfileRevision& postCommitRevision,
                                                                 const std::optional<WindowClosureFocusBaselineSnapshot>& after) {
    if (!revisionFollows(postCommitRevision, sourceProfileRevision)) return false;
    // When the profile did not hold the focus before, its retirement may not claim it: with the
    // baseline on B, a retirement in A that reports a baseline is refused.
    if (!before || before->profileID != profileID) return !after;
    return after && after->profileID == profileID && after->profileRevision == postCommitRevision &&
           after->focusedNativeIdentity == before->focusedNativeIdentity && after->focusedTrackingID == before->focusedTrackingID;
}

// Publishes a result that reservedRetirementKeepsFocus accepted. A clear entry for the profile is
// dropped in either case, since it describes the profile before this commit.
void WindowClosureFocusCoordinator::publishReservedRetirement(const std::string& profileID, const WindowClosurePreflightReservation& reservation,
                                                              std::optional<WindowClosureFocusBaselineSnapshot> after, State& state) {
    const bool heldFocus = state.focusBaseline && state.focusBaseline->profileID == profileID;
    const bool hadClear = state.acceptedFocusClearBaselinesByProfileID.erase(profileID) > 0;
    if (heldFocus) {
        // Compared before the move below, which empties the new baseline. When focus was held,
        // this comparison alone decides the epoch, even if a clear entry was dropped too; the
        // other branch advances it for the dropped clear.
        const bool changed = !acceptedFocusStateMatches(state.focusBaseline, after);
        state.focusBaseline = std::move(after);
        if (changed) ++state.focusEpoch;
    } else if (hadClear) {
        ++state.focusEpoch;
    }
    // The retirement took the window over: no release runs.
    state.reservationsByIdentity.erase(reservation.nativeIdentity);
}

// Expects the state lock to be held. An empty profile set would pass the owner loop untested,
// which is why both callers in this code turn such leases away first.
bool WindowClosureFocusCoordinator::automaticEffectLeaseIsCurrent(const WindowClosureAutomaticEffectLease& lease, std::uint64_t operationGeneration,
                                                                  double now, const State& state) const {
    // Any new known intent or any move of the ownership generation ends the lease, even when its
    // own profiles were not involved.
    if (state.isShuttingDown || lease.operationGeneration != operationGeneration || lease.knownIntentRevision != state.knownIntentRevision ||
        lease.ownershipGeneration != state.focusOwnershipGeneration) {
        return false;
    }
    for (const auto& profileID : lease.profileIDs) {
        if (activeFocusOwnerExists(profileID, now, state)) return false;
    }
    return true;
}

bool WindowClosureFocusCoordinator::automaticEffectLeaseIsStillCurrent(const WindowClosureAutomaticEffectLease& lease,
                                                                       std::uint64_t operationGeneration) const {
    if (lease.profileIDs.empty()) return false;
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return automaticEffectLeaseIsCurrent(lease, operationGeneration, now, state); });
}

}  // namespace corvane
