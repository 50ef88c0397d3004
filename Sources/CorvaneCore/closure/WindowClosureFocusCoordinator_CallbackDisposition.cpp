/*
 * Decides what a focus callback means while a window closure is being handled: reconcile it
 * ordinarily, withhold it, answer it with a correction, count it as evidence of the successor, or
 * cancel and reconcile. An active preflight plan is asked first, and reservations are consulted
 * when there is none. Both paths record the window that took focus as a displacement keyed by the
 * closed window's tracking ID, and its owner field says which reservation, plan or handoff holds
 * it. When an unrelated window takes focus, that ownership and the held work move to a callback
 * handoff stored by ID. Decisions and map changes happen under the state lock, while terminal
 * delivery and scheduling wait until it is released.
 */
#include <algorithm>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

using PreflightDisposition = WindowClosurePreflightCallbackDisposition;
using Phase = WindowClosureFocusProgress::Phase;

// The drain after a verified plan within which its fallback's return may
// still be corrected once.
constexpr double kLateCorrectionDrain = 0.25;

}  // namespace

// What must outlive the lock leaves it through locals: planCallbackDisposition fills terminal by
// reference, and the lambda sets reevaluatedTrackingID. The returned disposition itself carries a
// handoff if one was made.
WindowClosurePreflightCallbackDisposition WindowClosureFocusCoordinator::preflightCallbackDisposition(const WindowClosurePreflightCallback& callback) {
    // A time supplied by the callback wins over the clock. The one value serves the deadline
    // checks of the whole decision, so two checks cannot disagree about whether a deadline has
    // passed.
    const double now = callback.now.value_or(clock_->uptime());
    const std::optional<UserInputMark> userInput = currentUserInput();
    std::optional<PendingPreflightTerminal> terminal;
    std::optional<Uuid> reevaluatedTrackingID;
    const PreflightDisposition disposition = state_.withLock([&](State& state) {
        // During shutdown the callback is left to ordinary reconciliation and no plan, reservation
        // or displacement is touched.
        if (state.isShuttingDown) return PreflightDisposition::ordinary();
        // The map's at throws on a missing key, so the ID returned here has to name a plan that is
        // still stored. The plan is passed on by reference and may be erased during the decision,
        // so it must not be used afterwards.
        const auto active = activePreflightPlanID(now, state);
        PreflightDisposition decided = active ? planCallbackDisposition(callback, state.preflightPlansByID.at(*active), now, userInput, terminal, state)
                                     : reservationCallbackDisposition(callback, now, state);
        // The disposition names the displacement by its own ID, but re-evaluation is scheduled by
        // tracking ID, hence the search. It runs for a repeated withholding as well as for a newly
        // recorded one.
        if (decided.kind == PreflightDisposition::Kind::withholdReservation) {
            for (const auto& [trackingID, displacement] : state.displacementsByTrackingID) {
                if (displacement.id == decided.displacementID) reevaluatedTrackingID = trackingID;
            }
        }
        return decided;
    });
    // Delivered after withLock has returned, so that whatever the terminal handler does runs
    // outside the state lock.
    if (terminal) terminal->deliver();
    // Both the reservation path and the plan path can produce a handoff, and both store its entry
    // before the lock is released. The timer therefore finds it in the map unless something else
    // has removed it by then. The ID is copied into the task because the disposition goes back to
    // the caller.
    if (disposition.handoff) {
        const Uuid handoffID = disposition.handoff->id;
        scheduleChecked(*scheduler_, kCallbackHandoffRetirementHold,
                        [handoffID](WindowClosureFocusCoordinator& coordinator) { coordinator.expireCallbackHandoff(handoffID); });
    }
    if (reevaluatedTrackingID) scheduleArmReevaluation(*reevaluatedTrackingID);
    return disposition;
}

// Works in two stages. If exactly one live reservation already owns a displacement, the callback
// is judged against that one. Otherwise, with none or with several, the callback may still start a
// new displacement through the reservation it names as its candidate.
WindowClosurePreflightCallbackDisposition WindowClosureFocusCoordinator::reservationCallbackDisposition(const WindowClosurePreflightCallback& callback,
                                                                                                       double now, State& state) {
    const auto& event = callback.eventNativeIdentity;
    // The callback counts when it names a window, the system's fresh focus is that same window,
    // and its process is in front. An event for a window of pid 40 while pid 52 is frontmost goes
    // to ordinary reconciliation.
    if (!event || event != callback.freshGlobalNativeIdentity || callback.freshFrontmostPID != event->process.pid) return PreflightDisposition::ordinary();

    // The one displacement a live reservation owns.
    FocusDisplacement* owned = nullptr;
    // Both pointers refer to elements inside the state maps and stay usable until the reservation
    // is erased further down.
    ReservationEntry* owner = nullptr;
    int liveOwned = 0;
    for (auto& [trackingID, displacement] : state.displacementsByTrackingID) {
        if (!displacement.owner || displacement.owner->kind != FocusDisplacementOwner::Kind::reservation) continue;
        for (auto& [identity, entry] : state.reservationsByIdentity) {
            // A reservation is live while now is strictly before its deadline and no newer known
            // intent has arrived. With a deadline of 10.0, a callback handled at 9.9 still finds
            // it and one handled at 10.0 does not.
            if (entry.token.id != displacement.owner->id || !(now < entry.token.deadlineUptime) ||
                entry.token.knownIntentRevision != state.knownIntentRevision) {
                continue;
            }
            // With several live owners the pointers hold just the last pair found, which is why
            // they are used only when the count is one.
            ++liveOwned;
            owned = &displacement;
            owner = &entry;
            break;
        }
    }
    if (liveOwned == 1) {
        // Copied because the token it comes from disappears with the reservation, while the
        // handoff still needs the ID.
        const Uuid reservationID = owner->token.id;
        // A repeat of the fallback already recorded is withheld again under the same displacement,
        // so duplicates change nothing in the maps.
        if (owned->fallbackNativeIdentity == event) return PreflightDisposition::withholdReservation(reservationID, owned->id);
        if (owner->collateralFocusNativeIdentity == event) {
            // The collateral repair's own focus echoes back once, inside
            // the window it was issued for.
            const bool inWindow = owner->collateralFocusTransitionID && owner->collateralFocusIssuedAtUptime &&
                                  *owner->collateralFocusIssuedAtUptime <= callback.observedAtUptime + kCallbackLead &&
                                  owner->collateralFocusCallbackDeadlineUptime &&
                                  *owner->collateralFocusCallbackDeadlineUptime >= callback.observedAtUptime;
            // The five fields are cleared whether or not the window matched, so a second callback
            // for the same window is not taken for the echo again. With an issue time of 5.0 and a
            // deadline of 5.5, a callback observed at 5.3 is withheld, while one observed at 5.6
            // goes on to the handoff checks below.
            owner->collateralFocusNativeIdentity.reset();
            owner->collateralFocusProcessIdentity.reset();
            owner->collateralFocusTransitionID.reset();
            owner->collateralFocusIssuedAtUptime.reset();
            owner->collateralFocusCallbackDeadlineUptime.reset();
            if (inWindow) return PreflightDisposition::withholdReservation(reservationID, owned->id);
        }
        // A handoff needs a profile and an operation generation to describe itself. Without
        // either, the callback is reconciled ordinarily and the reservation keeps its
        // displacement.
        if (owned->profileID.empty() || !owned->operationGeneration) return PreflightDisposition::ordinary();
        // Someone else's focus: the reservation gives up its claim and hands
        // this very callback over to ordinary reconciliation.
        const WindowClosureObservationHandoff handoff{.id = makeUuid(),
                                                      .callbackNativeIdentity = *event,
                                                      .callbackObservedAtUptime = callback.observedAtUptime,
                                                      .predecessorOwner = FocusDisplacementOwner::reservation(reservationID),
                                                      .profileID = owned->profileID,
                                                      .profileRevision = owned->sourceProfileRevision,
                                                      .nativeSpaceID = owned->profileID,
                                                      .knownIntentRevision = state.knownIntentRevision,
                                                      .operationGeneration = *owned->operationGeneration,
                                                      .visibleTarget = owned->visibleTarget};
        // The displacement stays in its map and changes owner before the reservation goes away, so
        // it does not point at an owner that no longer exists.
        owned->owner = FocusDisplacementOwner::callbackHandoff(handoff.id);
        // The two work callbacks are moved out of the reservation, which has to happen before the
        // erase. From here on the handoff entry is what holds them.
        CallbackHandoffEntry entry{.token = handoff,
                                   .displacementID = owned->id,
                                   .destroyedNativeIdentity = owner->token.nativeIdentity,
                                   .releaseGenericWork = std::move(owner->releaseGenericWork),
                                   .beginTerminalReconciliation = std::move(owner->beginTerminalReconciliation)};
        // The key is copied because the token lies inside the entry being erased. After the erase,
        // owner is dangling and must not be read.
        const NativeWindowIdentity reservedIdentity = owner->token.nativeIdentity;
        state.reservationsByIdentity.erase(reservedIdentity);
        pruneCollateralEffectKeys(state);
        state.callbackHandoffsByID.insert_or_assign(handoff.id, std::move(entry));
        return PreflightDisposition::cancelReservationAndReconcile(handoff);
    }
    // Starting a displacement takes an eligible fallback, a candidate reservation and the profile
    // revision the callback was seen under. If one is missing there is nothing to match against.
    if (!callback.fallbackIsEligible || !callback.reservationCandidateID || !callback.callbackProfileRevision) return PreflightDisposition::ordinary();
    return recordReservationWithheldDisplacement(callback, now, state);
}

// Filters the reservations down to the one this callback can belong to, then records the focused
// window as its fallback. The event identity is dereferenced unchecked, so callers must have
// established that it is set, as reservationCallbackDisposition does at its start.
WindowClosurePreflightCallbackDisposition WindowClosureFocusCoordinator::recordReservationWithheldDisplacement(const WindowClosurePreflightCallback& callback,
                                                                                                              double now, State& state) {
    const NativeWindowIdentity& event = *callback.eventNativeIdentity;
    const auto& current = state.focusBaseline;
    std::vector<ReservationEntry*> matches;
    for (auto& [identity, entry] : state.reservationsByIdentity) {
        const auto& token = entry.token;
        if (token.id != callback.reservationCandidateID || !(now < token.deadlineUptime) || token.knownIntentRevision != state.knownIntentRevision) {
            continue;
        }
        // The baseline must have been taken under the same profile revision the callback reports,
        // otherwise its window lists describe another arrangement.
        if (!token.baseline || token.baseline->profileRevision != callback.callbackProfileRevision) continue;
        const auto& baseline = *token.baseline;
        // The closed window must have held the focus in the baseline, and the callback must name a
        // different window that the token permits as fallback.
        if (baseline.focusedNativeIdentity != token.nativeIdentity || event == token.nativeIdentity || !token.permitsFallback(event)) continue;
        // The fallback must have been among the baseline's canonical windows. The exception is a
        // reservation that preserves a logical empty focus and has a visible target, where an
        // unlisted window is accepted too.
        if (!((entry.preservesLogicalEmptyFocus && entry.visibleTarget) || baseline.canonicalNativeIdentities.contains(event))) continue;
        const double destroyedAt = token.destructionObservedAtUptime;
        // Both ends are inclusive. For a close observed at 20.0, the callback may lie from
        // kCallbackLead before 20.0 up to kFirstFallbackCallbackWindow after it.
        if (!(destroyedAt - kCallbackLead <= callback.observedAtUptime && callback.observedAtUptime <= destroyedAt + kFirstFallbackCallbackWindow)) continue;
        // Generations are compared when both sides have one. A missing generation on either side
        // does not rule the reservation out.
        if (callback.operationGeneration && token.operationGeneration && *callback.operationGeneration != *token.operationGeneration) continue;
        // The current baseline must still agree with the reservation's on profile, revision and
        // focused window. If focus has been recorded elsewhere since, this callback is no longer
        // the first fallback after that close.
        if (!current || current->profileID != baseline.profileID || current->profileRevision != baseline.profileRevision ||
            current->focusedNativeIdentity != baseline.focusedNativeIdentity) {
            continue;
        }
        matches.push_back(&entry);
    }
    // Two matches are treated like none: the callback cannot be attributed to one closure, so it
    // is reconciled ordinarily. The tracking ID is required because it becomes the key of the
    // displacement.
    if (matches.size() != 1 || !matches.front()->token.baseline || !matches.front()->token.baseline->focusedTrackingID) return PreflightDisposition::ordinary();
    ReservationEntry& entry = *matches.front();
    const WindowClosureFocusBaselineSnapshot& baseline = *entry.token.baseline;
    // A fallback without a restoration state is still recorded, with both the state and the
    // fallback work area left empty.
    const auto restoration = entry.fallbackRestorationStates.find(event);
    const bool restores = restoration != entry.fallbackRestorationStates.end();
    FocusDisplacement displacement{.profileID = baseline.profileID,
                                   .sourceProfileRevision = baseline.profileRevision,
                                   .previousTrackingID = *baseline.focusedTrackingID,
                                   .previousNativeIdentity = baseline.focusedNativeIdentity,
                                   .previousWorkAreaID = baseline.workAreaID,
                                   .fallbackNativeIdentity = event,
                                   .fallbackWasPreexistingCanonical = baseline.canonicalNativeIdentities.contains(event),
                                   .fallbackRestorationState = restores ? std::optional(restoration->second) : std::nullopt,
                                   .observedAtUptime = callback.observedAtUptime,
                                   .operationGeneration = entry.token.operationGeneration,
                                   .visibleTarget = entry.visibleTarget,
                                   .preservesLogicalEmptyFocus = entry.preservesLogicalEmptyFocus,
                                   .id = makeUuid(),
                                   .fallbackWorkAreaID = restores ? std::optional(restoration->second.workAreaID) : std::nullopt,
                                   .knownIntentRevision = state.knownIntentRevision,
                                   .owner = FocusDisplacementOwner::reservation(entry.token.id),
                                   .provenance = FocusDisplacementProvenance::withheldCallback};
    // Replaces whatever was stored under this tracking ID. The displacement is passed as a copy
    // because its IDs are read again below.
    state.displacementsByTrackingID.insert_or_assign(displacement.previousTrackingID, displacement);
    entry.destroyedTrackingID = displacement.previousTrackingID;
    // The withholding result makes preflightCallbackDisposition schedule a re-evaluation for this
    // tracking ID once the lock is released, so the flag starts out false for the new
    // displacement.
    entry.armReevaluationScheduled = false;
    return PreflightDisposition::withholdReservation(entry.token.id, displacement.id);
}

// The order of the checks carries the meaning: evidence for the successor and late reports are
// sorted out first, because the stricter checks further down would cancel the plan over them.
// After cancel or a handoff transfer the plan reference must not be used, so those branches return
// at once.
WindowClosurePreflightCallbackDisposition WindowClosureFocusCoordinator::planCallbackDisposition(const WindowClosurePreflightCallback& callback,
                                                                                                PreflightFocusPlan& plan, double now,
                                                                                                const std::optional<UserInputMark>& userInput,
                                                                                                std::optional<PendingPreflightTerminal>& terminal,
                                                                                                State& state) {
    // A copy, since the cancel and transfer paths still need the ID after the plan has left the
    // map.
    const Uuid planID = plan.token.id;
    // Ends the plan as superseded and leaves its terminal in the caller's variable, to be
    // delivered after the lock is released.
    const auto cancel = [&] {
        terminal = removePreflightPlan(planID, WindowClosureFailureCode::superseded, state);
        return PreflightDisposition::ofPlan(PreflightDisposition::Kind::cancelAndReconcile, planID);
    };
    const auto& event = callback.eventNativeIdentity;
    const auto& fresh = callback.freshGlobalNativeIdentity;
    const auto& successor = plan.successorNativeIdentity;
    const NativeWindowIdentity& destroyed = plan.token.destroyedNativeIdentity;
    const double destroyedAt = plan.token.destructionObservedAtUptime;
    const double observed = callback.observedAtUptime;

    // A callback observed earlier than the close by more than the lead belongs to the time before
    // it. It is reconciled ordinarily and the plan stays as it is.
    if (observed < destroyedAt - kCallbackLead) return PreflightDisposition::ordinary();
    if (callback.operationGeneration && *callback.operationGeneration != plan.token.operationGeneration) return cancel();
    // The deadline itself counts as expired: with a deadline of 30.0, a callback handled at
    // exactly 30.0 cancels the plan.
    if (plan.token.deadlineUptime <= now) return cancel();
    // The successor is tested for presence first because two empty optionals compare equal.
    // Without that test, a plan with no successor and a system reporting no focus would look like
    // a match.
    const bool successorIsFocusedAndFront = successor && fresh == successor && callback.freshFrontmostPID == plan.successorPID;
    // The successor reporting the focus the plan itself is giving it is no
    // first fallback, however long after the close it comes: Corvane's own
    // focus work under way at the close holds the plan's focus back.
    // Nor is a report of the closed window's own focus while the successor
    // stands focused and in front: the closed window cannot have the focus
    // any more, so it is the focus it had before the close, reported late
    // (named, or by its process alone when seen no later than the close).
    const bool focusingSuccessor = plan.focusProgress.phase == Phase::executing || plan.focusProgress.phase == Phase::verified;
    const bool closedWindowsOwnFocus = event == destroyed || (!event && callback.eventProcessIdentity == destroyed.process && observed <= destroyedAt);
    // On the successor's side the process is enough, so a callback that names no window still
    // counts while the fresh focus is the successor itself. This stands before the time limit
    // below, which would cancel a plan that has no fallback accounted for yet.
    if (successorIsFocusedAndFront && focusingSuccessor && (callback.eventProcessIdentity == successor->process || closedWindowsOwnFocus)) {
        return PreflightDisposition::ofPlan(PreflightDisposition::Kind::successorEvidence, planID);
    }
    const bool accountsNothing = std::holds_alternative<WindowClosureFallbackAccounting::None>(plan.fallbackAccounting.value);
    // The limit applies to the first fallback. Once one is accounted for, later callbacks are
    // bound by the plan's deadline instead.
    if (accountsNothing && observed > destroyedAt + kFirstFallbackCallbackWindow) return cancel();

    // Focus fell straight to the successor, so there is nothing to correct. An armed plan records
    // it as its fallback and becomes claimed; in a later phase the callback is evidence and
    // changes nothing. The displacement is installed first, so that a refusal cancels before
    // accounting or phase has been altered.
    if (successorIsFocusedAndFront && event == successor && callback.fallbackIsEligible) {
        if (plan.focusProgress.phase != Phase::armed) return PreflightDisposition::ofPlan(PreflightDisposition::Kind::successorEvidence, planID);
        if (!installPreflightWithheldDisplacement(plan, *successor, observed, state)) return cancel();
        plan.fallbackAccounting.value = WindowClosureFallbackAccounting::WithheldByPreflightPlan{planID, *successor, observed};
        plan.focusProgress.phase = Phase::claimed;
        return PreflightDisposition::ofPlan(PreflightDisposition::Kind::successorEvidence, planID);
    }
    // The plan already took its fallback and moves focus to the successor,
    // yet a callback names the window the window manager fell back to while
    // the system no longer reports that window both focused and in front:
    // the window manager's activation reached the plan late, behind the
    // plan's own focus. It is no new choice and leaves the plan be.
    const bool eventIsFocusedAndFront = event && event == fresh && callback.freshFrontmostPID == event->process.pid;
    if (plan.focusProgress.phase != Phase::armed && event && !eventIsFocusedAndFront &&
        isWindowManagersFallbackUnderLock(*event, userInput, now, state)) {
        return PreflightDisposition::ofPlan(PreflightDisposition::Kind::withhold, planID);
    }

    // A callback that names no window while the system shows exactly the
    // fallback the plan already holds, focused and in front, brings nothing
    // new when nothing was pressed since the close: a focus change from
    // before the close reported late, or one the platform could not name.
    // The plan goes on correcting that fallback.
    if (!event && plan.focusProgress.phase != Phase::armed && fresh && callback.freshFrontmostPID == fresh->process.pid &&
        planHoldsFallback(planID, *fresh, state) && userHasNotActedSinceClose(plan, userInput, state)) {
        return PreflightDisposition::ofPlan(PreflightDisposition::Kind::withhold, planID);
    }

    // There are two ways to be allowed. A window in the plan's allowed set passes if it shares the
    // closed window's process or if the reservation's token permits it. When the closed window
    // belonged to pid 40, a listed window of pid 40 passes even with no reservation left, while a
    // listed one of pid 52 needs the token's permission. Failing that, the window manager's own
    // choice may still qualify.
    const auto isAllowedFallback = [&](const NativeWindowIdentity& identity) {
        const auto entry = state.reservationsByIdentity.find(destroyed);
        const bool permitted = identity.process == destroyed.process ||
                               (entry != state.reservationsByIdentity.end() && entry->second.token.permitsFallback(identity));
        // The window manager's own choice on the closing Desktop, the user
        // having pressed nothing since the close, is the plan's fallback too.
        return (permitted && plan.allowedDestroyedProcessFallbackIdentities.contains(identity)) ||
               isWindowManagersFallbackUnderLock(identity, userInput, now, state);
    };
    // The callback has to be consistent, with the named window focused, in front and eligible,
    // before it may take over from the plan. If the transfer is refused, the next check cancels
    // the plan, since the window is still not an allowed fallback.
    if (event && event == fresh && callback.freshFrontmostPID == event->process.pid && callback.fallbackIsEligible && *event != destroyed &&
        event != successor && !isAllowedFallback(*event)) {
        // An unrelated window took focus: the plan hands this callback over.
        if (auto transfer = transferPreflightPlanToExactCallbackHandoff(planID, *event, observed, state)) {
            terminal = std::move(transfer->terminal);
            return PreflightDisposition::cancelReservationAndReconcile(std::move(transfer->handoff));
        }
    }
    // Beyond this point the event is set, equals the fresh focus, is in front and eligible, is not
    // the closed window and is an allowed fallback. The remaining branches rely on that without
    // testing it again.
    if (!event || !fresh || *event != *fresh || callback.freshFrontmostPID != event->process.pid || !callback.fallbackIsEligible ||
        *event == destroyed || !isAllowedFallback(*event)) {
        return cancel();
    }
    const NativeWindowIdentity& fallback = *event;
    const auto stored = state.displacementsByTrackingID.find(plan.token.destroyedTrackingID);
    // This may be a displacement held by someone else or by no one. Whether the plan holds it is
    // kept apart in ownedByPlan, because the ordinarily reconciled case below compares IDs without
    // asking for the owner.
    const FocusDisplacement* owned = stored == state.displacementsByTrackingID.end() ? nullptr : &stored->second;
    const bool ownedByPlan = owned && owned->owner == FocusDisplacementOwner::preflightPlan(planID);

    // The late correction is claimed last, after owner and window have matched. A different
    // fallback or a refused claim cancels the plan.
    if (plan.focusProgress.phase == Phase::verified) {
        if (ownedByPlan && owned->fallbackNativeIdentity == fallback &&
            plan.focusProgress.claimLateCorrection(observed, now, plan.token.deadlineUptime, kLateCorrectionDrain, callback.minimumCorrectionBudget)) {
            return PreflightDisposition::correct(planID, fallback);
        }
        return cancel();
    }
    // Judges a callback once a fallback is on record. With A accounted for and S as successor, A
    // again is withheld, S is evidence, and a third window B cancels the plan. If A is itself the
    // successor, its repeat is evidence too.
    const auto repeatsAccounted = [&](const NativeWindowIdentity& accounted) {
        if (fallback == accounted) return PreflightDisposition::ofPlan(fallback == successor ? PreflightDisposition::Kind::successorEvidence : PreflightDisposition::Kind::withhold, planID);
        if (fallback == successor) return PreflightDisposition::ofPlan(PreflightDisposition::Kind::successorEvidence, planID);
        return cancel();
    };
    const auto& accounting = plan.fallbackAccounting.value;
    // Here the fallback went through ordinary reconciliation, so the same displacement with the
    // same window is the one accepted repeat. Even a different allowed window cancels.
    if (const auto* ordinary = std::get_if<WindowClosureFallbackAccounting::ReconciledOrdinarily>(&accounting)) {
        if (owned && owned->id == ordinary->displacementID && owned->fallbackNativeIdentity == fallback) {
            return PreflightDisposition::ofPlan(PreflightDisposition::Kind::withhold, planID);
        }
        return cancel();
    }
    // The fallback was first withheld by the reservation. The plan must by now own that very
    // displacement, with the ID unchanged, before a repeat is judged.
    if (const auto* reserved = std::get_if<WindowClosureFallbackAccounting::WithheldByReservation>(&accounting)) {
        if (!ownedByPlan || owned->id != reserved->displacementID || owned->provenance != FocusDisplacementProvenance::withheldCallback) return cancel();
        return repeatsAccounted(reserved->fallbackNativeIdentity);
    }
    // This accounting carries no displacement ID, so plan, owner, provenance and fallback window
    // are compared instead to confirm that the stored displacement is still the plan's.
    if (const auto* withheld = std::get_if<WindowClosureFallbackAccounting::WithheldByPreflightPlan>(&accounting)) {
        if (withheld->planID != planID || !ownedByPlan || owned->provenance != FocusDisplacementProvenance::withheldCallback ||
            owned->fallbackNativeIdentity != withheld->fallbackNativeIdentity) {
            return cancel();
        }
        return repeatsAccounted(withheld->fallbackNativeIdentity);
    }
    // The first fallback the plan sees: it owns it from now on.
    if (!installPreflightWithheldDisplacement(plan, fallback, observed, state)) return cancel();
    // Written after the displacement is in place. A repeat of this window then ends in
    // repeatsAccounted and is withheld, so it does not ask for a second correction.
    plan.fallbackAccounting.value = WindowClosureFallbackAccounting::WithheldByPreflightPlan{planID, fallback, observed};
    // A plan that is already past armed keeps its phase, so recording a fallback does not set its
    // focus work back.
    if (plan.focusProgress.phase == Phase::armed) plan.focusProgress.phase = Phase::claimed;
    if (fallback == successor) return PreflightDisposition::ofPlan(PreflightDisposition::Kind::successorEvidence, planID);
    return PreflightDisposition::correct(planID, fallback);
}

// True when the stored displacement for the plan's closed window is owned by this plan and names
// this fallback. An unknown plan, a missing displacement or one that has passed to a reservation
// or handoff gives false.
bool WindowClosureFocusCoordinator::planHoldsFallback(const Uuid& planID, const NativeWindowIdentity& fallbackNativeIdentity, const State& state) {
    const auto plan = state.preflightPlansByID.find(planID);
    if (plan == state.preflightPlansByID.end()) return false;
    const auto held = state.displacementsByTrackingID.find(plan->second.token.destroyedTrackingID);
    return held != state.displacementsByTrackingID.end() && held->second.owner == FocusDisplacementOwner::preflightPlan(planID) &&
           held->second.fallbackNativeIdentity == fallbackNativeIdentity;
}

// Records a fallback as withheld by the plan and reports whether that was possible. On false
// nothing has been changed, and planCallbackDisposition cancels the plan.
bool WindowClosureFocusCoordinator::installPreflightWithheldDisplacement(const PreflightFocusPlan& plan, const NativeWindowIdentity& fallbackNativeIdentity,
                                                                         double observedAtUptime, State& state) {
    const auto& token = plan.token;
    const auto existing = state.displacementsByTrackingID.find(token.destroyedTrackingID);
    // An owned displacement is left to its owner, even if that is this same plan. One without an
    // owner is replaced.
    if (existing != state.displacementsByTrackingID.end() && existing->second.owner) return false;
    const auto restoration = token.fallbackRestorationStates.find(fallbackNativeIdentity);
    const bool restores = restoration != token.fallbackRestorationStates.end();
    state.displacementsByTrackingID.insert_or_assign(
        token.destroyedTrackingID, FocusDisplacement{.profileID = token.profileID,
                                                     .sourceProfileRevision = plan.currentProfileRevision,
                                                     .previousTrackingID = token.destroyedTrackingID,
                                                     .previousNativeIdentity = token.destroyedNativeIdentity,
                                                     .previousWorkAreaID = token.workAreaID,
                                                     .fallbackNativeIdentity = fallbackNativeIdentity,
                                                     .fallbackWasPreexistingCanonical = true,
                                                     .fallbackRestorationState = restores ? std::optional(restoration->second) : std::nullopt,
                                                     .observedAtUptime = observedAtUptime,
                                                     .operationGeneration = token.operationGeneration,
                                                     .visibleTarget = token.visibleTarget,
                                                     .preservesLogicalEmptyFocus = token.preservesLogicalEmptyFocus,
                                                     .id = makeUuid(),
                                                     .fallbackWorkAreaID = restores ? std::optional(restoration->second.workAreaID) : std::nullopt,
                                                     .knownIntentRevision = token.knownIntentRevision,
                                                     .owner = FocusDisplacementOwner::preflightPlan(token.id),
                                                     .provenance = FocusDisplacementProvenance::withheldCallback});
    // Marks a change of focus ownership; the transfer to a callback handoff advances the same
    // counter.
    state.focusOwnershipGeneration += 1;
    return true;
}

// Ends plan and reservation together and rebuilds what they held as one handoff. The handoff goes
// into the disposition, the terminal is delivered after the lock. The plan ID is a reference read
// after the plan is erased, so it must not point into that plan; the caller passes its own copy.
std::optional<WindowClosureFocusCoordinator::CallbackHandoffTransfer> WindowClosureFocusCoordinator::transferPreflightPlanToExactCallbackHandoff(
    const Uuid& planID, const NativeWindowIdentity& callbackNativeIdentity, double observedAtUptime, State& state) {
    // Both the plan and its reservation are checked before either is
    // taken: a newer reservation of the same window keeps its held work and
    // displacement, and the caller ends the plan on its own.
    const auto found = state.preflightPlansByID.find(planID);
    // A plan whose terminal has already been signaled is refused, so its end is not reported a
    // second time.
    if (found == state.preflightPlansByID.end() || found->second.terminalSignaled) return std::nullopt;
    const auto reservation = state.reservationsByIdentity.find(found->second.token.destroyedNativeIdentity);
    if (reservation == state.reservationsByIdentity.end() || reservation->second.token.id != found->second.token.reservationID) return std::nullopt;

    // Plan and reservation are moved into locals before their entries are erased, because the
    // token, the work callbacks and the terminal handler are all needed below.
    PreflightFocusPlan plan = std::move(found->second);
    state.preflightPlansByID.erase(found);
    pruneCollateralEffectKeys(state);
    ReservationEntry entry = std::move(reservation->second);
    state.reservationsByIdentity.erase(reservation);
    pruneCollateralEffectKeys(state);
    plan.terminalSignaled = true;
    state.preflightPlanIDByReservationID.erase(plan.token.reservationID);

    const auto& token = plan.token;
    WindowClosureObservationHandoff handoff{.id = makeUuid(),
                                            .callbackNativeIdentity = callbackNativeIdentity,
                                            .callbackObservedAtUptime = observedAtUptime,
                                            .predecessorOwner = FocusDisplacementOwner::preflightPlan(planID),
                                            .profileID = token.profileID,
                                            .profileRevision = plan.currentProfileRevision,
                                            .nativeSpaceID = token.profileID,
                                            .knownIntentRevision = token.knownIntentRevision,
                                            .operationGeneration = token.operationGeneration,
                                            .visibleTarget = token.visibleTarget};
    std::optional<Uuid> displacementID;
    const auto displacement = state.displacementsByTrackingID.find(token.destroyedTrackingID);
    // The displacement moves along only if this plan owns it. If an unrelated window takes focus
    // before a fallback was recorded, the handoff is stored without a displacement ID.
    if (displacement != state.displacementsByTrackingID.end() && displacement->second.owner == FocusDisplacementOwner::preflightPlan(planID)) {
        displacement->second.owner = FocusDisplacementOwner::callbackHandoff(handoff.id);
        displacementID = displacement->second.id;
    }
    state.callbackHandoffsByID.insert_or_assign(handoff.id, CallbackHandoffEntry{.token = handoff,
                                                                                 .displacementID = displacementID,
                                                                                 .destroyedNativeIdentity = token.destroyedNativeIdentity,
                                                                                 .releaseGenericWork = std::move(entry.releaseGenericWork),
                                                                                 .beginTerminalReconciliation = std::move(entry.beginTerminalReconciliation)});
    state.focusOwnershipGeneration += 1;
    // The reservation's work callbacks now sit in the handoff entry, so the outcome says that
    // generic work is not to be released with the plan's end.
    PendingPreflightTerminal terminal{.token = token,
                                      .outcome = WindowClosurePreflightTerminalOutcome{.transitionID = plan.transitionID,
                                                                                       .releaseGenericWork = false,
                                                                                       .requiresBroadReconciliation = plan.requiresBroadReconciliation},
                                      .reason = WindowClosureFailureCode::superseded,
                                      .handler = plan.onTerminal};
    return CallbackHandoffTransfer{std::move(handoff), std::move(terminal)};
}

}  // namespace corvane
