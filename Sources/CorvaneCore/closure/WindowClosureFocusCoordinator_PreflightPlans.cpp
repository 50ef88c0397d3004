/*
 * Decides whether a closing window may hand focus to a successor, and keeps the short-lived plan
 * that carries this out. authorization reads the focus baseline and the recorded displacement of
 * the closing window to produce a basis, which armPreflightFocusPlan later checks again against
 * live state before it installs a plan. An installed plan is tied to one reservation, may take
 * over the ownership of a displacement, and ends through removePreflightPlan, either superseded by
 * a newer plan or cancelled by a caller or the watchdog. Shared state is touched under the state
 * lock, while handlers are delivered and work is scheduled after it is released.
 */
#include <algorithm>
#include <cmath>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// Gives a pointer into the caller's accounting, or null when another alternative is held, so call
// sites can chain the cases with if and else. The pointer lasts no longer than the accounting
// object it was taken from.
template <class Case>
const Case* accountingAs(const WindowClosureFallbackAccounting& accounting) {
    return std::get_if<Case>(&accounting.value);
}

// Null means the basis is not a displacement, as with CurrentlyFocused. The arming code relies on
// that null to tell the two kinds of basis apart.
const WindowClosureDisplacementToken* correlatedDisplacement(const WindowClosureFocusAuthorizationBasis& basis) {
    return std::get_if<WindowClosureDisplacementToken>(&basis.value);
}

}  // namespace

// Builds the answer in two parts: the basis, which says why the closure may move focus, and the
// accounting, which says what already happened to the fallback window. Both may draw on the same
// displacement. The call reads state without changing it, so the result is a snapshot that
// armPreflightFocusPlan has to check again.
std::optional<WindowClosureFocusAuthorization> WindowClosureFocusCoordinator::authorization(
    const Uuid& closingTrackingID, const std::optional<NativeWindowIdentity>& closingNativeIdentity, const std::optional<std::string>& profileID,
    std::int64_t workAreaID, bool wasGloballyFocused, double destructionObservedAtUptime, std::optional<std::uint64_t> operationGeneration) {
    // A NaN time would fail the window comparisons below yet still let a globally focused window
    // through, so it is refused before anything else.
    if (!std::isfinite(destructionObservedAtUptime)) return std::nullopt;
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureFocusAuthorization> {
        if (state.isShuttingDown) return std::nullopt;
        const FocusDisplacement* counted = nullptr;
        double delta = 0;
        const auto found = state.displacementsByTrackingID.find(closingTrackingID);
        if (found != state.displacementsByTrackingID.end()) {
            const FocusDisplacement& d = found->second;
            delta = destructionObservedAtUptime - d.observedAtUptime;
            // The displacement may be observed shortly after the destruction, which makes delta
            // negative, and lead is how far below zero it may go. With a displacement at 10.0 and
            // a destruction at 9.8, delta is -0.2 and counts only if lead is at least 0.2.
            // Withheld callbacks have their own allowance.
            const double lead = d.provenance == FocusDisplacementProvenance::withheldCallback ? kWithheldCallbackLead : kCallbackLead;
            // Profile, native identity and operation generation are compared only when both sides
            // know them, so a missing value does not rule the displacement out. WorkArea and
            // intent revision must match exactly. A displacement with an owner other than a
            // reservation is already spoken for and does not count.
            const bool counts = d.previousWorkAreaID == workAreaID && (!profileID || d.profileID.empty() || *profileID == d.profileID) &&
                                (!closingNativeIdentity || !d.previousNativeIdentity || *closingNativeIdentity == *d.previousNativeIdentity) &&
                                (!operationGeneration || !d.operationGeneration || *operationGeneration == *d.operationGeneration) &&
                                d.knownIntentRevision == state.knownIntentRevision &&
                                (!d.owner || d.owner->kind == FocusDisplacementOwner::Kind::reservation) && delta >= -lead &&
                                delta <= kDisplacementAccountingWindow;
            if (counts) counted = &d;
        }
        WindowClosureFocusAuthorization result{.knownIntentRevision = state.knownIntentRevision};
        const auto& baseline = state.focusBaseline;
        // A missing baseline does not contradict the caller's word that the window was focused,
        // but a baseline that names another window or profile does. In that case only a counted
        // displacement can still authorise the closure.
        if (wasGloballyFocused &&
            (!baseline || (baseline->focusedTrackingID == closingTrackingID && (!profileID || *profileID == baseline->profileID)))) {
            result.basis.value = WindowClosureFocusAuthorizationBasis::CurrentlyFocused{};
        } else if (counted && delta <= kFirstFallbackCallbackWindow) {
            // This basis has an upper bound of its own on delta, on top of the accounting window
            // tested above. A displacement that misses it can still supply the accounting for a
            // CurrentlyFocused basis.
            result.basis.value = WindowClosureDisplacementToken{counted->id, counted->previousTrackingID, destructionObservedAtUptime};
        } else {
            return std::nullopt;
        }
        if (!counted) return result;
        if (counted->provenance == FocusDisplacementProvenance::reconciledOrdinarily) {
            result.fallbackAccounting.value = WindowClosureFallbackAccounting::ReconciledOrdinarily{counted->id};
        } else if (counted->provenance == FocusDisplacementProvenance::withheldCallback && counted->owner) {
            // The withheld accounting stores the fallback identity as a plain value, so without
            // one the whole authorisation is refused, even when the window was currently focused.
            if (!counted->fallbackNativeIdentity) return std::nullopt;
            result.fallbackAccounting.value = WindowClosureFallbackAccounting::WithheldByReservation{
                counted->id, counted->owner->id, *counted->fallbackNativeIdentity, counted->observedAtUptime};
        }
        result.fallbackNativeIdentity = counted->fallbackNativeIdentity;
        result.fallbackWasPreexistingCanonical = counted->fallbackWasPreexistingCanonical;
        return result;
    });
}

// Runs in three stages: validate the request against live state, replace whatever plan exists,
// then install the new plan and pass the displacement to it. All three happen under one lock, so
// no other caller sees a half-replaced plan. Terminal delivery and the watchdog follow once the
// lock is gone.
WindowClosurePreflightArmResult WindowClosureFocusCoordinator::armPreflightFocusPlan(const WindowClosurePreflightArmRequest& request) {
    if (!std::isfinite(request.destructionObservedAtUptime)) return WindowClosurePreflightArmResult::declined();
    // One clock reading serves both the deadline check and the watchdog delay, so a request that
    // passes the check gets a delay above zero.
    const double now = clock_->uptime();
    const Uuid planID = makeUuid();
    std::vector<PendingPreflightTerminal> superseded;
    std::optional<WindowClosurePreflightFocusPlanToken> toSchedule;
    const WindowClosurePreflightArmResult result = state_.withLock([&](State& state) -> WindowClosurePreflightArmResult {
        const auto& reservation = request.reservation;
        const auto& authorization = request.authorization;
        // Written as a negated less-than so that a NaN deadline is refused too, as is a deadline
        // equal to now. The request, the reservation and the live state must also agree on a
        // single intent revision, since a newer user intent makes the authorisation stale.
        if (state.isShuttingDown || !(now < reservation.deadlineUptime) || reservation.nativeIdentity != request.destroyedNativeIdentity ||
            reservation.knownIntentRevision != state.knownIntentRevision || authorization.knownIntentRevision != reservation.knownIntentRevision) {
            return WindowClosurePreflightArmResult::declined();
        }
        // The map is keyed by window identity, so a different reservation may by now sit under the
        // same key. Comparing the token id catches that.
        const auto entry = state.reservationsByIdentity.find(request.destroyedNativeIdentity);
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return WindowClosurePreflightArmResult::declined();
        // Arming again for the same reservation hands back the token of the plan already running
        // and leaves that plan as it is, with its handler and serial. A plan that has signalled
        // its terminal does not count as running.
        if (const auto mapped = state.preflightPlanIDByReservationID.find(reservation.id); mapped != state.preflightPlanIDByReservationID.end()) {
            const auto existing = state.preflightPlansByID.find(mapped->second);
            if (existing != state.preflightPlansByID.end() && !existing->second.terminalSignaled) {
                return WindowClosurePreflightArmResult::waitingForFallback(existing->second.token);
            }
        }
        const auto& allowed = request.allowedDestroyedProcessFallbackIdentities;
        // The window being destroyed can't also be a permitted place for focus to land.
        if (allowed.contains(request.destroyedNativeIdentity)) return WindowClosurePreflightArmResult::declined();

        // The authorisation must still be what the live displacement says.
        const auto stored = state.displacementsByTrackingID.find(request.destroyedTrackingID);
        // Null when the displacement has gone since the authorisation was made. Each branch that
        // depends on it tests d before reading it.
        const FocusDisplacement* d = stored == state.displacementsByTrackingID.end() ? nullptr : &stored->second;
        std::optional<Uuid> adopted;
        const auto& accounting = authorization.fallbackAccounting;
        const auto* token = correlatedDisplacement(authorization.basis);
        // This case needs a displacement token, and the token, the accounting and the live
        // displacement must share one id. Comparing the two fallback identities is not enough,
        // because two empty optionals are equal, so presence is tested as well.
        if (const auto* ordinary = accountingAs<WindowClosureFallbackAccounting::ReconciledOrdinarily>(accounting)) {
            const bool valid = token && token->id == ordinary->displacementID && d && d->id == token->id &&
                               d->provenance == FocusDisplacementProvenance::reconciledOrdinarily && d->fallbackWasPreexistingCanonical &&
                               authorization.fallbackWasPreexistingCanonical && d->fallbackNativeIdentity == authorization.fallbackNativeIdentity &&
                               authorization.fallbackNativeIdentity && allowed.contains(*authorization.fallbackNativeIdentity);
            if (!valid) return WindowClosurePreflightArmResult::declined();
            adopted = ordinary->displacementID;
        } else if (const auto* withheld = accountingAs<WindowClosureFallbackAccounting::WithheldByReservation>(accounting)) {
            // A null token is accepted here because a CurrentlyFocused basis can also carry
            // withheld accounting. The displacement must still belong to this very reservation,
            // otherwise its ownership could be taken from somebody else.
            const bool tokenMatches = !token || (token->id == withheld->displacementID && d && d->fallbackWasPreexistingCanonical);
            const bool valid = tokenMatches && withheld->reservationID == reservation.id && d && d->id == withheld->displacementID &&
                               d->owner == FocusDisplacementOwner::reservation(reservation.id) &&
                               d->provenance == FocusDisplacementProvenance::withheldCallback &&
                               d->fallbackNativeIdentity == withheld->fallbackNativeIdentity;
            if (!valid) return WindowClosurePreflightArmResult::declined();
            adopted = withheld->displacementID;
        } else if (!accountingAs<WindowClosureFallbackAccounting::None>(accounting) || token) {
            // Without either accounting, only a basis that carries no displacement token is
            // accepted, and nothing is adopted.
            return WindowClosurePreflightArmResult::declined();
        }
        const auto& fallback = authorization.fallbackNativeIdentity;
        if (fallback && (!reservation.permitsFallback(*fallback) || !allowed.contains(*fallback))) return WindowClosurePreflightArmResult::declined();

        // One plan at a time, whatever its reservation or WorkArea.
        std::vector<Uuid> others;
        // The ids are copied first because removePreflightPlan erases from the map being walked.
        // All declines lie above this point, so a refused request leaves the running plan alone.
        for (const auto& [id, plan] : state.preflightPlansByID) others.push_back(id);
        for (const auto& id : others) {
            if (auto terminal = removePreflightPlan(id, WindowClosureFailureCode::superseded, state)) superseded.push_back(std::move(*terminal));
        }
        // The profile revision comes from the request if it has one, else from the reservation's
        // baseline, else from the legacy value. The deadline is the reservation's own, so arming a
        // plan does not extend the time allowed.
        WindowClosurePreflightFocusPlanToken planToken{
            .id = planID,
            .reservationID = reservation.id,
            .profileID = request.profileID,
            .sourceProfileRevision = request.sourceProfileRevision ? *request.sourceProfileRevision
                                     : reservation.baseline       ? reservation.baseline->profileRevision
                                                                  : legacyProfileRevision_,
            .workAreaID = request.workAreaID,
            .operationGeneration = request.operationGeneration,
            .knownIntentRevision = state.knownIntentRevision,
            .deadlineUptime = reservation.deadlineUptime,
            .destroyedTrackingID = request.destroyedTrackingID,
            .destroyedNativeIdentity = request.destroyedNativeIdentity,
            .destructionObservedAtUptime = request.destructionObservedAtUptime,
            .returnCandidateTrackingIDs = request.returnCandidateTrackingIDs,
            .fallbackRestorationStates = request.fallbackRestorationStates,
            .visibleTarget = request.visibleTarget,
            .preservesLogicalEmptyFocus = request.preservesLogicalEmptyFocus};
        // A known fallback starts the plan as claimed, an unknown one as armed and still waiting.
        // The serial is raised before it is stored, so each plan gets a higher number than the one
        // before, and activePreflightPlanID can use it to break ties.
        PreflightFocusPlan plan{.token = planToken,
                                .currentProfileRevision = planToken.sourceProfileRevision,
                                .authorizationBasis = authorization.basis,
                                .allowedDestroyedProcessFallbackIdentities = allowed,
                                .fallbackAccounting = accounting,
                                .successorTrackingID = request.successorTrackingID,
                                .successorNativeIdentity = request.successorNativeIdentity,
                                .successorPID = request.successorPID,
                                .readiness = request.readiness,
                                .focusProgress = {.phase = fallback ? WindowClosureFocusProgress::Phase::claimed : WindowClosureFocusProgress::Phase::armed},
                                .requiresBroadReconciliation = true,
                                .onTerminal = request.onTerminal,
                                .armingSerial = ++state.preflightArmingSerial};
        // The plan map and the reservation map are filled together, since lookups by reservation
        // go through both. removePreflightPlan undoes the pair.
        state.preflightPlansByID.insert_or_assign(planID, std::move(plan));
        state.preflightPlanIDByReservationID[reservation.id] = planID;
        if (adopted) {
            // Looked up afresh because superseding the other plans may have erased displacements,
            // which would leave the earlier pointer dangling. Changing the owner is what later
            // lets removePreflightPlan recognise the displacement as this plan's to settle.
            const auto displacement = state.displacementsByTrackingID.find(request.destroyedTrackingID);
            if (displacement != state.displacementsByTrackingID.end() && displacement->second.id == *adopted) {
                displacement->second.owner = FocusDisplacementOwner::preflightPlan(planID);
            }
        }
        // Set only once the plan is installed, so declines and repeated arming start no second
        // watchdog.
        toSchedule = planToken;
        if (!fallback) return WindowClosurePreflightArmResult::waitingForFallback(planToken);
        if (request.successorIsCurrent && *fallback == request.successorNativeIdentity) return WindowClosurePreflightArmResult::alreadyOnSuccessor(planToken);
        return WindowClosurePreflightArmResult::correctNow(planToken, *fallback);
    });
    // Handlers are the callers' code and may call back into the coordinator, so they run without
    // the state lock.
    for (const auto& terminal : superseded) terminal.deliver();
    if (toSchedule) {
        const double delay = toSchedule->deadlineUptime - now;
        // With a deadline of 12.5 and now at 10.0 the watchdog fires after 2.5. It holds only the
        // plan id, so if the plan has ended by then the cancel finds nothing and does nothing.
        scheduleChecked(*watchdogScheduler_, std::isnan(delay) ? 0 : delay, [planID](WindowClosureFocusCoordinator& coordinator) {
            coordinator.cancelPreflightFocusPlan(planID, WindowClosureFailureCode::expired);
        });
    }
    return result;
}

// Picks the live plan with the latest destruction, and on a tie the one armed first. For
// destructions at 10, 12 and 12 with serials 1, 3 and 2, the plan with serial 2 wins. The order of
// the map therefore has no influence.
std::optional<Uuid> WindowClosureFocusCoordinator::activePreflightPlanID(double now, const State& state) {
    const PreflightFocusPlan* active = nullptr;
    for (const auto& [id, plan] : state.preflightPlansByID) {
        if (!planIsLive(plan, now, state)) continue;
        const double destroyedAt = plan.token.destructionObservedAtUptime;
        if (!active || destroyedAt > active->token.destructionObservedAtUptime ||
            (destroyedAt == active->token.destructionObservedAtUptime && plan.armingSerial < active->armingSerial)) {
            active = &plan;
        }
    }
    if (!active) return std::nullopt;
    return active->token.id;
}

// A reservation that maps to an existing plan is answered by that plan alone: if it is no longer
// live the result is empty, not some other plan. Only a missing id, or one that leads to no plan,
// falls through to the active plan.
std::optional<WindowClosurePreflightFocusPlanToken> WindowClosureFocusCoordinator::activePreflightFocusPlanToken(const std::optional<Uuid>& reservationID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) -> std::optional<WindowClosurePreflightFocusPlanToken> {
        if (reservationID) {
            const auto mapped = state.preflightPlanIDByReservationID.find(*reservationID);
            if (mapped != state.preflightPlanIDByReservationID.end()) {
                const auto plan = state.preflightPlansByID.find(mapped->second);
                if (plan != state.preflightPlansByID.end()) {
                    if (!planIsLive(plan->second, now, state)) return std::nullopt;
                    return plan->second.token;
                }
            }
        }
        const auto active = activePreflightPlanID(now, state);
        if (!active) return std::nullopt;
        return state.preflightPlansByID.at(*active).token;
    });
}

bool WindowClosureFocusCoordinator::preflightPlanFocusesProcess(std::int32_t pid) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        if (state.isShuttingDown) return false;
        // Compares the successor's process, not that of the destroyed window, and ignores plans
        // that are no longer live.
        return std::any_of(state.preflightPlansByID.begin(), state.preflightPlansByID.end(),
                           [&](const auto& each) { return each.second.successorPID == pid && planIsLive(each.second, now, state); });
    });
}

// Removal under the lock decides who ends the plan. If the watchdog and a caller both try, the
// second finds no plan, returns empty and delivers nothing, so the terminal goes out once.
std::optional<WindowClosurePreflightTerminalOutcome> WindowClosureFocusCoordinator::cancelPreflightFocusPlan(const Uuid& planID,
                                                                                                             WindowClosureFailureCode reason) {
    const auto terminal = state_.withLock([&](State& state) { return removePreflightPlan(planID, reason, state); });
    if (!terminal) return std::nullopt;
    terminal->deliver();
    return terminal->outcome;
}

void WindowClosureFocusCoordinator::scheduleArmReevaluation(const Uuid& previousTrackingID) {
    std::vector<std::function<void()>> reevaluations = state_.withLock([&](State& state) {
        std::vector<std::function<void()>> collected;
        const auto displacement = state.displacementsByTrackingID.find(previousTrackingID);
        // Waiting reservations have nothing new to look at until the displacement exists and its
        // provenance is known.
        if (displacement == state.displacementsByTrackingID.end() || !displacement->second.provenance) return collected;
        for (auto& [identity, entry] : state.reservationsByIdentity) {
            if (entry.destroyedTrackingID != previousTrackingID || entry.armReevaluationScheduled || !entry.armReevaluation) continue;
            // Marked under the same lock that collects the callback, so a second call for this
            // window can't queue it twice. The entry keeps its own copy of the callback.
            entry.armReevaluationScheduled = true;
            collected.push_back(entry.armReevaluation);
        }
        return collected;
    });
    for (auto& reevaluate : reevaluations) {
        // Handed to the scheduler with no delay, so the callback does not run under the state lock
        // taken above.
        scheduleChecked(*scheduler_, 0, [reevaluate = std::move(reevaluate)](WindowClosureFocusCoordinator&) { reevaluate(); });
    }
}

// Expects the state lock to be held, and returns the terminal for the caller to deliver after
// releasing it. It settles the plan, its reservation and its displacement together, so none of
// them outlives the others by accident.
std::optional<WindowClosureFocusCoordinator::PendingPreflightTerminal> WindowClosureFocusCoordinator::removePreflightPlan(
    Uuid planID, WindowClosureFailureCode reason, State& state) {
    const auto found = state.preflightPlansByID.find(planID);
    if (found == state.preflightPlansByID.end()) return std::nullopt;
    // Moved out before the erase because the rest of the function still reads the plan.
    PreflightFocusPlan plan = std::move(found->second);
    state.preflightPlansByID.erase(found);
    pruneCollateralEffectKeys(state);
    // A plan that has already signalled is merely dropped from the map. Its reservation and
    // displacement are left untouched and no second terminal is produced.
    if (plan.terminalSignaled) return std::nullopt;
    plan.terminalSignaled = true;
    state.preflightPlanIDByReservationID.erase(plan.token.reservationID);

    std::optional<ReservationEntry> reservation;
    const auto entry = state.reservationsByIdentity.find(plan.token.destroyedNativeIdentity);
    // The reservation goes only if it is still the one this plan was armed for. Another one stored
    // under the same window identity stays.
    if (entry != state.reservationsByIdentity.end() && entry->second.token.id == plan.token.reservationID) {
        reservation = std::move(entry->second);
        state.reservationsByIdentity.erase(entry);
        pruneCollateralEffectKeys(state);
    }
    std::optional<PendingTerminalReconciliationStart> reconciliation;
    const auto displacement = state.displacementsByTrackingID.find(plan.token.destroyedTrackingID);
    if (displacement != state.displacementsByTrackingID.end() && displacement->second.owner == FocusDisplacementOwner::preflightPlan(planID)) {
        // A copy, because the map entry is erased further down while its tracking id is still in
        // use, and the reconciliation call may change the state as well.
        const FocusDisplacement owned = displacement->second;
        reconciliation = createTerminalReconciliation(owned, plan.token.destroyedNativeIdentity, plan.currentProfileRevision,
                                                      plan.token.operationGeneration, plan.successorTrackingID, plan.successorNativeIdentity,
                                                      reservation ? reservation->releaseGenericWork : std::function<void()>{}, {}, state);
        // When no reconciliation takes the displacement over, passive suppression is installed in
        // its place and the displacement is removed.
        if (!reconciliation) {
            installPassiveSuppression(owned, plan.token.destroyedNativeIdentity, state);
            state.displacementsByTrackingID.erase(owned.previousTrackingID);
        }
    }
    // The release callback has one taker. A reconciliation that was created received it above,
    // otherwise the terminal carries it, and running it from both would release the same work
    // twice.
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

}  // namespace corvane
