#pragma once

// The process's one store of enrollment intents, automatic placement
// records and frame rejections, behind one lock. It has no persistence:
// everything it holds is lost at quit.
//
// Every operation is one short critical section that calls nothing outside;
// results are copies. A read-modify-write of the rejections or placements
// that must not lose a concurrent writer goes through the locked updates.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWindowKey.hpp"
#include "CorvaneCore/autotile/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/enrollment/AutomaticFrameRejection.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/WindowPlacement.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Where the automatic step placed, or means to place, a window.
struct AutomaticWindowPlacementRecord {
    std::shared_ptr<ManagedWindow> window;
    WindowPlacement placement;
    // The Desktop key the record is bound to; a layout change of that
    // Desktop drops it. A record without one is never dropped that way.
    std::optional<std::string> desktopKey{};
    std::optional<std::int64_t> destinationWorkAreaID{};
};

class WindowEnrollmentController {
public:
    struct State {
        std::vector<AutomaticFrameRejection> frameRejections{};
        std::map<Uuid, AutomaticWindowPlacementRecord> placements{};
        // Oldest first; no list is left empty.
        std::map<std::int32_t, std::vector<AutomaticEnrollmentIntent>> provisionalIntentsByPID{};
        std::map<AutomaticWindowKey, AutomaticEnrollmentIntent> exactIntentsByWindowKey{};
        std::optional<AutomaticEnrollmentIntent> mostRecentExactIntent{};
    };

    WindowEnrollmentController() = default;
    WindowEnrollmentController(const WindowEnrollmentController&) = delete;
    WindowEnrollmentController& operator=(const WindowEnrollmentController&) = delete;

    std::vector<AutomaticFrameRejection> frameRejections() const {
        return state_.withLock([](const State& state) { return state.frameRejections; });
    }
    void setFrameRejections(std::vector<AutomaticFrameRejection> rejections) {
        state_.withLock([&](State& state) { state.frameRejections = std::move(rejections); });
    }
    // Reads, changes and writes back the list in one critical section; the
    // change must not call out.
    template <class F>
    decltype(auto) updateFrameRejections(F&& change) {
        return state_.withLock([&](State& state) -> decltype(auto) { return change(state.frameRejections); });
    }

    std::map<Uuid, AutomaticWindowPlacementRecord> placements() const {
        return state_.withLock([](const State& state) { return state.placements; });
    }
    void setPlacements(std::map<Uuid, AutomaticWindowPlacementRecord> placements) {
        state_.withLock([&](State& state) { state.placements = std::move(placements); });
    }
    template <class F>
    decltype(auto) updatePlacements(F&& change) {
        return state_.withLock([&](State& state) -> decltype(auto) { return change(state.placements); });
    }

    // Empties both intent maps and forgets the most recent exact intent.
    void clearAllIntents() {
        state_.withLock([](State& state) {
            state.provisionalIntentsByPID.clear();
            state.exactIntentsByWindowKey.clear();
            state.mostRecentExactIntent.reset();
        });
    }

    // A copy of the whole state, for tests and diagnostics.
    State snapshot() const { return state_.snapshot(); }

private:
    StateLocked<State> state_{State{}, "window-enrollment-controller"};
};

}  // namespace corvane
