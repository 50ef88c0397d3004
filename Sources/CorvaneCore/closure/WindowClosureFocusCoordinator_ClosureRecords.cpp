#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"

namespace corvane {

std::optional<WindowClosureLease> WindowClosureFocusCoordinator::transactionLease(FocusTransitionID focusTransitionID) const {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureLease> {
        for (const auto& [id, record] : state.transactionsByID) {
            if (!record.terminalSignaled && record.focusTransitionID == focusTransitionID) return record.lease;
        }
        return std::nullopt;
    });
}

std::optional<WindowClosureLease> WindowClosureFocusCoordinator::transactionLease(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureLease> {
        const auto record = state.transactionsByID.find(transactionID);
        if (record == state.transactionsByID.end()) return std::nullopt;
        return record->second.lease;
    });
}

std::optional<FocusTransitionID> WindowClosureFocusCoordinator::transactionFocusTransitionID(const Uuid& transactionID) const {
    return state_.withLock([&](const State& state) -> std::optional<FocusTransitionID> {
        const auto record = state.transactionsByID.find(transactionID);
        if (record == state.transactionsByID.end()) return std::nullopt;
        return record->second.focusTransitionID;
    });
}

bool WindowClosureFocusCoordinator::isCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration, std::optional<double> now,
                                              double minimumRemainingTime) const {
    const double at = now.value_or(clock_->uptime());
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown) return false;
        const auto held = state.leasesByScope.find(WindowClosureScope::of(lease));
        if (held == state.leasesByScope.end() || held->second.transactionID != lease.transactionID) return false;
        return lease.operationGeneration == operationGeneration && lease.knownIntentRevision == state.knownIntentRevision &&
               std::max(minimumRemainingTime, 0.0) <= lease.deadlineUptime - at;
    });
}

std::optional<WindowClosurePreflightFocusPlanToken> WindowClosureFocusCoordinator::preflightPlanToken(FocusTransitionID focusTransitionID) const {
    // No deadline or intent test: the callers check the token's currency.
    return state_.withLock([&](const State& state) -> std::optional<WindowClosurePreflightFocusPlanToken> {
        for (const auto& [id, plan] : state.preflightPlansByID) {
            if (!plan.terminalSignaled && plan.transitionID == focusTransitionID) return plan.token;
        }
        return std::nullopt;
    });
}

bool WindowClosureFocusCoordinator::keyboardIsWithAWindowMappedSinceTheClose(FocusTransitionID focusTransitionID,
                                                                             const std::optional<NativeWindowIdentity>& focused,
                                                                             std::optional<std::int32_t> frontmostPID) const {
    if (!focused) return false;
    return state_.withLock([&](const State& state) {
        for (const auto& [id, record] : state.transactionsByID) {
            if (!record.terminalSignaled && record.focusTransitionID == focusTransitionID) {
                return focusesAWindowMappedSinceTheClose(record.lease, *focused, focused, frontmostPID);
            }
        }
        // A plan knows the windows at the close from its reservation's baseline.
        for (const auto& [id, plan] : state.preflightPlansByID) {
            if (plan.terminalSignaled || plan.transitionID != focusTransitionID) continue;
            const auto& destroyed = plan.token.destroyedNativeIdentity;
            const auto reservation = state.reservationsByIdentity.find(destroyed);
            if (reservation == state.reservationsByIdentity.end() || reservation->second.token.id != plan.token.reservationID) return false;
            const auto& baseline = reservation->second.token.baseline;
            if (!baseline) return false;
            return focusesAWindowMappedSinceTheClose(baseline->knownCanonicalNativeIdentities, destroyed, *focused, focused, frontmostPID);
        }
        return false;
    });
}

std::optional<FocusTransitionID> WindowClosureFocusCoordinator::preflightPlanFocusTransitionID(const Uuid& planID) const {
    return state_.withLock([&](const State& state) -> std::optional<FocusTransitionID> {
        const auto plan = state.preflightPlansByID.find(planID);
        if (plan == state.preflightPlansByID.end() || plan->second.terminalSignaled) return std::nullopt;
        return plan->second.transitionID;
    });
}

bool WindowClosureFocusCoordinator::isCurrent(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t operationGeneration) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        const auto plan = state.preflightPlansByID.find(token.id);
        return !state.isShuttingDown && plan != state.preflightPlansByID.end() && !plan->second.terminalSignaled &&
               token.operationGeneration == operationGeneration && token.knownIntentRevision == state.knownIntentRevision &&
               now < token.deadlineUptime;
    });
}

bool WindowClosureFocusCoordinator::closureFocusEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                                                const std::set<std::string>& affectedProfileIDs, double now, const State& state) const {
    if (state.isShuttingDown || affectedProfileIDs != std::set<std::string>{authority.profileID()}) return false;
    // A lease is current while its WorkArea holds it, up to and including
    // its deadline; a transaction that already signalled its end is refused
    // where an effect claims something of its record.
    if (const auto* lease = std::get_if<WindowClosureLease>(&authority.value)) {
        return leaseIsHeld(*lease, state) && lease->operationGeneration == operationGeneration &&
               lease->knownIntentRevision == state.knownIntentRevision && now <= lease->deadlineUptime;
    }
    const auto& token = std::get<WindowClosurePreflightFocusPlanToken>(authority.value);
    const auto plan = state.preflightPlansByID.find(token.id);
    return plan != state.preflightPlansByID.end() && !plan->second.terminalSignaled && token.operationGeneration == operationGeneration &&
           token.knownIntentRevision == state.knownIntentRevision && now < token.deadlineUptime;
}

bool WindowClosureFocusCoordinator::removalIsCurrent(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                                                     std::uint64_t operationGeneration, double now, const State& state) const {
    if (state.isShuttingDown) return false;
    const auto held = state.leasesByScope.find(WindowClosureScope::of(lease));
    if (held == state.leasesByScope.end() || held->second.transactionID != lease.transactionID) return false;
    const auto record = state.transactionsByID.find(lease.transactionID);
    if (record == state.transactionsByID.end() || record->second.terminalSignaled) return false;
    if (lease.operationGeneration != operationGeneration || lease.knownIntentRevision != state.knownIntentRevision || !(now < lease.deadlineUptime)) {
        return false;
    }
    if (!reservation) return true;
    const auto entry = state.reservationsByIdentity.find(reservation->nativeIdentity);
    return now < reservation->deadlineUptime && reservation->nativeIdentity == lease.destroyedNativeIdentity &&
           reservation->knownIntentRevision == lease.knownIntentRevision && entry != state.reservationsByIdentity.end() &&
           entry->second.token.id == reservation->id;
}

WindowClosureGenericWorkRelease WindowClosureFocusCoordinator::noteRemovalCommitted(const WindowClosureLease& lease,
                                                                                    const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                                    const std::optional<WorkspaceProfileRevision>& reportedRevision,
                                                                                    State& state) {
    auto& record = state.transactionsByID.at(lease.transactionID);
    if (reportedRevision) {
        const auto& current = record.currentProfileRevision;
        const bool follows = reportedRevision->incarnation == current.incarnation &&
                             (reportedRevision->sequence == current.sequence || reportedRevision->sequence == current.sequence + 1);
        if (follows) {
            record.currentProfileRevision = *reportedRevision;
        } else {
            // Another writer moved the Desktop: the closure must reconcile
            // it as a whole when it ends.
            record.requiresBroadReconciliation = true;
        }
    }
    record.removalCommitted = true;
    if (!reservation) return endSupersededReservation(lease, state);
    state.reservationsByIdentity.erase(reservation->nativeIdentity);
    handDisplacementToTransaction(*reservation, lease.transactionID, state);
    pruneCollateralEffectKeys(state);
    return {};
}

// A closure claimed without the window's reservation (the reservation was
// waiting for an explicit operation to end) still removes that window, and
// its transaction gives the successor the keyboard: the reservation has
// nothing left to do. Left standing, a fallback it withheld would turn into
// a terminal reconciliation at its expiry that owns the Desktop's focus for
// seconds after the close and refuses the focus keys pressed meanwhile.
WindowClosureGenericWorkRelease WindowClosureFocusCoordinator::endSupersededReservation(const WindowClosureLease& lease, State& state) {
    const auto entry = state.reservationsByIdentity.find(lease.destroyedNativeIdentity);
    if (entry == state.reservationsByIdentity.end()) return {};
    handDisplacementToTransaction(entry->second.token, lease.transactionID, state);
    // The transaction does not own this reservation's held work: it is let go.
    WindowClosureGenericWorkRelease release = std::move(entry->second.releaseGenericWork);
    state.reservationsByIdentity.erase(entry);
    pruneCollateralEffectKeys(state);
    return release;
}

// The window manager's fallback may be withheld by the reservation after
// the closure claimed its lease but before its transaction was registered.
// Once the reservation is gone that fallback is the transaction's, which
// settles it when it ends; left to a reservation that no longer exists it
// would own the Desktop's focus for good and refuse every focus key there.
void WindowClosureFocusCoordinator::handDisplacementToTransaction(const WindowClosurePreflightReservation& reservation, const Uuid& transactionID,
                                                                  State& state) {
    for (auto& [trackingID, displacement] : state.displacementsByTrackingID) {
        if (displacement.owner == FocusDisplacementOwner::reservation(reservation.id)) {
            displacement.owner = FocusDisplacementOwner::closureTransaction(transactionID);
        }
    }
}

}  // namespace corvane
