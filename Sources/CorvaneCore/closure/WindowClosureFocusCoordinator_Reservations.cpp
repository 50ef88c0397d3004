/*
 * Tracks who may act on a window that is being destroyed, keeping at most one time-limited
 * reservation per native window identity. reserveDestruction makes the entry and a timer that
 * expires it, and resolveReservation ends it as claimed, declined or expired through
 * finishReservation. When an unclaimed reservation still owns a focus displacement, that
 * displacement can pass to a terminal reconciliation, which has its own time limit. State changes
 * happen under the state lock, while callbacks are gathered into a Released value or a local and
 * run after the lock is dropped. Retries hang off the reservation entry and are matched by
 * reservation id and ticket, so a late timer finds nothing to do.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// A promoted plan's transaction carries the reservation on until its removal
// commit ends it. Another claim of the same close, which read the model
// before the promotion, declines; that decline must not take it away.
bool promotedTransactionCarries(const WindowClosurePreflightReservation& reservation, const WindowClosureFocusCoordinator::State& state) {
    // Records whose terminal was already signaled don't count, so a decline can go through once
    // the promoted transaction has ended. The scan is linear and reads shared state, so the caller
    // must hold the state lock.
    return std::any_of(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
        const auto& record = each.second;
        return !record.terminalSignaled && record.promotedReservationID == reservation.id;
    });
}

}  // namespace

// Returns the stored token with isOwner true for the claim that made the entry, and false for a
// claim that finds a live entry or arrives during shutdown. Only the owner's two callbacks are
// stored in the entry. The reservation id and the user input mark are taken before either lock.
WindowClosureReservationClaim WindowClosureFocusCoordinator::reserveDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                                                std::optional<double> destructionObservedAtUptime,
                                                                                std::optional<std::uint64_t> operationGeneration,
                                                                                std::optional<double> now, WindowClosureGenericWorkRelease releaseGenericWork,
                                                                                WindowClosureTerminalReconciliationStart beginTerminalReconciliation) {
    const double at = now.value_or(clock_->uptime());
    // A missing, NaN or infinite observation time falls back to the claim time. With at = 100, an
    // observed 99.5 is kept, while infinity becomes 100.
    const double destroyedAt = destructionObservedAtUptime && std::isfinite(*destructionObservedAtUptime) ? *destructionObservedAtUptime : at;
    const Uuid reservationID = makeUuid();
    const std::optional<UserInputMark> userInput = currentUserInput();
    Released released;
    // The effect gate is taken first and the state lock inside it. Code that needs both must keep
    // this order, or two threads could each wait for the lock the other holds.
    const WindowClosureReservationClaim claim = explicitEffectApplicationGate_->withCriticalSection([&] {
        return state_.withLock([&](State& state) -> WindowClosureReservationClaim {
            // The deadline starts out equal to the claim time, so a token returned from the
            // shutdown branch is expired from birth and hasReservation rejects it. The real
            // deadline is filled in further down.
            WindowClosurePreflightReservation reservation{.id = reservationID,
                                                          .nativeIdentity = nativeIdentity,
                                                          .destructionObservedAtUptime = destroyedAt,
                                                          .knownIntentRevision = state.knownIntentRevision,
                                                          .operationGeneration = operationGeneration,
                                                          .deadlineUptime = at,
                                                          .userInputRevision = userInput ? std::optional(userInput->revision) : std::nullopt,
                                                          .requestedActivations = userInput ? std::optional(userInput->requestedActivations) : std::nullopt};
            // During shutdown nothing is stored, so no later step could release this caller's
            // generic work. It is queued here and delivered once the locks are gone.
            if (state.isShuttingDown) {
                released.releases.push_back(std::move(releaseGenericWork));
                return {reservation, false};
            }
            const auto existing = state.reservationsByIdentity.find(nativeIdentity);
            if (existing != state.reservationsByIdentity.end()) {
                // The deadline itself counts as expired. With a stored deadline of 12.0, a claim
                // at 11.9 gets the existing token back, and a claim at 12.0 ends the old entry and
                // goes on to become the owner.
                if (at < existing->second.token.deadlineUptime) return {existing->second.token, false};
                // An expired reservation ends here as its expiry would have.
                const WindowClosurePreflightReservation expired = existing->second.token;
                // The token passed in is a copy because this call erases the map entry it came
                // from. The existing iterator must not be used after this point.
                finishReservation(expired, WindowClosureReservationResolution::expired, at, released, state);
            }
            const auto& focused = state.focusBaseline;
            // A baseline is attached only when the closing window is the focused one. Without it
            // the entry gets no visible target or fallback states, and the focus ownership
            // generation stays as it was.
            if (focused && focused->focusedNativeIdentity == nativeIdentity) reservation.baseline = focused;
            // The lifetime runs from the claim time, not from the observed destruction. A
            // destruction seen at 99.5 and claimed at 100 expires at 100 plus the lifetime.
            reservation.deadlineUptime = at + configuration_.reservationLifetime;
            reservation.processTermination = processTermination;
            // The entry copies the token here, so the baseline, deadline and processTermination
            // have to be set beforehand. A later change to the local would reach the caller but
            // not the stored token.
            ReservationEntry entry{.token = reservation,
                                   .releaseGenericWork = std::move(releaseGenericWork),
                                   .beginTerminalReconciliation = std::move(beginTerminalReconciliation)};
            if (reservation.baseline) {
                const auto& baseline = *reservation.baseline;
                entry.visibleTarget = baseline.visibleTarget;
                entry.fallbackRestorationStates = baseline.fallbackRestorationStates;
                // True only when the focused window is the sole window tracked in its work area.
                // Focus A with the set {A} gives true, {A, B} gives false, and a missing id or set
                // gives false.
                entry.preservesLogicalEmptyFocus = baseline.focusedTrackingID && baseline.focusedWorkAreaTrackingIDs &&
                                                   *baseline.focusedWorkAreaTrackingIDs == std::unordered_set<Uuid>{*baseline.focusedTrackingID};
                // The closing window's Desktop changes hands: every effect
                // lease issued before must be asked again.
                state.focusOwnershipGeneration += 1;
            }
            state.reservationsByIdentity.insert_or_assign(nativeIdentity, std::move(entry));
            return {reservation, true};
        });
    });
    // This may deliver the work of an expired predecessor as well as the shutdown release. It runs
    // after both locks are released, so a callback can call back into the coordinator.
    released.deliverResolution();
    if (claim.isOwner) {
        const WindowClosurePreflightReservation reservation = claim.reservation;
        // The timer resolves by reservation id, not just by window. If this reservation has ended
        // and a newer one holds the same window, the old timer finds a different id and leaves the
        // new one alone.
        scheduleChecked(*scheduler_, reservation.deadlineUptime - at, [reservation](WindowClosureFocusCoordinator& coordinator) {
            coordinator.resolveReservation(reservation, WindowClosureReservationResolution::expired);
        });
    }
    return claim;
}

// The id check and the removal happen under one lock, so of several callers resolving the same
// reservation only the first to succeed gets true. Callers should act on the result and not assume
// their resolution won.
bool WindowClosureFocusCoordinator::resolveReservation(const WindowClosurePreflightReservation& reservation,
                                                       WindowClosureReservationResolution resolution) {
    const double now = clock_->uptime();
    Released released;
    const bool resolved = state_.withLock([&](State& state) {
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return false;
        // Only a claim needs the reservation to be current: before its deadline, with the intent
        // revision unchanged in the token, the entry and the state. A refused claim leaves the
        // entry in place for a decline or the expiry timer. Those two skip the check, since
        // cleanup must still work after the deadline or after the intent has moved on.
        if (resolution == WindowClosureReservationResolution::claimed &&
            (now >= reservation.deadlineUptime || reservation.knownIntentRevision != state.knownIntentRevision ||
             entry->second.token.knownIntentRevision != reservation.knownIntentRevision)) {
            return false;
        }
        if (resolution == WindowClosureReservationResolution::declined && promotedTransactionCarries(reservation, state)) return false;
        finishReservation(reservation, resolution, now, released, state);
        return true;
    });
    released.deliverResolution();
    return resolved;
}

// Must run under the state lock, with an entry for this window present, because the path without a
// plan dereferences the lookup unchecked. Both callers here find the entry first under the same
// lock. Callbacks are moved into released and not run, so the caller must deliver them after
// unlocking.
void WindowClosureFocusCoordinator::finishReservation(const WindowClosurePreflightReservation& reservation,
                                                      WindowClosureReservationResolution resolution, double now, Released& released, State& state) {
    static_cast<void>(now);
    // A claimed reservation skips this teardown, because its plan and leases go on under the
    // claimant. Expiry and decline differ here only in the failure code given to the plan.
    if (resolution != WindowClosureReservationResolution::claimed) {
        const auto plan = state.preflightPlanIDByReservationID.find(reservation.id);
        if (plan != state.preflightPlanIDByReservationID.end()) {
            const auto reason =
                resolution == WindowClosureReservationResolution::expired ? WindowClosureFailureCode::expired : WindowClosureFailureCode::superseded;
            // Removing the plan also takes the reservation out and settles
            // its displacement and held work.
            if (auto terminal = removePreflightPlan(plan->second, reason, state)) released.preflight.push_back(std::move(*terminal));
            // Erasing by key does nothing if the entry is already gone, so this is harmless after
            // the plan's removal and guarantees that the window is free again.
            state.reservationsByIdentity.erase(reservation.nativeIdentity);
            pruneCollateralEffectKeys(state);
            return;
        }
        // A lease that never became a transaction hands the displacement it
        // took back to the reservation.
        for (auto lease = state.leasesByScope.begin(); lease != state.leasesByScope.end();) {
            // Leases for other windows stay, and so do leases whose transaction exists, since that
            // transaction now answers for them.
            if (lease->second.destroyedNativeIdentity != reservation.nativeIdentity || state.transactionsByID.contains(lease->second.transactionID)) {
                ++lease;
                continue;
            }
            const auto displacement = state.displacementsByTrackingID.find(lease->second.destroyedTrackingID);
            // The displacement moves back only if this lease's own transaction still owns it, so
            // one that has since passed to another owner is untouched. The step has to come before
            // terminalizeReservationDisplacement, which finds displacements by their reservation
            // owner.
            if (displacement != state.displacementsByTrackingID.end() &&
                displacement->second.owner == FocusDisplacementOwner::closureTransaction(lease->second.transactionID)) {
                displacement->second.owner = FocusDisplacementOwner::reservation(reservation.id);
            }
            lease = state.leasesByScope.erase(lease);
        }
    }
    const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
    std::optional<PendingTerminalReconciliationStart> start;
    // This reads the entry, so it must come before the erase below. It copies the release callback
    // and does not move it, which leaves the entry's own callback intact for the case where no
    // reconciliation is created.
    if (resolution != WindowClosureReservationResolution::claimed) start = terminalizeReservationDisplacement(entry->second, state);
    // A claimant's own transaction now owns the window's generic work; a
    // terminal reconciliation's record holds it until it settles.
    if (resolution != WindowClosureReservationResolution::claimed && !start) released.releases.push_back(std::move(entry->second.releaseGenericWork));
    if (start) released.terminalStarts.push_back(std::move(*start));
    state.reservationsByIdentity.erase(entry);
    pruneCollateralEffectKeys(state);
}

// Checks the caller's exact token: same id, deadline not reached, intent revision unchanged. A
// token replaced by a newer reservation for the same window therefore fails, whereas
// hasLiveReservation would accept the newer one.
bool WindowClosureFocusCoordinator::hasReservation(const WindowClosurePreflightReservation& reservation) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        return now < reservation.deadlineUptime && entry != state.reservationsByIdentity.end() && entry->second.token.id == reservation.id &&
               reservation.knownIntentRevision == state.knownIntentRevision;
    });
}

// Covers more than reservations: plans, transactions, callback handoffs and terminal
// reconciliations also count. Use hasLiveReservation to ask about the reservation alone.
bool WindowClosureFocusCoordinator::hasActiveReservation(const NativeWindowIdentity& nativeIdentity, std::optional<double> now) const {
    const double at = now.value_or(clock_->uptime());
    return state_.withLock([&](const State& state) { return closureOwnershipBlocksRetirement(nativeIdentity, at, state); });
}

bool WindowClosureFocusCoordinator::hasLiveReservation(const NativeWindowIdentity& nativeIdentity, double now) const {
    return state_.withLock([&](const State& state) {
        const auto found = state.reservationsByIdentity.find(nativeIdentity);
        return found != state.reservationsByIdentity.end() && found->second.token.deadlineUptime > now &&
               found->second.token.knownIntentRevision == state.knownIntentRevision;
    });
}

// Expects the state lock to be held. The sources are asked in turn and the first hold found
// decides. Apart from the last one, each hold lapses with time or as soon as the known intent
// revision changes.
bool WindowClosureFocusCoordinator::closureOwnershipBlocksRetirement(const NativeWindowIdentity& identity, double now, const State& state) const {
    const auto entry = state.reservationsByIdentity.find(identity);
    if (entry != state.reservationsByIdentity.end() && now < entry->second.token.deadlineUptime &&
        entry->second.token.knownIntentRevision == state.knownIntentRevision) {
        return true;
    }
    for (const auto& [id, plan] : state.preflightPlansByID) {
        // Plans end at their deadline, as reservations do. At a deadline of 20.0 a plan no longer
        // blocks, while a transaction with the same deadline does.
        if (!plan.terminalSignaled && plan.token.destroyedNativeIdentity == identity && now < plan.token.deadlineUptime &&
            plan.token.knownIntentRevision == state.knownIntentRevision) {
            return true;
        }
    }
    for (const auto& [id, record] : state.transactionsByID) {
        // A transaction still holds the window at its deadline.
        if (!record.terminalSignaled && record.lease.destroyedNativeIdentity == identity && now <= record.lease.deadlineUptime &&
            record.lease.knownIntentRevision == state.knownIntentRevision) {
            return true;
        }
    }
    for (const auto& [id, handoff] : state.callbackHandoffsByID) {
        // An unacknowledged handoff holds the window for a fixed span after its callback was
        // observed, the last instant included. Acknowledging it ends the hold at once.
        if (!handoff.acknowledged && handoff.destroyedNativeIdentity == identity &&
            now <= handoff.token.callbackObservedAtUptime + kCallbackHandoffRetirementHold &&
            handoff.token.knownIntentRevision == state.knownIntentRevision) {
            return true;
        }
    }
    // This hold has no deadline or revision test. It lasts until the displacement is removed or
    // gets another owner, which the time limit on reconciliations brings about if nothing else
    // does.
    return std::any_of(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
        return each.second.previousNativeIdentity == identity && each.second.owner &&
               each.second.owner->kind == FocusDisplacementOwner::Kind::terminalReconciliation;
    });
}

// A reservation has one retry slot, so a new action replaces one still waiting. If the reservation
// is gone or replaced, the action is dropped and nothing is scheduled.
void WindowClosureFocusCoordinator::scheduleReservationRetry(const WindowClosurePreflightReservation& reservation, double delaySeconds,
                                                             std::function<void()> action) {
    const std::optional<std::uint64_t> ticket = state_.withLock([&](State& state) -> std::optional<std::uint64_t> {
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return std::nullopt;
        entry->second.pendingRetry = std::move(action);
        // Raising the ticket disarms earlier timers. If it goes from 4 to 5, the timer carrying 4
        // no longer matches and cannot run the new action early.
        return ++entry->second.pendingRetryTicket;
    });
    if (!ticket) return;
    scheduleChecked(*scheduler_, delaySeconds,
                    [reservation, ticket = *ticket](WindowClosureFocusCoordinator& coordinator) { coordinator.runReservationRetry(reservation, ticket); });
}

// Brings waiting retries of one process forward without cancelling their timers. The wake carries
// the same ticket as the original timer, so whichever fires first takes the action. The result
// counts wakes scheduled, not actions that ran.
std::size_t WindowClosureFocusCoordinator::wakeReservationRetries(const ProcessInstanceIdentity& process) {
    const auto woken = state_.withLock([&](const State& state) {
        std::vector<std::pair<WindowClosurePreflightReservation, std::uint64_t>> pending;
        for (const auto& [identity, entry] : state.reservationsByIdentity) {
            if (identity.process == process && entry.pendingRetry) pending.emplace_back(entry.token, entry.pendingRetryTicket);
        }
        return pending;
    });
    for (const auto& [reservation, ticket] : woken) {
        scheduleChecked(*scheduler_, 0,
                        [reservation, ticket](WindowClosureFocusCoordinator& coordinator) { coordinator.runReservationRetry(reservation, ticket); });
    }
    return woken.size();
}

void WindowClosureFocusCoordinator::runReservationRetry(const WindowClosurePreflightReservation& reservation, std::uint64_t ticket) {
    std::function<void()> action = state_.withLock([&](State& state) -> std::function<void()> {
        const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id || entry->second.pendingRetryTicket != ticket) {
            return {};
        }
        // Emptying the slot under the lock makes the action run at most once, since a second call
        // with the same ticket gets an empty function.
        return std::exchange(entry->second.pendingRetry, {});
    });
    // By now the action has left its slot, so one that fails either check is dropped and not kept
    // for later. The action runs without the state lock and may resolve the reservation or
    // schedule another retry.
    if (!action || clock().uptime() >= reservation.deadlineUptime) return;
    if (hasReservation(reservation)) action();
}

// The record alone is not enough: the displacement must still name this reconciliation as its
// owner. If another owner has taken it over, or the intent has changed, the token no longer holds.
bool WindowClosureFocusCoordinator::hasTerminalReconciliation(const WindowClosureTerminalReconciliationToken& token) const {
    return state_.withLock([&](const State& state) {
        const auto record = state.terminalReconciliationsByID.find(token.id);
        if (record == state.terminalReconciliationsByID.end() || record->second.token.id != token.id) return false;
        if (token.knownIntentRevision != state.knownIntentRevision) return false;
        const auto displacement = state.displacementsByTrackingID.find(record->second.displacementTrackingID);
        return displacement != state.displacementsByTrackingID.end() &&
               displacement->second.owner == FocusDisplacementOwner::terminalReconciliation(token.id);
    });
}

// Runs under the caller's state lock and hands back the release callbacks, which the caller should
// invoke after unlocking.
std::vector<std::function<void()>> WindowClosureFocusCoordinator::abandonTerminalReconciliations(State& state) {
    std::vector<std::function<void()>> releases;
    for (auto& [id, record] : state.terminalReconciliationsByID) {
        if (record.releaseGenericWork) releases.push_back(std::move(record.releaseGenericWork));
    }
    // This looks owners up in the reconciliation map, so it must come before that map is cleared.
    // Afterwards no owner would be found and the displacements would stay behind.
    std::erase_if(state.displacementsByTrackingID, [&](const auto& each) {
        const auto& owner = each.second.owner;
        return owner && owner->kind == FocusDisplacementOwner::Kind::terminalReconciliation && state.terminalReconciliationsByID.contains(owner->id);
    });
    std::erase_if(state.pendingPresentationReceiptsByID, [](const auto& each) { return each.second.owner.terminal() != nullptr; });
    state.terminalReconciliationsByID.clear();
    return releases;
}

// Called by the timer set at creation. A reconciliation that has settled has no record under this
// id, so the call then changes nothing.
void WindowClosureFocusCoordinator::abandonUnsettledTerminalReconciliation(const Uuid& reconciliationID) {
    std::function<void()> release;
    state_.withLock([&](State& state) {
        const auto record = state.terminalReconciliationsByID.find(reconciliationID);
        if (record == state.terminalReconciliationsByID.end()) return;
        release = std::move(record->second.releaseGenericWork);
        std::erase_if(state.displacementsByTrackingID,
                      [&](const auto& each) { return each.second.owner == FocusDisplacementOwner::terminalReconciliation(reconciliationID); });
        std::erase_if(state.pendingPresentationReceiptsByID, [&](const auto& each) {
            const auto* owner = each.second.owner.terminal();
            return owner && owner->id == reconciliationID;
        });
        state.terminalReconciliationsByID.erase(record);
        // Dropping the displacement changes who owns focus, so the generation moves on here just
        // as it did when the reconciliation was created.
        state.focusOwnershipGeneration += 1;
    });
    // Run after unlocking. The test matters because calling an empty std::function throws.
    if (release) release();
}

// Returns nothing when the reservation owns no displacement or when creation is refused. In both
// cases finishReservation releases the generic work itself, so the work is not lost.
std::optional<WindowClosureFocusCoordinator::PendingTerminalReconciliationStart> WindowClosureFocusCoordinator::terminalizeReservationDisplacement(
    const ReservationEntry& entry, State& state) {
    const auto owned = std::find_if(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(),
                                    [&](const auto& each) { return each.second.owner == FocusDisplacementOwner::reservation(entry.token.id); });
    if (owned == state.displacementsByTrackingID.end()) return std::nullopt;
    // Copied because the callee changes the owner of this same map entry while still reading the
    // displacement.
    const FocusDisplacement displacement = owned->second;
    return createTerminalReconciliation(displacement, entry.token.nativeIdentity, std::nullopt, entry.token.operationGeneration, std::nullopt,
                                        std::nullopt, entry.releaseGenericWork, entry.beginTerminalReconciliation, state);
}

// The refusals come before the first change, so an empty result leaves the state as it was. On
// success the displacement, the record and the token share one id, and hasTerminalReconciliation
// relies on that link.
std::optional<WindowClosureFocusCoordinator::PendingTerminalReconciliationStart> WindowClosureFocusCoordinator::createTerminalReconciliation(
    const FocusDisplacement& displacement, const NativeWindowIdentity& destroyedNativeIdentity,
    const std::optional<WorkspaceProfileRevision>& sourceProfileRevision, std::optional<std::uint64_t> operationGeneration,
    const std::optional<Uuid>& knownSuccessorTrackingID, const std::optional<NativeWindowIdentity>& knownSuccessorNativeIdentity,
    std::function<void()> releaseGenericWork, std::function<void(const WindowClosureTerminalReconciliationToken&)> handler, State& state) {
    if (displacement.profileID.empty() || !displacement.fallbackNativeIdentity) return std::nullopt;
    // A generation passed in wins over the displacement's own. Passing 7 over a stored 5 gives 7,
    // passing none gives 5, and having neither refuses the reconciliation.
    const std::optional<std::uint64_t> generation = operationGeneration ? operationGeneration : displacement.operationGeneration;
    if (!generation || displacement.knownIntentRevision != state.knownIntentRevision) return std::nullopt;
    const WorkspaceProfileRevision revision = sourceProfileRevision.value_or(displacement.sourceProfileRevision);
    // A newer revision of the profile is accepted only within the same incarnation. With no
    // revision passed in, the displacement's own is used and this test passes.
    if (revision.incarnation != displacement.sourceProfileRevision.incarnation) return std::nullopt;

    // An unknown successor compares unequal to the fallback, which is known to be set here, so
    // suppression is installed in that case too. It is skipped only when the known successor is
    // the fallback itself.
    if (knownSuccessorNativeIdentity != displacement.fallbackNativeIdentity) installPassiveSuppression(displacement, destroyedNativeIdentity, state);
    WindowClosureTerminalReconciliationToken token{.id = makeUuid(),
                                                   .profileID = displacement.profileID,
                                                   .sourceProfileRevision = revision,
                                                   .workAreaID = displacement.previousWorkAreaID,
                                                   .operationGeneration = *generation,
                                                   .knownIntentRevision = displacement.knownIntentRevision,
                                                   .destroyedTrackingID = displacement.previousTrackingID,
                                                   .destroyedNativeIdentity = destroyedNativeIdentity,
                                                   .fallbackNativeIdentity = *displacement.fallbackNativeIdentity,
                                                   .knownSuccessorTrackingID = knownSuccessorTrackingID,
                                                   .knownSuccessorNativeIdentity = knownSuccessorNativeIdentity,
                                                   .visibleTarget = displacement.visibleTarget};
    state.displacementsByTrackingID[displacement.previousTrackingID].owner = FocusDisplacementOwner::terminalReconciliation(token.id);
    // Only terminal reconciliations' own receipts survive it.
    std::erase_if(state.pendingPresentationReceiptsByID, [](const auto& each) { return each.second.owner.terminal() == nullptr; });
    const double createdAt = clock_->uptime();
    state.terminalReconciliationsByID[token.id] = TerminalReconciliationRecord{.token = token,
                                                                               .displacementTrackingID = displacement.previousTrackingID,
                                                                               .releaseGenericWork = std::move(releaseGenericWork),
                                                                               .createdAtUptime = createdAt};
    state.focusOwnershipGeneration += 1;
    // Nothing else ends one that never settles, and while it stands it owns
    // its Desktop's focus.
    const Uuid reconciliationID = token.id;
    // The timer holds only the id, so it keeps neither the record nor its callbacks alive and does
    // nothing once the record is gone.
    scheduleChecked(*scheduler_, kUnsettledTerminalReconciliationLimit, [reconciliationID](WindowClosureFocusCoordinator& coordinator) {
        coordinator.abandonUnsettledTerminalReconciliation(reconciliationID);
    });
    // The handler is not kept in the record. It travels with the token to the caller, which has to
    // start it after the state lock is released.
    return PendingTerminalReconciliationStart{std::move(token), std::move(handler)};
}

}  // namespace corvane
