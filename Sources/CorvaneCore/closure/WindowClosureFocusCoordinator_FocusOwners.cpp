/*
 * Guards focus changes in two steps: a request is checked and filed under a new id, and a later
 * commit spends that id, checks again and only then runs the caller's operation. Both steps ask
 * mutationOwnerMayCommit whether the owner still has the say and mutationIsSuppressedFallback
 * whether the window is a held-back fallback. Observations and pointer focus yield to an active
 * focus owner of the profile, while explicit authorities and closure records are matched with
 * their own current state. An accepted commit installs the focus, settles the suppression and
 * advances the focus epoch in one hold of the state lock.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

// Allows the same revision or the direct next one. From sequence 7, a report of 7 or 8 follows; 9
// skips a step, 6 goes back, and another incarnation does not follow at all.
bool WindowClosureFocusCoordinator::revisionFollows(const WorkspaceProfileRevision& reported, const WorkspaceProfileRevision& source) {
    return reported.incarnation == source.incarnation && (reported.sequence == source.sequence || reported.sequence == source.sequence + 1);
}

// Looks through the record tables for one that still holds the focus for this profile, and stops
// at the first. Deadlines differ by table: with deadline and `now` both 10.0, a reservation or a
// preflight plan is over, but a transaction still owns the focus. The caller must hold the state
// lock.
bool WindowClosureFocusCoordinator::activeFocusOwnerExists(const std::string& profileID, double now, const State& state) const {
    for (const auto& [trackingID, displacement] : state.displacementsByTrackingID) {
        // A displacement without a profile id matches no profile, not even a request whose own id
        // is empty.
        if (!displacement.profileID.empty() && displacement.profileID == profileID && displacement.owner) return true;
    }
    for (const auto& [identity, entry] : state.reservationsByIdentity) {
        const auto& reservation = entry.token;
        // A reservation names its profile only through its baseline, so one without a baseline
        // cannot count. One made under an earlier known intent no longer counts either.
        if (reservation.baseline && reservation.baseline->profileID == profileID && now < reservation.deadlineUptime &&
            reservation.knownIntentRevision == state.knownIntentRevision) {
            return true;
        }
    }
    for (const auto& [id, plan] : state.preflightPlansByID) {
        if (!plan.terminalSignaled && plan.token.profileID == profileID && now < plan.token.deadlineUptime) return true;
    }
    for (const auto& [id, record] : state.transactionsByID) {
        if (!record.terminalSignaled && record.lease.profileID == profileID && now <= record.lease.deadlineUptime) return true;
    }
    // No clock is consulted here: a handoff counts until completeCallbackHandoff acknowledges it
    // or expireCallbackHandoff erases it.
    for (const auto& [id, entry] : state.callbackHandoffsByID) {
        if (!entry.acknowledged && entry.token.profileID == profileID) return true;
    }
    return std::any_of(state.terminalReconciliationsByID.begin(), state.terminalReconciliationsByID.end(),
                       [&](const auto& each) { return each.second.token.profileID == profileID; });
}

// The answer is a snapshot that can be outdated once the lock is released. That is why the commit
// path evaluates activeFocusOwnerExists again under its own lock.
bool WindowClosureFocusCoordinator::hasActiveFocusOwner(const std::string& profileID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return activeFocusOwnerExists(profileID, now, state); });
}

// Runs both when a request is filed and when it is committed, so an owner that lost its standing
// in between is refused. Kinds not handled here fall through to closureRecordOwnerMayCommit, which
// turns down what it does not know.
bool WindowClosureFocusCoordinator::mutationOwnerMayCommit(const FocusMutationRequest& request,
                                                           const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                                                           double now, const State& state) const {
    if (const auto* automatic = request.ownerKind.as<FocusMutationOwnerKind::AutomaticObservation>()) {
        // Authority, request and state must all carry the same intent revision, so a new user
        // intent invalidates observations made before it.
        return automatic->operationGeneration == request.operationGeneration && automatic->knownIntentRevision == request.knownIntentRevision &&
               automatic->knownIntentRevision == state.knownIntentRevision && !activeFocusOwnerExists(request.profileID, now, state);
    }
    if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) {
        // The pointer proof covers one window in one exact profile revision. Even a matching proof
        // waits while a closure or another active owner holds the profile.
        return pointer->profileID == request.profileID && pointer->profileRevision == request.profileRevision &&
               request.observedNativeIdentity == pointer->nativeIdentity && pointer->knownIntentRevision == state.knownIntentRevision &&
               !activeFocusOwnerExists(request.profileID, now, state);
    }
    if (const auto* explicitAuthority = request.ownerKind.as<ExplicitWorkspaceOperationAuthority>()) {
        // An explicit authority does not yield to active owners, so the user can override a
        // closure in flight. It has to be the current one, and a caller that passes none is
        // refused.
        return currentExplicitAuthority == *explicitAuthority;
    }
    if (request.ownerKind.as<FocusMutationOwnerKind::OrdinaryObservation>()) return !activeFocusOwnerExists(request.profileID, now, state);
    return closureRecordOwnerMayCommit(request, now, state);
}

// These owners are themselves among the records activeFocusOwnerExists finds, so that test would
// make them block themselves. Each is matched with its own stored record instead.
bool WindowClosureFocusCoordinator::closureRecordOwnerMayCommit(const FocusMutationRequest& request, double now, const State& state) const {
    if (const auto* owner = request.ownerKind.as<FocusMutationOwnerKind::ClosureTransaction>()) {
        const auto record = state.transactionsByID.find(owner->transactionID);
        if (record == state.transactionsByID.end() || record->second.terminalSignaled) return false;
        const auto& lease = record->second.lease;
        // The deadline itself still belongs to the transaction.
        return lease.profileID == request.profileID && lease.operationGeneration == request.operationGeneration && now <= lease.deadlineUptime;
    }
    if (const auto* owner = request.ownerKind.as<FocusMutationOwnerKind::CallbackHandoff>()) {
        const auto entry = state.callbackHandoffsByID.find(owner->handoffID);
        if (entry == state.callbackHandoffsByID.end() || entry->second.acknowledged) return false;
        return entry->second.token.profileID == request.profileID && entry->second.token.operationGeneration == request.operationGeneration;
    }
    const auto* terminal = request.ownerKind.as<WindowClosureTerminalReconciliationToken>();
    if (!terminal) return false;
    const auto record = state.terminalReconciliationsByID.find(terminal->id);
    if (record == state.terminalReconciliationsByID.end() || record->second.token.id != terminal->id) return false;
    // The token is compared with the request and the current intent, not just looked up by id, so
    // a reconciliation begun before a newer intent or for another profile revision cannot write.
    if (terminal->knownIntentRevision != state.knownIntentRevision || terminal->profileID != request.profileID ||
        terminal->sourceProfileRevision != request.profileRevision || terminal->operationGeneration != request.operationGeneration ||
        request.knownIntentRevision != terminal->knownIntentRevision) {
        return false;
    }
    // The reconciliation may write only while it still owns the displacement it was created for.
    // Once that entry is gone or has another owner, the token is worth nothing.
    const auto displacement = state.displacementsByTrackingID.find(record->second.displacementTrackingID);
    if (displacement == state.displacementsByTrackingID.end() ||
        displacement->second.owner != FocusDisplacementOwner::terminalReconciliation(terminal->id)) {
        return false;
    }
    // A request to focus no window must not name a tracking id either. A request for a window must
    // match the known successor in both ids, where two empty tracking ids count as equal.
    if (!request.observedNativeIdentity) return !request.observedTrackingID;
    return terminal->knownSuccessorNativeIdentity == request.observedNativeIdentity && terminal->knownSuccessorTrackingID == request.observedTrackingID;
}

// Tells whether the request would focus a window that is being held back as a fallback. The
// exemptions come first because the same window can be both the fallback and the one really
// wanted: by an explicit operation, by a pointer aimed at it, or by a reconciliation that knows it
// as the successor.
bool WindowClosureFocusCoordinator::mutationIsSuppressedFallback(const FocusMutationRequest& request, const State& state) const {
    if (!request.observedNativeIdentity) return false;
    const NativeWindowIdentity& observed = *request.observedNativeIdentity;
    if (request.ownerKind.as<ExplicitWorkspaceOperationAuthority>()) return false;
    if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) {
        if (pointer->nativeIdentity == observed && pointer->profileID == request.profileID && pointer->profileRevision == request.profileRevision) {
            return false;
        }
    }
    if (const auto* terminal = request.ownerKind.as<WindowClosureTerminalReconciliationToken>()) {
        if (terminal->knownSuccessorNativeIdentity == observed && terminal->knownSuccessorTrackingID == request.observedTrackingID) return false;
    }
    // A suppression can outlive its displacement, as finish installs one just before erasing the
    // entry, so it is looked up separately from the displacements below. Only the incarnation is
    // compared, so it holds across later sequences.
    const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(request.profileID);
    if (suppression != state.passiveFallbackSuppressionsByProfileID.end() &&
        suppression->second.sourceProfileRevision.incarnation == request.profileRevision.incarnation &&
        suppression->second.fallbackNativeIdentity == observed) {
        return true;
    }
    return std::any_of(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
        const FocusDisplacement& displacement = each.second;
        // A displacement that preserves a logically empty focus applies to every profile, not only
        // to its own.
        const bool applies = (!displacement.profileID.empty() && displacement.profileID == request.profileID) || displacement.preservesLogicalEmptyFocus;
        return applies && displacement.fallbackNativeIdentity == observed && displacement.provenance == FocusDisplacementProvenance::withheldCallback &&
               displacement.owner.has_value();
    });
}

// The gate for filing a request. The commit repeats the shutdown, intent, owner and suppression
// checks, because each of them can change while the token waits. The profile and native space ids
// must be the same string.
bool WindowClosureFocusCoordinator::requestMayBeFiled(const FocusMutationRequest& request,
                                                      const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority, double now,
                                                      const State& state) const {
    return !state.isShuttingDown && request.knownIntentRevision == state.knownIntentRevision && request.profileID == request.nativeSpaceID &&
           mutationOwnerMayCommit(request, currentExplicitAuthority, now, state) && !mutationIsSuppressedFallback(request, state);
}

Uuid WindowClosureFocusCoordinator::nextFocusMutationID(State& state) {
    // Big-endian in the last bytes, so ids order as their serial does and
    // the filed requests' map is oldest first.
    Uuid::Bytes bytes{};
    std::uint64_t serial = ++state.focusMutationSerial;
    // The lowest byte goes last: serial 1 puts 1 in bytes[15], and serial 258 puts 2 in bytes[15]
    // and 1 in bytes[14].
    for (std::size_t index = 0; index < 8; ++index, serial >>= 8) bytes[15 - index] = static_cast<std::uint8_t>(serial & 0xFF);
    return makeVersion4Uuid(bytes);
}

OwnedFocusMutationToken WindowClosureFocusCoordinator::fileFocusMutationRequest(const FocusMutationRequest& request, State& state) {
    OwnedFocusMutationToken token{nextFocusMutationID(state), request};
    state.ownedFocusMutationRequestsByID.emplace(token.id, request);
    // The first entry is the oldest because ids grow with the serial. Dropping it ends its token's
    // chance to commit, since the commit accepts only an id that is still filed.
    while (state.ownedFocusMutationRequestsByID.size() > kMaximumFiledFocusMutationRequests) {
        state.ownedFocusMutationRequestsByID.erase(state.ownedFocusMutationRequestsByID.begin());
    }
    return token;
}

std::optional<OwnedFocusMutationToken> WindowClosureFocusCoordinator::issueFocusMutationToken(
    const FocusMutationRequest& request, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) -> std::optional<OwnedFocusMutationToken> {
        // A refusal here returns before the pointer proof is touched. Only a request that passes
        // goes on to spend the proof, and then a mismatch spends it as well.
        if (!requestMayBeFiled(request, currentExplicitAuthority, now, state)) return std::nullopt;
        if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) {
            // A pointer proof serves at most one token, granted or not.
            const auto stored = state.exactPointerAuthoritiesByID.find(pointer->id);
            if (stored == state.exactPointerAuthoritiesByID.end()) return std::nullopt;
            const bool matches = stored->second == *pointer;
            state.exactPointerAuthoritiesByID.erase(stored);
            if (!matches) return std::nullopt;
        }
        return fileFocusMutationRequest(request, state);
    });
}

std::optional<OwnedFocusMutationToken> WindowClosureFocusCoordinator::issueExplicitFocusMutationToken(
    const ExplicitWorkspaceOperationCapability& capability, const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
    const std::string& nativeSpaceID, std::uint64_t operationGeneration, const std::optional<NativeWindowIdentity>& observedNativeIdentity) {
    const double now = clock_->uptime();
    // The tracking id stays empty, so closureSensitiveResultIsAcceptable later compares only the
    // native identity of the focused window.
    const FocusMutationRequest request{.ownerKind = FocusMutationOwnerKind::verifiedUserIntent(capability.closureIntent.workspaceAuthority),
                                       .profileID = profileID,
                                       .profileRevision = profileRevision,
                                       .nativeSpaceID = nativeSpaceID,
                                       .knownIntentRevision = capability.closureIntent.knownIntentRevision,
                                       .operationGeneration = operationGeneration,
                                       .observedNativeIdentity = observedNativeIdentity,
                                       .observedTrackingID = std::nullopt};
    return state_.withLock([&](State& state) -> std::optional<OwnedFocusMutationToken> {
        // This comparison with the stored authority is what shows that the capability is still
        // current. requestMayBeFiled cannot show it, because it is handed the capability's own
        // authority as the current one.
        if (state.explicitIntentAuthority != capability.closureIntent ||
            capability.closureIntent.workspaceAuthority != capability.workspaceOperation) {
            return std::nullopt;
        }
        if (!requestMayBeFiled(request, capability.closureIntent.workspaceAuthority, now, state)) return std::nullopt;
        return fileFocusMutationRequest(request, state);
    });
}

// Checks that the operation did what was asked. The revision comes from the result itself or,
// failing that, from its baseline; a result with neither is refused.
bool WindowClosureFocusCoordinator::closureSensitiveResultIsAcceptable(const FocusMutationRequest& request,
                                                                       const WorkspaceClosureSensitiveCommitResult& result) {
    std::optional<WorkspaceProfileRevision> reported = result.postCommitProfileRevision;
    if (!reported && result.postCommitBaseline) reported = result.postCommitBaseline->profileRevision;
    if (!reported || !revisionFollows(*reported, request.profileRevision)) return false;
    const auto& baseline = result.postCommitBaseline;
    // A request to focus nothing must leave no baseline, so its revision has to be reported on its
    // own.
    if (!request.observedNativeIdentity) return !baseline;
    // The baseline must carry the very revision reported. For a request at 7, a result reporting 8
    // with a baseline still at 7 is refused, although each alone would follow 7.
    if (!baseline || baseline->profileID != request.profileID || baseline->profileRevision != *reported) return false;
    if (baseline->focusedNativeIdentity != request.observedNativeIdentity) return false;
    return !request.observedTrackingID || baseline->focusedTrackingID == request.observedTrackingID;
}

// Lifts the profile's suppression when the commit makes it pointless: the focus went to another
// window, or an owner entitled to the fallback chose it. A suppression from another incarnation is
// left alone.
void WindowClosureFocusCoordinator::settleSuppressionAfterCommit(const FocusMutationRequest& request, State& state) {
    if (!request.observedNativeIdentity) return;
    const auto suppression = state.passiveFallbackSuppressionsByProfileID.find(request.profileID);
    if (suppression == state.passiveFallbackSuppressionsByProfileID.end()) return;
    if (suppression->second.sourceProfileRevision.incarnation != request.profileRevision.incarnation) return;
    const NativeWindowIdentity& committed = *request.observedNativeIdentity;
    bool ownerAdmitsFallback = request.ownerKind.as<ExplicitWorkspaceOperationAuthority>() != nullptr;
    if (const auto* pointer = request.ownerKind.as<ExactPointerFocusAuthority>()) ownerAdmitsFallback = pointer->nativeIdentity == committed;
    if (const auto* terminal = request.ownerKind.as<WindowClosureTerminalReconciliationToken>()) {
        ownerAdmitsFallback = terminal->knownSuccessorNativeIdentity == committed;
    }
    // Committing window B lifts a suppression of window A. Committing A itself lifts it only for
    // an entitled owner.
    if (suppression->second.fallbackNativeIdentity != committed || ownerAdmitsFallback) state.passiveFallbackSuppressionsByProfileID.erase(suppression);
}

// Spends the token and runs the operation at most once. Validation, operation and rollback are
// called with the state lock held, so the checks still apply while the operation runs; these
// callbacks must not call back into methods that take the lock.
bool WindowClosureFocusCoordinator::commitClosureSensitiveMutationIfAuthorized(
    const OwnedFocusMutationToken& token, const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
    const WorkspaceClosureSensitiveCommitOperation& commit) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        // Spent by this attempt whatever follows: an id no longer filed was
        // spent before, dropped as the oldest, or never issued here.
        const auto filed = state.ownedFocusMutationRequestsByID.find(token.id);
        if (filed == state.ownedFocusMutationRequestsByID.end()) return false;
        const FocusMutationRequest request = filed->second;
        state.ownedFocusMutationRequestsByID.erase(filed);
        // The caller's validation stands last, so it runs only after the coordinator's own checks
        // have passed.
        if (request.knownIntentRevision != state.knownIntentRevision || !mutationOwnerMayCommit(request, currentExplicitAuthority, now, state) ||
            mutationIsSuppressedFallback(request, state) || !commit.validation()) {
            return false;
        }
        WorkspaceClosureSensitiveCommitResult result = commit.operation();
        // Nothing is rolled back when the operation reports no commit. The rollback is for a
        // commit that took place but does not match the request.
        if (!result.committed) return false;
        if (!closureSensitiveResultIsAcceptable(request, result)) {
            commit.rollbackOperation();
            return false;
        }
        // One of the two is set, because the check above refuses a result without either. The
        // revision is copied before the baseline is moved away below.
        const WorkspaceProfileRevision committedRevision =
            result.postCommitProfileRevision ? *result.postCommitProfileRevision : result.postCommitBaseline->profileRevision;
        installAcceptedFocus(request.profileID, committedRevision, std::move(result.postCommitBaseline), state);
        if (const auto* owner = request.ownerKind.as<FocusMutationOwnerKind::ClosureTransaction>()) {
            const auto record = state.transactionsByID.find(owner->transactionID);
            // Keeps the transaction's revision in step with its own commit, as finish passes it on
            // to the terminal reconciliation.
            if (record != state.transactionsByID.end()) record->second.currentProfileRevision = committedRevision;
        }
        settleSuppressionAfterCommit(request, state);
        noteAcceptedFocusMutation(request, state);
        state.focusEpoch += 1;
        return true;
    });
}

}  // namespace corvane
