/*
 * Records where focus went when it left a window involuntarily, and answers later questions about
 * that move. Recording stores a displacement under the previously focused window's tracking ID
 * and, for a fallback that already existed, a guard under the fallback's identity; both are
 * removed by timers unless replaced, or, for the displacement, still owned. Focus events are
 * matched to reservations, and recency questions consult the guards before the baseline and
 * reservations. Shared state is touched only under the lock, and the functions that take a State
 * expect the caller to hold it.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// Expiry is exclusive, so a guard is dead at its expiry instant. A change of the intent revision
// voids guards recorded under the old one, however much time they had left.
bool isLive(const InvoluntaryFallbackRecencyGuard& guard, double now, std::uint64_t knownIntentRevision) {
    return now < guard.expiresAtUptime && guard.knownIntentRevision == knownIntentRevision;
}

}  // namespace

// Finds the one reservation whose closing window explains a focus event. Each reservation is put
// through the same filters, and the event is attributed only if exactly one passes; nothing in the
// state changes.
std::optional<WindowClosureReservationCallbackCandidate> WindowClosureFocusCoordinator::reservationCallbackCandidate(
    const std::optional<NativeWindowIdentity>& eventNativeIdentity, double observedAtUptime, std::optional<std::uint64_t> operationGeneration,
    std::optional<double> now) {
    // A time that is not finite cannot be placed in the ordering window below, so it is refused
    // before the lock is taken.
    if (!eventNativeIdentity || !std::isfinite(observedAtUptime)) return std::nullopt;
    const NativeWindowIdentity& event = *eventNativeIdentity;
    const double at = now.value_or(clock_->uptime());
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureReservationCallbackCandidate> {
        std::optional<WindowClosureReservationCallbackCandidate> candidate;
        int matches = 0;
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            const auto& reservation = entry.token;
            if (!(at < reservation.deadlineUptime) || reservation.knownIntentRevision != state.knownIntentRevision) continue;
            if (!reservation.baseline) continue;
            const auto& baseline = *reservation.baseline;
            // A reservation whose window did not have focus at its baseline cannot explain a
            // fallback, because closing that window took no focus away.
            if (baseline.profileID == kLegacyUnboundProfileID || baseline.focusedNativeIdentity != reservation.nativeIdentity) continue;
            if (event == reservation.nativeIdentity || !reservation.permitsFallback(event)) continue;
            // Normally the focused window must have existed at the baseline, which keeps a newly
            // opened window from passing as a fallback. A reservation that preserves a logical
            // empty focus skips this test.
            if (!entry.preservesLogicalEmptyFocus && !baseline.canonicalNativeIdentities.contains(event)) continue;
            // Generations are compared only when both sides supply one; an unknown generation does
            // not exclude the reservation.
            if (operationGeneration && reservation.operationGeneration && *operationGeneration != *reservation.operationGeneration) continue;
            // A repeat of the fallback this reservation already withheld
            // belongs to it whenever it comes.
            bool repeatsWithheldFallback = false;
            // The displacement must both belong to this reservation and name the same fallback
            // window. Such a repeat skips the time window and the baseline comparison below, since
            // the first event was already attributed.
            if (baseline.focusedTrackingID) {
                const auto displacement = state.displacementsByTrackingID.find(*baseline.focusedTrackingID);
                repeatsWithheldFallback = displacement != state.displacementsByTrackingID.end() &&
                                          displacement->second.owner == FocusDisplacementOwner::reservation(reservation.id) &&
                                          displacement->second.fallbackNativeIdentity == event;
            }
            if (!repeatsWithheldFallback) {
                const double destroyedAt = reservation.destructionObservedAtUptime;
                // Both ends are inclusive. With illustrative values of destruction at 100.0, a
                // tolerance of 0.1 and a claim lifetime of 0.5, events observed from 99.9 to 100.5
                // qualify. The lower margin admits a focus event that was observed just before the
                // destruction that caused it.
                if (!(destroyedAt - configuration_.eventOrderingTolerance <= observedAtUptime &&
                      observedAtUptime <= destroyedAt + configuration_.fallbackFirstClaimLifetime)) {
                    continue;
                }
                // A focus change the model already accepted moved the baseline on.
                const auto& current = state.focusBaseline;
                if (!current || current->profileID != baseline.profileID || current->profileRevision != baseline.profileRevision ||
                    current->focusedNativeIdentity != reservation.nativeIdentity) {
                    continue;
                }
            }
            ++matches;
            // The entry's own visible target takes precedence over the one captured in the
            // baseline. The generation comes from the reservation, then from the caller, and is 0
            // when neither knows it.
            candidate = WindowClosureReservationCallbackCandidate{
                .reservation = reservation,
                .reservationID = reservation.id,
                .profileID = baseline.profileID,
                .profileRevision = baseline.profileRevision,
                .operationGeneration = reservation.operationGeneration.value_or(operationGeneration.value_or(0)),
                .visibleTarget = entry.visibleTarget ? entry.visibleTarget : baseline.visibleTarget,
                .preservesLogicalEmptyFocus = entry.preservesLogicalEmptyFocus};
        }
        // With two or more matches the candidate merely holds the last one visited, and map order
        // is no reason to prefer it, so an ambiguous event is attributed to none.
        if (matches != 1) return std::nullopt;
        return candidate;
    });
}

// Callers run this before they look a guard up, so a guard they then find is live and needs no
// expiry or intent test of its own.
void WindowClosureFocusCoordinator::dropStaleRecencyGuards(double now, State& state) {
    std::erase_if(state.involuntaryFallbackRecencyGuards,
                  [&](const auto& each) { return !isLive(each.second, now, state.knownIntentRevision); });
}

// Stores the displacement and, where it applies, a recency guard in one locked step, then
// schedules the clean-up of both after the lock is released. Nothing is stored or scheduled for a
// time that is not finite or during shutdown.
void WindowClosureFocusCoordinator::recordFocusDisplacement(const FocusDisplacement& recorded) {
    if (!std::isfinite(recorded.observedAtUptime)) return;
    const Uuid id = makeUuid();
    const double now = clock_->uptime();
    // Carries the guard out of the locked section, so that its timer is scheduled only if this
    // call really stored one.
    std::optional<InvoluntaryFallbackRecencyGuard> storedGuard;
    const bool stored = state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        const auto reservation = std::find_if(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(),
                                              [&](const auto& each) { return each.second.destroyedTrackingID == recorded.previousTrackingID; });
        FocusDisplacement displacement = recorded;
        displacement.id = id;
        // A missing visible target is filled from the reservation of the closed window first, and
        // from the current baseline only if that still has the same window focused. Otherwise it
        // stays empty.
        if (!displacement.visibleTarget) {
            if (reservation != state.reservationsByIdentity.end() && reservation->second.visibleTarget) {
                displacement.visibleTarget = reservation->second.visibleTarget;
            } else if (state.focusBaseline && state.focusBaseline->focusedTrackingID == recorded.previousTrackingID) {
                displacement.visibleTarget = state.focusBaseline->visibleTarget;
            }
        }
        if (reservation != state.reservationsByIdentity.end()) {
            displacement.preservesLogicalEmptyFocus = displacement.preservesLogicalEmptyFocus || reservation->second.preservesLogicalEmptyFocus;
        }
        // Derived from the restoration state alone, replacing whatever the caller put in this
        // field.
        displacement.fallbackWorkAreaID =
            recorded.fallbackRestorationState ? std::optional<std::int64_t>(recorded.fallbackRestorationState->workAreaID) : std::nullopt;
        // A new record starts without owner or provenance, whatever the caller passed, and under
        // the intent revision current at this moment. It replaces any earlier displacement for the
        // same window, including one that had an owner.
        displacement.knownIntentRevision = state.knownIntentRevision;
        displacement.owner.reset();
        displacement.provenance.reset();
        state.displacementsByTrackingID.insert_or_assign(recorded.previousTrackingID, displacement);

        dropStaleRecencyGuards(now, state);
        // The displacement is stored either way; true is returned so that its clean-up is still
        // scheduled when no guard is needed.
        if (!recorded.fallbackWasPreexistingCanonical || !recorded.fallbackNativeIdentity) return true;
        const NativeWindowIdentity& fallback = *recorded.fallbackNativeIdentity;
        std::optional<double> latestDeadline;
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            // Only reservations for the same closed window, in the same process as the fallback,
            // can lengthen the guard.
            if (entry.destroyedTrackingID != recorded.previousTrackingID || identity.process != fallback.process) continue;
            latestDeadline = std::max(latestDeadline.value_or(entry.token.deadlineUptime), entry.token.deadlineUptime);
        }
        const double observedThrough = latestDeadline.value_or(recorded.observedAtUptime);
        // For illustration, take an observation at 10, a matching reservation deadline at 13 and a
        // correlation lifetime of 2: the guard covers callbacks observed through 13 and expires at
        // max(12, 15) = 15. Without a reservation it covers them through 10 and expires at 12.
        InvoluntaryFallbackRecencyGuard guard{.profileID = recorded.profileID.empty() ? std::nullopt : std::optional<std::string>(recorded.profileID),
                                              .previousTrackingID = recorded.previousTrackingID,
                                              .previousWorkAreaID = recorded.previousWorkAreaID,
                                              .fallbackNativeIdentity = fallback,
                                              .operationGeneration = recorded.operationGeneration,
                                              .knownIntentRevision = state.knownIntentRevision,
                                              .callbackObservedThroughUptime = observedThrough,
                                              .expiresAtUptime = std::max(recorded.observedAtUptime + configuration_.correlationLifetime,
                                                                          observedThrough + configuration_.correlationLifetime)};
        const auto existing = state.involuntaryFallbackRecencyGuards.find(fallback);
        const double existingExpiry =
            existing == state.involuntaryFallbackRecencyGuards.end() ? -std::numeric_limits<double>::infinity() : existing->second.expiresAtUptime;
        // A guard is never replaced by one that expires sooner or at the same time. The negative
        // infinity used for a missing guard lets the first one in.
        if (existingExpiry < guard.expiresAtUptime) {
            state.involuntaryFallbackRecencyGuards.insert_or_assign(fallback, guard);
            storedGuard = guard;
        }
        return true;
    });
    if (!stored) return;
    if (storedGuard) {
        const NativeWindowIdentity fallback = storedGuard->fallbackNativeIdentity;
        const double expiresAt = storedGuard->expiresAtUptime;
        scheduleChecked(*scheduler_, expiresAt - now, [fallback, expiresAt](WindowClosureFocusCoordinator& coordinator) {
            const double at = coordinator.clock().uptime();
            coordinator.state_.withLock([&](State& state) {
                const auto guard = state.involuntaryFallbackRecencyGuards.find(fallback);
                // A longer-lived guard may have replaced this one since. Its expiry then differs
                // from the captured value, so the older timer leaves it alone. Exact comparison
                // works because both values are copies of the same double.
                if (guard != state.involuntaryFallbackRecencyGuards.end() && guard->second.expiresAtUptime == expiresAt && at >= expiresAt) {
                    state.involuntaryFallbackRecencyGuards.erase(guard);
                }
            });
        });
    }
    // The timer gets copies of both IDs, because the caller's displacement may be gone by the time
    // it runs.
    const Uuid previousTrackingID = recorded.previousTrackingID;
    scheduleChecked(*scheduler_, configuration_.correlationLifetime, [previousTrackingID, id](WindowClosureFocusCoordinator& coordinator) {
        coordinator.state_.withLock([&](State& state) {
            const auto displacement = state.displacementsByTrackingID.find(previousTrackingID);
            // The ID tells this displacement from a later one stored under the same tracking ID,
            // which has a timer of its own.
            if (displacement == state.displacementsByTrackingID.end() || displacement->second.id != id) return;
            // A displacement that was taken over in the meantime stays past its correlation
            // lifetime as long as its owner is live at this check.
            if (!coordinator.displacementHasLiveOwner(displacement->second, state)) state.displacementsByTrackingID.erase(displacement);
        });
    });
}

// Resolves the owner's ID in the collection that belongs to its kind. A displacement nobody took
// over has no live owner, which lets the timer above drop it.
bool WindowClosureFocusCoordinator::displacementHasLiveOwner(const FocusDisplacement& displacement, const State& state) const {
    if (!displacement.owner) return false;
    const Uuid& id = displacement.owner->id;
    switch (displacement.owner->kind) {
        case FocusDisplacementOwner::Kind::reservation:
            return std::any_of(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(),
                               [&](const auto& each) { return each.second.token.id == id; });
        // A plan that has signalled its end no longer counts, even while it is still in the map.
        case FocusDisplacementOwner::Kind::preflightPlan: {
            const auto plan = state.preflightPlansByID.find(id);
            return plan != state.preflightPlansByID.end() && !plan->second.terminalSignaled;
        }
        case FocusDisplacementOwner::Kind::closureTransaction: {
            const auto record = state.transactionsByID.find(id);
            if (record != state.transactionsByID.end() && !record->second.terminalSignaled) return true;
            // A held lease is enough: a closure holds its lease before its transaction is
            // registered, and its displacement must survive that gap.
            return std::any_of(state.leasesByScope.begin(), state.leasesByScope.end(),
                               [&](const auto& each) { return each.second.transactionID == id; });
        }
        case FocusDisplacementOwner::Kind::callbackHandoff: {
            const auto handoff = state.callbackHandoffsByID.find(id);
            return handoff != state.callbackHandoffsByID.end() && !handoff->second.acknowledged;
        }
        // This kind is not looked up anywhere, so the timer above does not remove a displacement
        // it owns.
        case FocusDisplacementOwner::Kind::terminalReconciliation:
            return true;
    }
    return false;
}

// Changes only the provenance. That refuses a pending reservation repair, which requires a
// withheld callback, and lets the revision check at the end accept one step forward. An unknown
// tracking ID is ignored.
void WindowClosureFocusCoordinator::markDisplacementReconciledNormally(const Uuid& previousTrackingID) {
    state_.withLock([&](State& state) {
        const auto displacement = state.displacementsByTrackingID.find(previousTrackingID);
        if (displacement != state.displacementsByTrackingID.end()) displacement->second.provenance = FocusDisplacementProvenance::reconciledOrdinarily;
    });
}

// Answers from the recorded guard first. If none exists or it does not fit, a reservation can
// still justify a yes, which covers a fallback reported before its displacement was recorded.
bool WindowClosureFocusCoordinator::shouldPreserveActivationRecencyForInvoluntaryFallback(const std::string& profileID, const Uuid& previousTrackingID,
                                                                                         std::int64_t previousWorkAreaID,
                                                                                         const NativeWindowIdentity& fallbackNativeIdentity,
                                                                                         double observedAtUptime, std::uint64_t operationGeneration) {
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        dropStaleRecencyGuards(now, state);
        const auto guard = state.involuntaryFallbackRecencyGuards.find(fallbackNativeIdentity);
        if (guard != state.involuntaryFallbackRecencyGuards.end()) {
            const auto& recorded = guard->second;
            // A Desktop unknown on either side counts as a match, and so does a guard without a
            // generation; only two known, differing values rule the guard out.
            const bool profileMatches = !recorded.profileID || profileID.empty() || *recorded.profileID == profileID;
            const bool generationMatches = !recorded.operationGeneration || *recorded.operationGeneration == operationGeneration;
            if (recorded.previousWorkAreaID == previousWorkAreaID && profileMatches && generationMatches) {
                // The same previous window matches for the whole life of the guard. A different
                // one matches only if the event was observed no later than the covered time plus
                // the tolerance: through 13 with a tolerance of 0.1, an event at 13.1 passes and
                // one at 13.2 does not.
                if (recorded.previousTrackingID == previousTrackingID) return true;
                if (observedAtUptime <= recorded.callbackObservedThroughUptime + configuration_.eventOrderingTolerance) return true;
            }
        }
        const auto& baseline = state.focusBaseline;
        // Without a fitting guard, the model must still have focus on the previous window and must
        // have known the fallback before; a window unknown to the baseline is no involuntary
        // fallback.
        if (!baseline || baseline->focusedTrackingID != previousTrackingID || !baseline->canonicalNativeIdentities.contains(fallbackNativeIdentity)) {
            return false;
        }
        return std::any_of(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(), [&](const auto& each) {
            const auto& entry = each.second;
            return entry.destroyedTrackingID == previousTrackingID && entry.token.nativeIdentity.process == fallbackNativeIdentity.process &&
                   entry.token.knownIntentRevision == state.knownIntentRevision && now < entry.token.deadlineUptime &&
                   observedAtUptime <= entry.token.deadlineUptime + configuration_.eventOrderingTolerance;
        });
    });
}

void WindowClosureFocusCoordinator::installPassiveSuppression(const FocusDisplacement& displacement, const NativeWindowIdentity& destroyedNativeIdentity,
                                                              State& state) {
    // Without a fallback window or a Desktop there is nothing to suppress, and the focus epoch
    // stays as it was.
    if (!displacement.fallbackNativeIdentity || displacement.profileID.empty()) return;
    // Each Desktop holds one suppression, so a newer one replaces the older. It carries the intent
    // revision stamped on the displacement, not the current one, and falls back to the previous
    // WorkArea when the fallback's own is unknown.
    state.passiveFallbackSuppressionsByProfileID.insert_or_assign(
        displacement.profileID, PassiveFallbackSuppression{.fallbackNativeIdentity = *displacement.fallbackNativeIdentity,
                                                           .destroyedNativeIdentity = destroyedNativeIdentity,
                                                           .sourceProfileID = displacement.profileID,
                                                           .sourceProfileRevision = displacement.sourceProfileRevision,
                                                           .sourceWorkAreaID = displacement.previousWorkAreaID,
                                                           .fallbackWorkAreaID = displacement.fallbackWorkAreaID.value_or(displacement.previousWorkAreaID),
                                                           .admittedIntentRevision = displacement.knownIntentRevision});
    // The epoch moves with every installed suppression, so a value read earlier no longer equals
    // it.
    state.focusEpoch += 1;
}

std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> WindowClosureFocusCoordinator::fallbackRestorationStates(
    const Uuid& previousTrackingID) const {
    return state_.withLock([&](const State& state) {
        std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> states;
        if (state.focusBaseline && state.focusBaseline->focusedTrackingID == previousTrackingID) states = state.focusBaseline->fallbackRestorationStates;
        const auto displacement = state.displacementsByTrackingID.find(previousTrackingID);
        if (displacement != state.displacementsByTrackingID.end() && displacement->second.fallbackNativeIdentity &&
            displacement->second.fallbackRestorationState) {
            // Entered after the baseline's states, so for the same window the state recorded with
            // the displacement wins. The caller gets its own copy of the map, which may be empty.
            states.insert_or_assign(*displacement->second.fallbackNativeIdentity, *displacement->second.fallbackRestorationState);
        }
        return states;
    });
}

// Accepts a Desktop revision other than the source on two grounds: the single step that an
// ordinary reconciliation makes, or the revision a live plan for the same closed window has
// recorded as current.
bool WindowClosureFocusCoordinator::closureAuthorityAcceptsProfileRevision(const Uuid& previousTrackingID, const WorkspaceProfileRevision& sourceRevision,
                                                                           const WorkspaceProfileRevision& currentRevision) const {
    return state_.withLock([&](const State& state) {
        const auto displacement = state.displacementsByTrackingID.find(previousTrackingID);
        // With a source at sequence 7, only 8 in the same incarnation is accepted here; 7 itself,
        // 9 or a new incarnation must be vouched for by a plan.
        if (displacement != state.displacementsByTrackingID.end() && displacement->second.sourceProfileRevision == sourceRevision &&
            displacement->second.provenance == FocusDisplacementProvenance::reconciledOrdinarily &&
            currentRevision.incarnation == sourceRevision.incarnation && currentRevision.sequence == sourceRevision.sequence + 1) {
            return true;
        }
        // Here no limit applies to how far the revision has moved, because the plan itself names
        // the current one; it must still match exactly and stem from the same source revision.
        return std::any_of(state.preflightPlansByID.begin(), state.preflightPlansByID.end(), [&](const auto& each) {
            const auto& plan = each.second;
            return !plan.terminalSignaled && plan.token.destroyedTrackingID == previousTrackingID && plan.currentProfileRevision == currentRevision &&
                   plan.token.sourceProfileRevision == sourceRevision;
        });
    });
}

}  // namespace corvane
