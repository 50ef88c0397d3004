/*
 * Tracks a single return from a full-screen Space to its source desktop, from reservation to
 * claimed effect. reserve() stores the reservation, beginReturn() binds it to a transition and its
 * callbacks, an event reserves an attempt, and beginAttempt() turns a ready attempt into the claim
 * under which effects run. The state lock guards the shared fields; the gate keeps effects apart
 * from reserve(), the invalidate methods and shutdown(), and is taken before the state lock
 * wherever both are held. These methods return stored callbacks or drop them, and do not run them.
 */
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"

#include <atomic>
#include <mutex>

#include "CorvaneCore/shell/DisplayIdentifier.hpp"

namespace corvane {

namespace {

bool isSpaceKind(const NativeSpaceInfo& space, NativeSpaceKind::Case kind) { return space.kind.kindCase() == kind; }

// The window kinds that show a window arriving on or leaving a Space.
bool isMaterializationEventKind(ManagedWindowEventKind kind) {
    switch (kind) {
        case ManagedWindowEventKind::windowCreated:
        case ManagedWindowEventKind::focusedWindowChanged:
        case ManagedWindowEventKind::windowMoved:
        case ManagedWindowEventKind::windowResized:
        case ManagedWindowEventKind::windowVisibilityChanged:
            return true;
        default:
            return false;
    }
}

// Copies of the returned function share one flag through the shared pointer, so the callback runs
// once even if the copy from completion() and the one moved into an ActiveReturn are both called.
// The exchange lets only one of several racing threads through. An empty callback stays empty, so
// a test for it still works.
std::function<void(bool)> callingAtMostOnce(std::function<void(bool)> callback) {
    if (!callback) return callback;
    return [callback = std::move(callback), called = std::make_shared<std::atomic<bool>>(false)](bool value) {
        if (!called->exchange(true)) callback(value);
    };
}

}  // namespace

FullScreenFocusReturnCoordinator::Completion FullScreenFocusReturnCoordinator::callingOnce(std::function<void(bool)> onReconciled,
                                                                                           std::function<void(bool)> onCompleted) {
    return Completion{callingAtMostOnce(std::move(onReconciled)), callingAtMostOnce(std::move(onCompleted))};
}

FullScreenFocusReturnCoordinator::FullScreenFocusReturnCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> uuids)
    : gate_(runtime.makeMutex(kGateLockName)), state_(runtime.makeMutex(kStateLockName)), uuids_(std::move(uuids)) {}

// Drops the claim along with the rest of the return; the caller holds the state lock.
// isShuttingDown is left alone, so clearing does not reopen a coordinator that was shut down.
void FullScreenFocusReturnCoordinator::clearReturn(State& state) {
    state.claim.reset();
    clearReturnKeepingClaim(state);
}

void FullScreenFocusReturnCoordinator::clearReturnKeepingClaim(State& state) {
    state.reservation.reset();
    state.awaitingTransitionID.reset();
    state.completion.reset();
    state.attemptInFlight = false;
    state.materializationWakePending = false;
    state.cancellationPending = false;
    // Raising the generation makes reservations and claims handed out earlier stale, even where a
    // caller still holds a copy.
    state.generation += 1;
}

bool FullScreenFocusReturnCoordinator::holdsActiveReturn(const State& state, const FullScreenFocusReturnReservation& reservation) {
    return state.reservation == reservation && state.awaitingTransitionID && state.completion;
}

// Call only after the transition and the completion were both found present, as
// holdsActiveReturn() does, because both optionals are dereferenced unchecked. The completion is
// moved out before clearReturn() would destroy it.
FullScreenFocusReturnCoordinator::ActiveReturn FullScreenFocusReturnCoordinator::takeActiveReturn(State& state) {
    ActiveReturn taken{*state.awaitingTransitionID, std::move(*state.completion)};
    clearReturn(state);
    return taken;
}

std::optional<FullScreenFocusReturnReservation> FullScreenFocusReturnCoordinator::reserve(
    const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& fullScreenSpace, const std::string& profileID,
    const WorkspaceProfileRevision& profileRevision, std::int64_t workAreaID, const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity,
    const std::optional<Uuid>& layerID) {
    if (!isSpaceKind(sourceSpace, NativeSpaceKind::Case::desktop) || !isSpaceKind(fullScreenSpace, NativeSpaceKind::Case::fullScreen) ||
        !sameDisplayIdentifier(sourceSpace.displayIdentifier, fullScreenSpace.displayIdentifier)) {
        return std::nullopt;
    }
    const Uuid id = uuids_->makeUuid();
    std::lock_guard<Mutex> gate(*gate_);
    return state_.withLock([&](State& state) -> std::optional<FullScreenFocusReturnReservation> {
        // A reservation not yet bound to a transition is simply replaced, but a bound or claimed
        // one keeps its place and the new request is refused.
        if (state.isShuttingDown || state.awaitingTransitionID || state.claim) return std::nullopt;
        // Clearing first raises the generation, and the new reservation records the raised value:
        // 4 becomes 5 and the reservation carries 5, which beginAttempt() later compares.
        clearReturn(state);
        state.reservation = FullScreenFocusReturnReservation{
            .id = id,
            .generation = state.generation,
            .sourceSpace = sourceSpace,
            .fullScreenSpace = fullScreenSpace,
            .profileID = profileID,
            .profileRevision = profileRevision,
            .workAreaID = workAreaID,
            .trackingID = trackingID,
            .nativeIdentity = nativeIdentity,
            .layerID = layerID,
        };
        return state.reservation;
    });
}

std::optional<FullScreenFocusReturnCoordinator::BoundReturn> FullScreenFocusReturnCoordinator::beginReturn(const std::optional<NativeSpaceInfo>& from,
                                                                                                           const NativeSpaceInfo& to,
                                                                                                           FocusTransitionID transitionID,
                                                                                                           Completion completion) {
    return state_.withLock([&](State& state) -> std::optional<BoundReturn> {
        if (state.isShuttingDown || state.cancellationPending || !state.reservation || state.claim) return std::nullopt;
        const FullScreenFocusReturnReservation& reservation = *state.reservation;
        // The move has to be the reserved one in reverse, out of the same full-screen Space and
        // back to the same desktop on the same display; any other move leaves the reservation
        // untouched.
        if (!from || !isSpaceKind(*from, NativeSpaceKind::Case::fullScreen) || from->key() != reservation.fullScreenSpace.key()) return std::nullopt;
        if (!isSpaceKind(to, NativeSpaceKind::Case::desktop) || to.key() != reservation.sourceSpace.key() ||
            !sameDisplayIdentifier(to.displayIdentifier, reservation.sourceSpace.displayIdentifier)) {
            return std::nullopt;
        }
        std::optional<ActiveReturn> displaced;
        // A second return on the same reservation replaces the first one's transition. The
        // replaced transition and its callbacks go back to the caller, since the state no longer
        // keeps them.
        if (state.awaitingTransitionID && state.completion) displaced = ActiveReturn{*state.awaitingTransitionID, std::move(*state.completion)};
        state.awaitingTransitionID = transitionID;
        state.completion = std::move(completion);
        return BoundReturn{reservation, std::move(displaced)};
    });
}

std::optional<FullScreenFocusReturnCoordinator::Completion> FullScreenFocusReturnCoordinator::completion(const FullScreenFocusReturnReservation& reservation,
                                                                                                         FocusTransitionID transitionID) const {
    return state_.withLock([&](const State& state) -> std::optional<Completion> {
        // The completion is copied and the state stays as it is, so a caller can fetch the
        // callbacks before performAndCompleteIfCurrentErased() drops the stored ones.
        if (state.reservation != reservation || state.awaitingTransitionID != transitionID) return std::nullopt;
        return state.completion;
    });
}

std::optional<FullScreenFocusReturnReservation> FullScreenFocusReturnCoordinator::currentReservation() const {
    return state_.withLock([](const State& state) -> std::optional<FullScreenFocusReturnReservation> {
        if (state.cancellationPending) return std::nullopt;
        return state.reservation;
    });
}

// Narrower than currentReservation(): the reservation must also be bound to a transition and not
// yet claimed.
std::optional<FullScreenFocusReturnReservation> FullScreenFocusReturnCoordinator::awaitingReservation() const {
    return state_.withLock([](const State& state) -> std::optional<FullScreenFocusReturnReservation> {
        if (state.cancellationPending || state.claim || !state.awaitingTransitionID) return std::nullopt;
        return state.reservation;
    });
}

std::optional<FullScreenFocusReturnCoordinator::EventAttempt> FullScreenFocusReturnCoordinator::reserveEventAttempt(
    const std::optional<FullScreenFocusReturnReservation>& expectedReservation) {
    return state_.withLock([&](State& state) -> std::optional<EventAttempt> {
        // Only one attempt runs at a time. The flag set here stays up until beginAttempt() reports
        // plain waiting or the return is cleared, so a caller that gets an attempt has to follow
        // it with beginAttempt().
        if (state.isShuttingDown || state.cancellationPending || state.attemptInFlight || state.claim || !state.reservation) return std::nullopt;
        if (expectedReservation && state.reservation != expectedReservation) return std::nullopt;
        if (!state.awaitingTransitionID) return std::nullopt;
        state.attemptInFlight = true;
        return EventAttempt{*state.reservation, *state.awaitingTransitionID};
    });
}

std::optional<FullScreenFocusReturnCoordinator::EventAttempt> FullScreenFocusReturnCoordinator::reserveMaterializationEventAttempt(
    const ManagedWindowEvent& event) {
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    if (!identity || identity->process.pid != event.pid || !isMaterializationEventKind(event.kind)) return std::nullopt;
    return state_.withLock([&](State& state) -> std::optional<EventAttempt> {
        if (state.isShuttingDown || state.cancellationPending || state.claim || !state.reservation) return std::nullopt;
        // Only the process has to match, so an event from another window of the same process also
        // starts an attempt.
        if (state.reservation->nativeIdentity.process != identity->process || !state.awaitingTransitionID) return std::nullopt;
        if (state.attemptInFlight) {
            // The running attempt may have read its readiness before this event, so the event is
            // remembered and beginAttempt() turns the next waiting result into a retry.
            state.materializationWakePending = true;
            return std::nullopt;
        }
        state.attemptInFlight = true;
        return EventAttempt{*state.reservation, *state.awaitingTransitionID};
    });
}

FullScreenFocusReturnDisposition FullScreenFocusReturnCoordinator::beginAttempt(const FullScreenFocusReturnReservation& reservation,
                                                                                FocusTransitionID transitionID,
                                                                                const FullScreenFocusReturnReadiness& readiness) {
    using Kind = FullScreenFocusReturnDisposition::Kind;
    const Uuid claimID = uuids_->makeUuid();
    return state_.withLock([&](State& state) -> FullScreenFocusReturnDisposition {
        if (state.isShuttingDown || state.cancellationPending || state.reservation != reservation || reservation.generation != state.generation ||
            state.awaitingTransitionID != transitionID) {
            return {Kind::notReserved, std::nullopt, std::nullopt, {}};
        }
        switch (readiness.kind) {
            case FullScreenFocusReturnReadiness::Kind::waiting:
                // The attempt flag stays set here because the same attempt goes on. If no further
                // event arrives, the second waiting result lowers the flag, and later events can
                // reserve an attempt again.
                if (state.materializationWakePending) {
                    state.materializationWakePending = false;
                    return {Kind::retryingAfterMaterializationEvent, reservation, std::nullopt, readiness.reason};
                }
                state.attemptInFlight = false;
                return {Kind::awaitingMaterialization, reservation, std::nullopt, readiness.reason};
            case FullScreenFocusReturnReadiness::Kind::invalid:
                clearReturn(state);
                return {Kind::invalidated, std::nullopt, std::nullopt, readiness.reason};
            default:
                // An existing claim is neither replaced nor shared: a second ready result is
                // turned away and the first claim stays valid.
                if (state.claim) return {Kind::notReserved, std::nullopt, std::nullopt, {}};
                state.claim = FullScreenFocusReturnClaim{claimID, reservation.id, reservation.generation, reservation};
                state.attemptInFlight = true;
                state.materializationWakePending = false;
                return {Kind::claimed, std::nullopt, state.claim, {}};
        }
    });
}

// The caller holds the state lock. A claim left behind by invalidateActiveReturn() fails here
// because its reservation is gone.
bool FullScreenFocusReturnCoordinator::isCurrentLocked(const State& state, const FullScreenFocusReturnClaim& claim) const {
    if (state.isShuttingDown || state.cancellationPending) return false;
    return state.claim == claim && state.reservation && state.reservation->id == claim.reservationID && state.generation == claim.generation;
}

bool FullScreenFocusReturnCoordinator::isCurrent(const FullScreenFocusReturnClaim& claim) const {
    return state_.withLock([&](const State& state) { return isCurrentLocked(state, claim); });
}

// The gate is held during the operation but the state lock is not, so an invalidation can still
// set its pending flag meanwhile. It then waits for the gate, and the second check returns false
// although the operation has run.
bool FullScreenFocusReturnCoordinator::performEffectIfCurrent(const FullScreenFocusReturnClaim& claim, const std::function<void()>& operation) {
    std::lock_guard<Mutex> gate(*gate_);
    if (!isCurrent(claim)) return false;
    operation();
    return isCurrent(claim);
}

// Unlike performEffectIfCurrent(), a true result also ends the return, so a claim succeeds here
// once.
bool FullScreenFocusReturnCoordinator::performAndCompleteIfCurrentErased(const FullScreenFocusReturnClaim& claim, const std::function<void()>& operation) {
    std::lock_guard<Mutex> gate(*gate_);
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown || state.cancellationPending || state.claim != claim || state.reservation != claim.reservation) return false;
        // Both locks stay held: nothing may end the return while it commits.
        operation();
        if (state.claim != claim || state.reservation != claim.reservation) return false;
        clearReturn(state);
        return true;
    });
}

// This takes no gate and so does not wait for a running effect; that effect finds its claim gone
// at its final check.
std::optional<FullScreenFocusReturnCoordinator::ActiveReturn> FullScreenFocusReturnCoordinator::revokeActiveReturnIfCurrent(
    const FullScreenFocusReturnReservation& reservation, const std::string&) {
    return state_.withLock([&](State& state) -> std::optional<ActiveReturn> {
        if (state.cancellationPending || !holdsActiveReturn(state, reservation)) return std::nullopt;
        return takeActiveReturn(state);
    });
}

std::optional<FullScreenFocusReturnCoordinator::ActiveReturn> FullScreenFocusReturnCoordinator::invalidateActiveReturnIfCurrent(
    const FullScreenFocusReturnReservation& reservation, const std::string&) {
    // The pending flag goes up before the gate is requested, so effects queued for the gate are
    // refused and a running one reports false. Waiting for the gate then ensures that no effect is
    // still running when the return is cleared.
    const bool pending = state_.withLock([&](State& state) {
        if (state.cancellationPending || !holdsActiveReturn(state, reservation)) return false;
        state.cancellationPending = true;
        return true;
    });
    if (!pending) return std::nullopt;
    std::lock_guard<Mutex> gate(*gate_);
    return state_.withLock([&](State& state) -> std::optional<ActiveReturn> {
        // The state lock was released while waiting for the gate, and shutdown() may have cleared
        // the return in between, so the match is tested again.
        if (!holdsActiveReturn(state, reservation)) return std::nullopt;
        return takeActiveReturn(state);
    });
}

std::optional<FullScreenFocusReturnCoordinator::ActiveReturn> FullScreenFocusReturnCoordinator::invalidateActiveReturn(const std::string&) {
    const bool pending = state_.withLock([](State& state) {
        if (state.cancellationPending || !state.awaitingTransitionID || !state.completion) return false;
        state.cancellationPending = true;
        return true;
    });
    if (!pending) return std::nullopt;
    std::lock_guard<Mutex> gate(*gate_);
    return state_.withLock([](State& state) -> std::optional<ActiveReturn> {
        if (!state.awaitingTransitionID || !state.completion) return std::nullopt;
        ActiveReturn taken{*state.awaitingTransitionID, std::move(*state.completion)};
        // The claim stays: it is never current again without its reservation,
        // and it keeps a new reservation out until `invalidate` removes it.
        clearReturnKeepingClaim(state);
        return taken;
    });
}

bool FullScreenFocusReturnCoordinator::invalidateIfCurrent(const FullScreenFocusReturnReservation& reservation,
                                                           const std::optional<FocusTransitionID>& transitionID, const std::string&) {
    // Without a transition id the reservation alone decides, even when it is not yet bound to a
    // transition.
    const auto matches = [&](const State& state) {
        return state.reservation == reservation && (!transitionID || state.awaitingTransitionID == transitionID);
    };
    const bool pending = state_.withLock([&](State& state) {
        if (state.cancellationPending || !matches(state)) return false;
        state.cancellationPending = true;
        return true;
    });
    if (!pending) return false;
    std::lock_guard<Mutex> gate(*gate_);
    return state_.withLock([&](State& state) {
        if (!matches(state)) return false;
        // Any stored completion is dropped uncalled here; the caller learns only that the return
        // ended.
        clearReturn(state);
        return true;
    });
}

bool FullScreenFocusReturnCoordinator::invalidate(const std::string&) {
    const bool pending = state_.withLock([](State& state) {
        // A claim alone is enough, which is how the one left behind by invalidateActiveReturn()
        // gets removed.
        if (state.cancellationPending || (!state.reservation && !state.claim)) return false;
        state.cancellationPending = true;
        return true;
    });
    if (!pending) return false;
    std::lock_guard<Mutex> gate(*gate_);
    state_.withLock([](State& state) { clearReturn(state); });
    return true;
}

// Taking the gate first lets a running effect finish. The flag is not lowered again, so later
// reservations, returns and attempts are refused, and a completion still stored is dropped
// uncalled.
void FullScreenFocusReturnCoordinator::shutdown() {
    std::lock_guard<Mutex> gate(*gate_);
    state_.withLock([](State& state) {
        state.isShuttingDown = true;
        clearReturn(state);
    });
}

FullScreenFocusReturnCoordinator::State FullScreenFocusReturnCoordinator::snapshot() const { return state_.snapshot(); }

}  // namespace corvane
