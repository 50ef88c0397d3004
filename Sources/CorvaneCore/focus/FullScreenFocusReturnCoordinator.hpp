#pragma once

// The single record of a return of focus after a full-screen Space: the
// reservation made when the user entered full screen, the focus transition
// of the Space change back that the return runs under with its callbacks,
// the attempt in flight and the claim of the attempt applying focus. It
// decides nothing about windows, Spaces or focus; the layout manager's
// full-screen return holds the policy. It never calls the stored callbacks:
// it hands them back to whoever ends the return.
//
// Two locks. The state lock guards the record in short sections. The
// application gate, always taken first, serialises the application of a
// return (its focus effects and its final commit) against the cancellations
// that must not return before an effect has finished. The final commit runs
// with both held, so it must never call the coordinator; it never waits.
// `generation` makes stale attempts harmless: every clearing raises it, and
// attempts and claims carry the generation they were made under.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnRecords.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class FullScreenFocusReturnCoordinator {
public:
    static constexpr const char* kGateLockName = "corvane.fullscreen-return.gate";
    static constexpr const char* kStateLockName = "corvane.fullscreen-return.state";

    // The callbacks of the Space change's focus transition, run on main.
    struct Completion {
        std::function<void(bool)> onReconciled;
        std::function<void(bool)> onCompleted;
    };
    // The callbacks, each of which runs at most once however many paths
    // end the return.
    static Completion callingOnce(std::function<void(bool)> onReconciled, std::function<void(bool)> onCompleted);
    // A return taken out of the record: its transition and callbacks, which
    // the taker ends.
    struct ActiveReturn {
        FocusTransitionID transitionID{};
        Completion completion;
    };
    struct EventAttempt {
        FullScreenFocusReturnReservation reservation;
        FocusTransitionID transitionID{};
    };
    // A return bound to its transition, and the return it displaced (a
    // transition bound earlier to the same reservation).
    struct BoundReturn {
        FullScreenFocusReturnReservation reservation;
        std::optional<ActiveReturn> displaced;
    };

    struct State {
        std::uint64_t generation = 0;
        std::optional<FullScreenFocusReturnReservation> reservation{};
        std::optional<FullScreenFocusReturnClaim> claim{};
        std::optional<FocusTransitionID> awaitingTransitionID{};
        std::optional<Completion> completion{};
        bool attemptInFlight = false;
        bool materializationWakePending = false;
        bool cancellationPending = false;
        bool isShuttingDown = false;
    };

    FullScreenFocusReturnCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> uuids);
    FullScreenFocusReturnCoordinator(const FullScreenFocusReturnCoordinator&) = delete;
    FullScreenFocusReturnCoordinator& operator=(const FullScreenFocusReturnCoordinator&) = delete;

    // A fresh reservation, replacing one that no transition is bound to;
    // none while a transition is awaited, a claim is stored or after shutdown.
    std::optional<FullScreenFocusReturnReservation> reserve(const NativeSpaceInfo& sourceSpace, const NativeSpaceInfo& fullScreenSpace,
                                                            const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                                            std::int64_t workAreaID, const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity,
                                                            const std::optional<Uuid>& layerID);
    // Binds the change from the reserved full-screen Space back to its
    // Desktop to the transition; none when the change is not that return.
    std::optional<BoundReturn> beginReturn(const std::optional<NativeSpaceInfo>& from, const NativeSpaceInfo& to, FocusTransitionID transitionID,
                                           Completion completion);
    std::optional<Completion> completion(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID) const;
    std::optional<FullScreenFocusReturnReservation> currentReservation() const;
    // The reservation of a return that can start an attempt.
    std::optional<FullScreenFocusReturnReservation> awaitingReservation() const;

    // Admission of one attempt at a time.
    std::optional<EventAttempt> reserveEventAttempt(const std::optional<FullScreenFocusReturnReservation>& expectedReservation);
    // Any window of the reserved process instance wakes the return; while an
    // attempt runs the wake is noted for it instead.
    std::optional<EventAttempt> reserveMaterializationEventAttempt(const ManagedWindowEvent& event);
    FullScreenFocusReturnDisposition beginAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                                  const FullScreenFocusReturnReadiness& readiness);

    bool isCurrent(const FullScreenFocusReturnClaim& claim) const;
    // Runs the operation under the gate while the claim is current; whether
    // it still is afterwards. Rethrows the operation's error.
    bool performEffectIfCurrent(const FullScreenFocusReturnClaim& claim, const std::function<void()>& operation);
    // Runs the final operation under the gate and the state lock while the
    // claim is current, then clears the return (its callbacks dropped);
    // none when the claim was not current. Rethrows, changing nothing.
    template <class T>
    std::optional<T> performAndCompleteIfCurrent(const FullScreenFocusReturnClaim& claim, const std::function<T()>& operation) {
        std::optional<T> value;
        if (!performAndCompleteIfCurrentErased(claim, [&] { value = operation(); })) return std::nullopt;
        return value;
    }

    // Cancellations. Each gives the return's transition and callbacks, or
    // none; the reasons are for the caller's reader only.
    //
    // Without waiting for the gate: an effect running now fails its closing test.
    std::optional<ActiveReturn> revokeActiveReturnIfCurrent(const FullScreenFocusReturnReservation& reservation, const std::string& reason);
    // Waits for a running effect or final operation first.
    std::optional<ActiveReturn> invalidateActiveReturnIfCurrent(const FullScreenFocusReturnReservation& reservation, const std::string& reason);
    // Leaves a stored claim in place.
    std::optional<ActiveReturn> invalidateActiveReturn(const std::string& reason);
    // The stored callbacks are dropped.
    bool invalidateIfCurrent(const FullScreenFocusReturnReservation& reservation, const std::optional<FocusTransitionID>& transitionID,
                             const std::string& reason);
    bool invalidate(const std::string& reason);
    // Terminal: clears the return, dropping its callbacks.
    void shutdown();

    State snapshot() const;

private:
    bool performAndCompleteIfCurrentErased(const FullScreenFocusReturnClaim& claim, const std::function<void()>& operation);
    bool isCurrentLocked(const State& state, const FullScreenFocusReturnClaim& claim) const;
    static bool holdsActiveReturn(const State& state, const FullScreenFocusReturnReservation& reservation);
    static ActiveReturn takeActiveReturn(State& state);
    static void clearReturn(State& state);
    static void clearReturnKeepingClaim(State& state);

    std::shared_ptr<Mutex> gate_;
    Locked<State> state_;
    std::shared_ptr<UuidGenerator> uuids_;
};

}  // namespace corvane
