#pragma once

// The return of focus after leaving a full-screen Space, as far as the
// layout manager's shutdown changes it: one record under the coordinator's
// lock. The return itself belongs to the focus execution.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/NativeSpaceInfo.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FullScreenFocusReturnCoordinator {
public:
    // Called with whether focus was reconciled and whether the change completed.
    using Completion = std::function<void(bool reconciled, bool completed)>;

    struct State {
        std::uint64_t generation = 0;
        std::optional<Uuid> reservation{};
        std::optional<Uuid> claim{};
        std::optional<FocusTransitionID> awaitingTransitionID{};
        Completion completion{};
        bool attemptInFlight = false;
        bool materializationWakePending = false;
        bool cancellationPending = false;
        bool isShuttingDown = false;
        // Space changes: the full-screen Space the reserved return leaves.
        std::optional<NativeSpaceInfo> fullScreenSpace{};
    };

    StateLocked<State>& state() { return state_; }
    const StateLocked<State>& state() const { return state_; }

    // Space changes. The focus execution decides what a return is and
    // carries it out; by itself the coordinator takes no Space change as a
    // return and keeps only the reservation's bookkeeping.
    virtual ~FullScreenFocusReturnCoordinator() = default;
    using Callback = std::function<void(bool)>;
    struct EventAttempt {
        Uuid reservation{};
        FocusTransitionID transitionID{};
    };
    // Under the lock: the reservation when the change from `from` to `to` is
    // a return, which then owns the change and its completion.
    virtual std::optional<Uuid> beginReturn(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to,
                                            FocusTransitionID transitionID, Completion completion) {
        (void)from, (void)to, (void)transitionID, (void)completion;
        return std::nullopt;
    }
    // Reserves the one attempt of exactly that reservation, while it awaits
    // a transition and no attempt runs.
    virtual std::optional<EventAttempt> reserveEventAttempt(const Uuid& expectedReservation) {
        return state_.withLock([&](State& state) -> std::optional<EventAttempt> {
            if (state.isShuttingDown || state.reservation != expectedReservation || !state.awaitingTransitionID || state.attemptInFlight) {
                return std::nullopt;
            }
            state.attemptInFlight = true;
            return EventAttempt{*state.reservation, *state.awaitingTransitionID};
        });
    }
    // Drops the pending return (only the expected one when given); its
    // completion is dropped, not called.
    virtual void cancelReturn(const std::optional<Uuid>& expectedReservation, bool revokesInFlightClaim) {
        state_.withLock([&](State& state) {
            if (!state.reservation || (expectedReservation && state.reservation != expectedReservation)) return;
            state.reservation.reset();
            state.awaitingTransitionID.reset();
            state.fullScreenSpace.reset();
            state.completion = nullptr;
            state.attemptInFlight = false;
            state.cancellationPending = false;
            if (revokesInFlightClaim) state.claim.reset();
            state.generation += 1;
        });
    }
    // Carries out the reserved return and reports through the callbacks.
    virtual void runReturnAttempt(const Uuid& reservation, FocusTransitionID transitionID, const Callback& onReconciled, const Callback& onCompleted) {
        (void)transitionID;
        cancelReturn(reservation, false);
        if (onReconciled) onReconciled(false);
        if (onCompleted) onCompleted(false);
    }

private:
    StateLocked<State> state_{State{}, "full-screen-focus-return"};
};

}  // namespace corvane
