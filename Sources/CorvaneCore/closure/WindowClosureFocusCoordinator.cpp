/*
 * Sets up the coordinator and ends closure focus work, either because a newer intent or a topology
 * change overtakes it or because of shutdown. Ending follows one pattern: under the application
 * gates and the state lock the state is stripped and its callbacks are moved into a Released, and
 * they run after the locks are dropped. Revision and generation counters move forward at the same
 * time, which is how authorities and leases handed out earlier are recognised as outdated. Within
 * the lock the order matters, because callbacks must be collected before the maps holding them are
 * cleared.
 */
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

#include <algorithm>

#include "CorvaneCore/presentation/FocusProvisionalPresentationRevocationAuthorization.hpp"

namespace corvane {

// The runtime's clock is kept by pointer, so the runtime must outlive this object. The
// presentation gate and the id generator may be null, but the effect gate is used without a test.
// The watchdog has a serial queue of its own, so a block running on the scheduler does not hold it
// up.
WindowClosureFocusCoordinator::WindowClosureFocusCoordinator(Runtime& runtime,
                                                             std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate,
                                                             std::shared_ptr<FocusPresentationApplicationGate> presentationApplicationGate,
                                                             std::shared_ptr<UuidGenerator> uuids, Configuration configuration,
                                                             std::function<UserInputMark()> userInput)
    : clock_(&runtime.clock()),
      configuration_(configuration),
      userInput_(std::move(userInput)),
      state_(runtime.makeMutex(kStateLockName)),
      explicitEffectApplicationGate_(std::move(explicitEffectApplicationGate)),
      presentationApplicationGate_(std::move(presentationApplicationGate)),
      receiptIDs_(std::move(uuids)),
      scheduler_(runtime.makeSerialQueue(kSchedulerQueueLabel, QualityOfService::unspecified)),
      watchdogScheduler_(runtime.makeSerialQueue(kWatchdogQueueLabel, QualityOfService::userInitiated)),
      lifetime_(std::make_shared<WindowClosureFocusCoordinator*>(this)),
      legacyProfileRevision_{RandomUuidGenerator().makeUuid(), 0} {}

// With no presentation gate, gated sections take the effect gate alone, and with no generator, ids
// come from the random one.
WindowClosureFocusCoordinator::WindowClosureFocusCoordinator(Runtime& runtime,
                                                             std::shared_ptr<WindowClosureExplicitEffectApplicationGate> explicitEffectApplicationGate)
    : WindowClosureFocusCoordinator(runtime, std::move(explicitEffectApplicationGate), nullptr, nullptr, Configuration{}) {}

Uuid WindowClosureFocusCoordinator::makeUuid() {
    if (receiptIDs_) return receiptIDs_->makeUuid();
    return RandomUuidGenerator().makeUuid();
}

// The block holds a weak reference to the lifetime token, so work whose delay ends after the token
// is gone is dropped without a report. A negative delay counts as zero: -0.5 is queued with 0.
void WindowClosureFocusCoordinator::scheduleChecked(DispatchQueue& queue, double delaySeconds,
                                                    std::function<void(WindowClosureFocusCoordinator&)> body) {
    std::weak_ptr<WindowClosureFocusCoordinator*> alive = lifetime_;
    queue.asyncAfter(std::max(0.0, delaySeconds), [alive, body = std::move(body)] {
        if (const auto coordinator = alive.lock()) body(**coordinator);
    });
}

// Callers take the state lock inside the body, which makes the full order presentation gate,
// effect gate, state lock. Entering here with the state lock already held would reverse it.
template <class Body>
void WindowClosureFocusCoordinator::withApplicationGates(Body&& body) {
    // The lock table ranks the presentation gate below the effect gate, so
    // it is taken first.
    auto insideEffectGate = [&] { explicitEffectApplicationGate_->withCriticalSection(body); };
    if (presentationApplicationGate_) {
        presentationApplicationGate_->withCriticalSection(insideEffectGate);
    } else {
        insideEffectGate();
    }
}

// Must run with the gates and the state lock released, so that a callback re-entering the
// coordinator does not meet a lock its own thread holds. Empty functions are skipped. Nothing is
// marked as delivered, so a second call would run the callbacks again.
void WindowClosureFocusCoordinator::Released::deliverInvalidation() const {
    for (const auto& terminal : preflight) terminal.deliver();
    for (const auto& start : terminalStarts) {
        if (start.handler) start.handler(start.token);
    }
    for (const auto& release : releases) {
        if (release) release();
    }
    for (const auto& handler : handlers) {
        if (handler) handler(WindowClosureTerminalReason::superseded);
    }
}

// Releases run first here, unlike on invalidation. Transaction handlers and provisional owners to
// revoke are not touched, so a caller that collected those has to deal with them itself.
void WindowClosureFocusCoordinator::Released::deliverResolution() const {
    for (const auto& release : releases) {
        if (release) release();
    }
    for (const auto& terminal : preflight) terminal.deliver();
    for (const auto& start : terminalStarts) {
        if (start.handler) start.handler(start.token);
    }
}

// The first step ends the work as an intent without a binding would, and the second clears what
// that step keeps or has just installed, such as passive suppressions and new terminal
// reconciliations. The lock is released between the two, so other threads may see the state in the
// middle.
void WindowClosureFocusCoordinator::invalidateForTopologyOrManagementChange() {
    invalidateForKnownIntent(std::nullopt);
    std::vector<std::function<void()>> releases = state_.withLock([](State& state) {
        auto abandoned = abandonTerminalReconciliations(state);
        state.focusBaseline.reset();
        state.pendingPresentationReceiptsByID.clear();
        state.passiveFallbackSuppressionsByProfileID.clear();
        state.focusedPlacesClosedBeforeIntent.clear();
        state.exactPointerAuthoritiesByID.clear();
        // Makes explicit effect leases taken before the change fail their currency check: one
        // issued at generation 4 no longer matches 5.
        state.focusOwnershipGeneration += 1;
        return abandoned;
    });
    for (const auto& release : releases) {
        if (release) release();
    }
}

void WindowClosureFocusCoordinator::shutdown() {
    Released released;
    withApplicationGates([&] {
        state_.withLock([&](State& state) {
            // Leaves just the inner function. On a repeated shutdown nothing has been collected,
            // so the delivery below does nothing.
            if (state.isShuttingDown) return;
            state.isShuttingDown = true;
            state.explicitIntentAuthority.reset();
            supersedePreflightPlans(state, released);
            // Releases are moved out before dropClosureWorkInFlight clears the reservations and
            // hand-offs; after that they would be lost.
            for (auto& [identity, entry] : state.reservationsByIdentity) released.releases.push_back(std::move(entry.releaseGenericWork));
            for (auto& [id, entry] : state.callbackHandoffsByID) {
                if (!entry.acknowledged) released.releases.push_back(std::move(entry.releaseGenericWork));
            }
            for (auto& release : abandonTerminalReconciliations(state)) released.releases.push_back(std::move(release));
            // Has to precede the clearing of transactionsByID below, because it takes the terminal
            // handlers from those records.
            dropClosureWorkInFlight(state, released);
            state.leasesByScope.clear();
            state.latestTransactionIDByScope.clear();
            state.acceptedFocusClearBaselinesByProfileID.clear();
            state.displacementsByTrackingID.clear();
            state.involuntaryFallbackRecencyGuards.clear();
            state.passiveFallbackSuppressionsByProfileID.clear();
            state.focusedPlacesClosedBeforeIntent.clear();
            state.exactPointerAuthoritiesByID.clear();
            state.pendingPresentationReceiptsByID.clear();
            state.availableExplicitCompensationLeaseIDs.clear();
            state.transactionsByID.clear();
            state.consumedClosureCollateralEffects.clear();
            state.focusBaseline.reset();
            state.knownIntentRevision += 1;
            state.focusOwnershipGeneration += 1;
        });
    });
    // Plan terminals, then releases, then transaction handlers: the
    // invalidation order, which has no reconciliation starts here.
    released.deliverInvalidation();
}

// A binding whose expected revision is out of date changes nothing, while a call without one
// applies unless the coordinator is shutting down. Transaction records survive, marked as
// signaled, whereas shutdown erases them.
void WindowClosureFocusCoordinator::invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) {
    Released released;
    const double now = clock_->uptime();
    withApplicationGates([&] {
        // Made before the state lock is taken, so the generator does not run under it. The id goes
        // unused when there is no binding or the binding is refused.
        const Uuid authorityID = makeUuid();
        state_.withLock([&](State& state) {
            if (!recordKnownIntent(state, binding, authorityID)) return;
            state.focusedPlacesClosedBeforeIntent.clear();
            // Old reconciliations are abandoned before the loops below create new ones; in the
            // other order the new ones would be thrown away too.
            released.releases = abandonTerminalReconciliations(state);
            for (const auto& [id, pending] : state.pendingPresentationReceiptsByID) {
                // A provisional highlight that was put up comes down.
                if (pending.claimedForApplication && pending.owner.provisional()) released.provisionalOwnersToRevoke.push_back(pending.receipt);
            }
            state.pendingPresentationReceiptsByID.clear();
            state.exactPointerAuthoritiesByID.clear();
            state.availableExplicitCompensationLeaseIDs.clear();
            state.focusEpoch += 1;

            supersedePreflightPlans(state, released);
            // A reservation whose displacement becomes a terminal reconciliation skips the release
            // at the end of the loop. Otherwise a suppression is installed, from the displacement
            // it owns or else from the reservation itself, and its generic work is released.
            for (auto& [identity, entry] : state.reservationsByIdentity) {
                if (auto start = terminalizeReservationDisplacement(entry, state)) {
                    released.terminalStarts.push_back(std::move(*start));
                    continue;
                }
                const auto owned = std::find_if(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
                    return each.second.owner == FocusDisplacementOwner::reservation(entry.token.id);
                });
                if (owned != state.displacementsByTrackingID.end()) {
                    // The suppression is built from the displacement, so it has to be installed
                    // before the entry is erased.
                    installPassiveSuppression(owned->second, entry.token.nativeIdentity, state);
                    state.displacementsByTrackingID.erase(owned);
                } else {
                    installWindowManagersFallbackSuppression(entry, state);
                }
                // Just an intent with a binding records the place. The list was emptied above, so
                // it holds places from this invalidation alone.
                if (binding) recordFocusedPlaceClosedBeforeIntent(entry, now, state);
                released.releases.push_back(std::move(entry.releaseGenericWork));
            }
            for (auto& [id, entry] : state.callbackHandoffsByID) {
                if (entry.acknowledged) continue;
                const auto owned = std::find_if(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(),
                                                [&](const auto& each) { return each.second.id == entry.displacementID; });
                if (owned == state.displacementsByTrackingID.end()) {
                    released.releases.push_back(std::move(entry.releaseGenericWork));
                    continue;
                }
                // A copy, because the map entry is erased below with a key read from this value.
                const FocusDisplacement displacement = owned->second;
                // The release function is passed without a move, so it is still there to be
                // released below if no reconciliation is created.
                if (auto start = createTerminalReconciliation(displacement, entry.destroyedNativeIdentity, std::nullopt, entry.token.operationGeneration,
                                                              std::nullopt, std::nullopt, entry.releaseGenericWork, entry.beginTerminalReconciliation,
                                                              state)) {
                    released.terminalStarts.push_back(std::move(*start));
                    continue;
                }
                installPassiveSuppression(displacement, entry.destroyedNativeIdentity, state);
                state.displacementsByTrackingID.erase(displacement.previousTrackingID);
                released.releases.push_back(std::move(entry.releaseGenericWork));
            }
            // Follows both loops, since it clears the reservations and hand-offs they read.
            dropClosureWorkInFlight(state, released);
            // A lease may name a transaction that has no record. A displacement owned by that
            // transaction loses its owner but stays in the map. This must happen before the leases
            // are cleared.
            for (const auto& [scope, lease] : state.leasesByScope) {
                if (state.transactionsByID.contains(lease.transactionID)) continue;
                const auto displacement = state.displacementsByTrackingID.find(lease.destroyedTrackingID);
                if (displacement != state.displacementsByTrackingID.end() &&
                    displacement->second.owner == FocusDisplacementOwner::closureTransaction(lease.transactionID)) {
                    displacement->second.owner.reset();
                }
            }
            state.leasesByScope.clear();
            state.involuntaryFallbackRecencyGuards.clear();
            // Set after the handlers were collected, because records already marked as signaled
            // are passed over there. Marking first would leave no handler to call.
            for (auto& [id, record] : state.transactionsByID) record.terminalSignaled = true;
        });
    });
    released.deliverInvalidation();
    // Requested last, with the gates and the lock released and the other callbacks already run.
    for (const auto& receipt : released.provisionalOwnersToRevoke) requestProvisionalPresentationRevocation(receipt);
}

// The ids are copied first because removing a plan changes the map, which must not happen while it
// is being walked.
void WindowClosureFocusCoordinator::supersedePreflightPlans(State& state, Released& released) {
    std::vector<Uuid> planIDs;
    for (const auto& [id, plan] : state.preflightPlansByID) planIDs.push_back(id);
    for (const auto& id : planIDs) {
        if (auto terminal = removePreflightPlan(id, WindowClosureFailureCode::superseded, state)) released.preflight.push_back(std::move(*terminal));
    }
}

// Collects handlers just from transactions not yet signaled, so one that has already reported its
// end is not told again. The records themselves stay for the caller to mark or clear. Releases
// held by reservations and hand-offs are discarded with their maps, so callers take them out
// beforehand.
void WindowClosureFocusCoordinator::dropClosureWorkInFlight(State& state, Released& released) {
    for (const auto& [id, record] : state.transactionsByID) {
        if (!record.terminalSignaled) released.handlers.push_back(record.onTerminal);
    }
    state.reservationsByIdentity.clear();
    state.preflightPlansByID.clear();
    state.preflightPlanIDByReservationID.clear();
    state.callbackHandoffsByID.clear();
    state.ownedFocusMutationRequestsByID.clear();
}

// At revision 7, a binding expecting 7 is accepted, raises the revision to 8 and stores an
// authority stamped 8. A second binding still expecting 7 is then refused. Without a binding the
// revision rises and the authority is left empty.
bool WindowClosureFocusCoordinator::recordKnownIntent(State& state, const std::optional<KnownIntentBinding>& binding, const Uuid& authorityID) {
    if (state.isShuttingDown) return false;
    if (binding && binding->expectedKnownIntentRevision != state.knownIntentRevision) return false;
    state.knownIntentRevision += 1;
    state.explicitIntentAuthority.reset();
    if (binding) {
        state.explicitIntentAuthority = WindowClosureExplicitIntentAuthority{authorityID, binding->workspaceAuthority, state.knownIntentRevision};
    }
    return true;
}

// Returns the stored authority only while it belongs to the same workspace operation and its
// revision is still the current one; any later recorded intent makes this fail.
std::optional<WindowClosureExplicitIntentAuthority> WindowClosureFocusCoordinator::explicitIntentAuthority(
    const ExplicitWorkspaceOperationAuthority& workspaceAuthority) {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureExplicitIntentAuthority> {
        if (state.isShuttingDown || !state.explicitIntentAuthority) return std::nullopt;
        if (state.explicitIntentAuthority->workspaceAuthority != workspaceAuthority) return std::nullopt;
        if (state.explicitIntentAuthority->knownIntentRevision != state.knownIntentRevision) return std::nullopt;
        return state.explicitIntentAuthority;
    });
}

// Reads the state it is given, so the caller must hold the state lock. A lease is current only
// while its authority, intent revision and ownership generation match and none of its profiles has
// an active focus owner. With an empty profile list that last condition holds.
bool WindowClosureFocusCoordinator::explicitEffectLeaseIsCurrent(const WindowClosureExplicitEffectLease& lease, double now, const State& state) const {
    if (state.isShuttingDown || state.explicitIntentAuthority != lease.explicitIntentAuthority) return false;
    if (lease.explicitIntentAuthority.knownIntentRevision != state.knownIntentRevision) return false;
    if (lease.ownershipGeneration != state.focusOwnershipGeneration) return false;
    return std::none_of(lease.profileIDs.begin(), lease.profileIDs.end(),
                        [&](const std::string& profileID) { return activeFocusOwnerExists(profileID, now, state); });
}

}  // namespace corvane
