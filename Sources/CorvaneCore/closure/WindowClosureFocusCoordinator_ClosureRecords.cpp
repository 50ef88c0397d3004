#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

std::optional<WindowClosureFocusCoordinator::PendingPreflightTerminal> WindowClosureFocusCoordinator::removePreflightPlan(
    const Uuid& planID, WindowClosureFailureCode reason, State& state) {
    const auto found = state.preflightPlansByID.find(planID);
    if (found == state.preflightPlansByID.end()) return std::nullopt;
    PreflightFocusPlan plan = std::move(found->second);
    state.preflightPlansByID.erase(found);
    if (plan.terminalSignaled) return std::nullopt;
    plan.terminalSignaled = true;
    state.preflightPlanIDByReservationID.erase(plan.token.reservationID);
    state.focusOwnershipGeneration += 1;

    std::optional<ReservationEntry> reservation;
    const auto entry = state.reservationsByIdentity.find(plan.token.destroyedNativeIdentity);
    if (entry != state.reservationsByIdentity.end() && entry->second.token.id == plan.token.reservationID) {
        reservation = std::move(entry->second);
        state.reservationsByIdentity.erase(entry);
    }
    std::optional<PendingTerminalReconciliationStart> reconciliation;
    const auto displacement = state.displacementsByTrackingID.find(plan.token.destroyedTrackingID);
    if (displacement != state.displacementsByTrackingID.end() && displacement->second.owner == FocusDisplacementOwner::preflightPlan(planID)) {
        const FocusDisplacement owned = displacement->second;
        reconciliation = createTerminalReconciliation(owned, plan.token.destroyedNativeIdentity, plan.currentProfileRevision,
                                                      plan.token.operationGeneration, plan.successorTrackingID, plan.successorNativeIdentity,
                                                      reservation ? reservation->releaseGenericWork : std::function<void()>{}, {}, state);
        if (!reconciliation) {
            installPassiveSuppression(owned, plan.token.destroyedNativeIdentity, state);
            state.displacementsByTrackingID.erase(owned.previousTrackingID);
        }
    }
    const bool releasesGenericWork = reservation && !reconciliation;
    return PendingPreflightTerminal{
        .token = plan.token,
        .outcome = WindowClosurePreflightTerminalOutcome{.transitionID = plan.transitionID,
                                                         .releaseGenericWork = releasesGenericWork,
                                                         .requiresBroadReconciliation = plan.requiresBroadReconciliation,
                                                         .terminalReconciliation = reconciliation ? std::optional(reconciliation->token) : std::nullopt},
        .reason = reason,
        .release = releasesGenericWork ? reservation->releaseGenericWork : std::function<void()>{},
        .handler = plan.onTerminal};
}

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
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<WindowClosurePreflightFocusPlanToken> {
        for (const auto& [id, plan] : state.preflightPlansByID) {
            if (!plan.terminalSignaled && plan.transitionID == focusTransitionID && now < plan.token.deadlineUptime) return plan.token;
        }
        return std::nullopt;
    });
}

std::optional<FocusTransitionID> WindowClosureFocusCoordinator::preflightPlanFocusTransitionID(const Uuid& planID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<FocusTransitionID> {
        const auto plan = state.preflightPlansByID.find(planID);
        if (plan == state.preflightPlansByID.end() || plan->second.terminalSignaled || now >= plan->second.token.deadlineUptime) return std::nullopt;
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
    if (const auto* lease = std::get_if<WindowClosureLease>(&authority.value)) {
        const auto held = state.leasesByScope.find(WindowClosureScope::of(*lease));
        const auto record = state.transactionsByID.find(lease->transactionID);
        return held != state.leasesByScope.end() && held->second.transactionID == lease->transactionID && record != state.transactionsByID.end() &&
               !record->second.terminalSignaled && lease->operationGeneration == operationGeneration &&
               lease->knownIntentRevision == state.knownIntentRevision && now <= lease->deadlineUptime;
    }
    const auto& token = std::get<WindowClosurePreflightFocusPlanToken>(authority.value);
    const auto plan = state.preflightPlansByID.find(token.id);
    return plan != state.preflightPlansByID.end() && !plan->second.terminalSignaled && token.operationGeneration == operationGeneration &&
           token.knownIntentRevision == state.knownIntentRevision && now < token.deadlineUptime;
}

std::optional<WindowClosureObservationHandoff> WindowClosureFocusCoordinator::callbackHandoff(const NativeWindowIdentity& eventNativeIdentity,
                                                                                             double observedAtUptime, const std::string& profileID,
                                                                                             const WorkspaceProfileRevision& profileRevision,
                                                                                             std::uint64_t operationGeneration) {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureObservationHandoff> {
        if (state.isShuttingDown) return std::nullopt;
        for (const auto& [id, entry] : state.callbackHandoffsByID) {
            const auto& token = entry.token;
            if (!entry.acknowledged && token.callbackNativeIdentity == eventNativeIdentity && token.callbackObservedAtUptime == observedAtUptime &&
                token.profileID == profileID && token.profileRevision == profileRevision && token.operationGeneration == operationGeneration &&
                token.knownIntentRevision == state.knownIntentRevision) {
                return token;
            }
        }
        return std::nullopt;
    });
}

bool WindowClosureFocusCoordinator::completeCallbackHandoff(const WindowClosureObservationHandoff& handoff, bool committed) {
    static_cast<void>(committed);
    std::function<void()> release;
    const bool completed = state_.withLock([&](State& state) {
        const auto entry = state.callbackHandoffsByID.find(handoff.id);
        if (entry == state.callbackHandoffsByID.end() || entry->second.acknowledged) return false;
        entry->second.acknowledged = true;
        release = std::move(entry->second.releaseGenericWork);
        state.focusOwnershipGeneration += 1;
        return true;
    });
    if (release) release();
    return completed;
}

void WindowClosureFocusCoordinator::scheduleArmReevaluation(const Uuid& previousTrackingID) {
    const bool scheduled = state_.withLock([&](State& state) {
        for (auto& [identity, entry] : state.reservationsByIdentity) {
            if (entry.destroyedTrackingID != previousTrackingID || !entry.armReevaluation || entry.armReevaluationScheduled) continue;
            entry.armReevaluationScheduled = true;
            return true;
        }
        return false;
    });
    if (!scheduled) return;
    scheduleChecked(*scheduler_, 0, [previousTrackingID](WindowClosureFocusCoordinator& coordinator) {
        std::function<void()> reevaluate;
        coordinator.state_.withLock([&](State& state) {
            for (auto& [identity, entry] : state.reservationsByIdentity) {
                if (entry.destroyedTrackingID != previousTrackingID || !entry.armReevaluationScheduled) continue;
                entry.armReevaluationScheduled = false;
                reevaluate = entry.armReevaluation;
                return;
            }
        });
        if (reevaluate) reevaluate();
    });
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

void WindowClosureFocusCoordinator::noteRemovalCommitted(const WindowClosureLease& lease,
                                                         const std::optional<WindowClosurePreflightReservation>& reservation,
                                                         const std::optional<WorkspaceProfileRevision>& reportedRevision, State& state) {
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
    if (reservation) state.reservationsByIdentity.erase(reservation->nativeIdentity);
}

}  // namespace corvane
