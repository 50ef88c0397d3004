/*
 * Decides whether a closure may put a displaced front window back, and grants each such effect
 * once. Two routes lead here: a lease or preflight plan token checked against the restoration
 * states it carries, and a reservation repair checked field by field against the displacement it
 * was built from. Both claims repeat the currency check under the same lock that inserts a key
 * into the consumed set, so two callers cannot both win one effect. A key stays until pruning
 * finds no transaction, plan or reservation with its authority ID.
 */
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& collateralRestorationStates(
    const WindowClosureFocusEffectAuthority& authority) {
    // The spelled-out return type matters: a deduced one would return the map by value, and the
    // outer function would then hand back a reference to a temporary. The reference points into
    // the authority, which must outlive it.
    return std::visit([](const auto& each) -> const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& {
        return each.fallbackRestorationStates;
    }, authority.value);
}

// The ID under which effects are consumed. It is also the map key of the transaction or plan, so
// the claim can look its record up directly. The reference points into the authority.
const Uuid& collateralAuthorityID(const WindowClosureFocusEffectAuthority& authority) {
    if (const auto* lease = std::get_if<WindowClosureLease>(&authority.value)) return lease->transactionID;
    return std::get<WindowClosurePreflightFocusPlanToken>(authority.value).id;
}

// The restoration names a visible Desktop state complete enough to put
// its front back.
bool restorationIsComplete(const WindowClosureFallbackRestorationState& restoration) {
    // The order keeps the last comparison valid, since both optionals it dereferences are tested
    // first. A target on a Desktop other than the one named counts as incomplete.
    return restoration.profileID && restoration.profileRevision && restoration.frontNativeIdentity && restoration.visibleTarget &&
           restoration.visibleTarget->space.key() == *restoration.profileID;
}

}  // namespace

void WindowClosureFocusCoordinator::pruneCollateralEffectKeys(State& state) {
    // A key may go only when nothing can present its authority ID again. Dropped earlier, the key
    // would no longer stop a second claim of the same effect by an authority that still exists.
    std::erase_if(state.consumedClosureCollateralEffects, [&](const ClosureCollateralEffectKey& key) {
        if (state.transactionsByID.contains(key.authorityID) || state.preflightPlansByID.contains(key.authorityID)) return false;
        // Reservations are keyed by window identity, not by token ID, so they have to be searched.
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            if (entry.token.id == key.authorityID) return false;
        }
        return true;
    });
}

bool WindowClosureFocusCoordinator::closureEffectAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority,
                                                                    std::uint64_t operationGeneration,
                                                                    const std::set<std::string>& affectedProfileIDs) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        return !state.isShuttingDown && closureFocusEffectIsCurrent(authority, operationGeneration, affectedProfileIDs, now, state);
    });
}

bool WindowClosureFocusCoordinator::collateralAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority,
                                                                 std::uint64_t operationGeneration, const NativeWindowIdentity& fallbackNativeIdentity,
                                                                 const WindowClosureFallbackRestorationState& restoration, double now,
                                                                 const State& state) const {
    // No test of the affected Desktops, only of the authority itself. A
    // collateral front is only ever another Desktop's: a front on the
    // authority's own Desktop is put back by the plain closure effect.
    const std::string& profileID = authority.profileID();
    // Passing the authority's own Desktop as the affected set makes the set comparison inside the
    // shared check hold trivially, leaving its shutdown, generation, intent and deadline tests.
    if (state.isShuttingDown || !closureFocusEffectIsCurrent(authority, operationGeneration, {profileID}, now, state)) return false;
    if (!restoration.profileID || *restoration.profileID == profileID || !restorationIsComplete(restoration)) return false;
    const auto& recorded = collateralRestorationStates(authority);
    const auto entry = recorded.find(fallbackNativeIdentity);
    // The caller's restoration must equal the one recorded for this fallback in every compared
    // field. A state captured at another moment is refused even when it is complete.
    return entry != recorded.end() && entry->second == restoration;
}

bool WindowClosureFocusCoordinator::collateralAuthorityIsCurrent(const WindowClosureFocusEffectAuthority& authority,
                                                                 std::uint64_t operationGeneration, const NativeWindowIdentity& fallbackNativeIdentity,
                                                                 const WindowClosureFallbackRestorationState& restoration) const {
    const double now = clock_->uptime();
    // Takes the lock and delegates; callers that already hold it, such as the claim below, use the
    // overload with a State argument. The answer can be outdated once the lock is released, so an
    // effect still has to be claimed.
    return state_.withLock(
        [&](const State& state) { return collateralAuthorityIsCurrent(authority, operationGeneration, fallbackNativeIdentity, restoration, now, state); });
}

bool WindowClosureFocusCoordinator::claimClosureCollateralEffect(const WindowClosureFocusEffectAuthority& authority,
                                                                 std::uint64_t operationGeneration, const NativeWindowIdentity& fallbackNativeIdentity,
                                                                 const WindowClosureFallbackRestorationState& restoration) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        // Check and claim share one locked section; an earlier positive answer from the query
        // above is not relied on.
        if (!collateralAuthorityIsCurrent(authority, operationGeneration, fallbackNativeIdentity, restoration, now, state)) return false;
        if (!restoration.frontNativeIdentity) return false;
        const Uuid& authorityID = collateralAuthorityID(authority);
        // Each corrective attempt may repair the same WorkArea once more.
        int attempt = 0;
        const auto* lease = std::get_if<WindowClosureLease>(&authority.value);
        if (lease) {
            const auto record = state.transactionsByID.find(authorityID);
            if (record != state.transactionsByID.end()) attempt = record->second.correctiveFocusAttempts;
        } else if (const auto plan = state.preflightPlansByID.find(authorityID); plan != state.preflightPlansByID.end()) {
            attempt = plan->second.focusProgress.correctiveAttempts;
        }
        // The attempt number is part of the key. With attempt 0 the first claim for a fallback
        // succeeds and a second is refused; once the record's corrective count is 1, the key
        // differs and one more claim succeeds. An authority without a record counts as attempt 0.
        if (!state.consumedClosureCollateralEffects.insert({authorityID, fallbackNativeIdentity, attempt}).second) return false;
        if (!lease) return true;
        // A refusal from here on leaves the key consumed.
        const auto record = state.transactionsByID.find(authorityID);
        // The currency test asks only that the lease is held, so a lease whose transaction has
        // already signalled its end can get this far and is refused here.
        if (record == state.transactionsByID.end() || record->second.terminalSignaled) return false;
        record->second.collateralFocusProcessIdentity = restoration.frontNativeIdentity->process;
        return true;
    });
}

bool WindowClosureFocusCoordinator::reservationRepairIsCurrent(const WindowClosureReservationCollateralRepair& repair, std::uint64_t operationGeneration,
                                                               double now, const State& state) const {
    if (state.isShuttingDown || operationGeneration != repair.operationGeneration) return false;
    // The repair carries only the reservation's ID, so the entry is found by scanning. A
    // reservation that was erased meanwhile makes the repair outdated.
    const ReservationEntry* entry = nullptr;
    for (const auto& [identity, each] : state.reservationsByIdentity) {
        if (each.token.id == repair.reservationID) entry = &each;
    }
    if (!entry) return false;
    const auto& token = entry->token;
    // The deadline instant itself is already too late, as with a plan token; a lease is still
    // current at exactly its deadline.
    if (!(now < token.deadlineUptime) || token.knownIntentRevision != state.knownIntentRevision || token.operationGeneration != operationGeneration ||
        entry->destroyedTrackingID != repair.destroyedTrackingID) {
        return false;
    }
    const auto found = state.displacementsByTrackingID.find(repair.destroyedTrackingID);
    if (found == state.displacementsByTrackingID.end()) return false;
    const FocusDisplacement& displacement = found->second;
    // The repair must describe this very displacement. Recording a new one under the same tracking
    // ID gives it a new ID, handing it to a transaction changes its owner, and ordinary
    // reconciliation changes its provenance; each of these refuses a repair built before.
    if (displacement.id != repair.displacementID || displacement.owner != FocusDisplacementOwner::reservation(repair.reservationID) ||
        displacement.provenance != FocusDisplacementProvenance::withheldCallback || displacement.profileID.empty() ||
        displacement.profileID != repair.sourceProfileID || displacement.previousWorkAreaID != repair.sourceWorkAreaID ||
        displacement.operationGeneration != operationGeneration || displacement.fallbackNativeIdentity != repair.fallbackNativeIdentity ||
        displacement.fallbackRestorationState != repair.restoration) {
        return false;
    }
    // Unlike the lease and plan route, the source Desktop itself is allowed if the WorkArea
    // differs. For a source of Desktop A, WorkArea 2, a restoration to A/2 is refused, while A/3
    // and B/2 pass.
    const auto& restoration = repair.restoration;
    // The closed window's own WorkArea is the empty focus's, never repaired.
    if (!restoration.profileID ||
        (*restoration.profileID == repair.sourceProfileID && restoration.workAreaID == displacement.previousWorkAreaID)) {
        return false;
    }
    return restorationIsComplete(restoration);
}

bool WindowClosureFocusCoordinator::claimReservationCollateralEffect(const WindowClosureReservationCollateralRepair& repair,
                                                                     FocusTransitionID transitionID, std::uint64_t operationGeneration) {
    // Tested before anything is consumed, because the front is dereferenced once the claim has
    // succeeded.
    if (!repair.restoration.frontNativeIdentity) return false;
    return state_.withLock([&](State& state) {
        // Read inside the lock: the callback deadline is measured from the
        // claim itself.
        const double now = clock_->uptime();
        if (!reservationRepairIsCurrent(repair, operationGeneration, now, state)) return false;
        // The attempt is fixed at 0, so a reservation can repair after a given fallback once, with
        // no further corrective attempt.
        if (!state.consumedClosureCollateralEffects.insert({repair.reservationID, repair.fallbackNativeIdentity, 0}).second) return false;
        for (auto& [identity, entry] : state.reservationsByIdentity) {
            if (entry.token.id != repair.reservationID) continue;
            const NativeWindowIdentity& front = *repair.restoration.frontNativeIdentity;
            // The entry remembers which window and process were focused, by which transition and
            // when, so that a later focus callback can be compared with it until the deadline set
            // below.
            entry.collateralFocusNativeIdentity = front;
            entry.collateralFocusProcessIdentity = front.process;
            entry.collateralFocusTransitionID = transitionID;
            entry.collateralFocusIssuedAtUptime = now;
            entry.collateralFocusCallbackDeadlineUptime = now + kCollateralFocusCallbackWindow;
            return true;
        }
        // The currency check found this entry under the same lock, so the loop has normally
        // returned before this point.
        return false;
    });
}

bool WindowClosureFocusCoordinator::reservationRepairIsStillCurrent(const WindowClosureReservationCollateralRepair& repair,
                                                                    std::uint64_t operationGeneration) {
    return state_.withLock([&](const State& state) { return reservationRepairIsCurrent(repair, operationGeneration, clock_->uptime(), state); });
}

}  // namespace corvane
