#pragma once

// The return of focus after leaving a full-screen Space, as far as the
// layout manager's shutdown changes it: one record under the coordinator's
// lock. The return itself belongs to the focus execution.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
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
    };

    StateLocked<State>& state() { return state_; }
    const StateLocked<State>& state() const { return state_; }

private:
    StateLocked<State> state_{State{}, "full-screen-focus-return"};
};

}  // namespace corvane
