#pragma once

// A destroyed window reserved for window-closure focus: while the
// reservation is live (before its deadline, under the known intent it was
// made in) the window belongs to closure work, and nothing else may retire
// it.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/closure/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosurePreflightReservation {
    Uuid id{};
    NativeWindowIdentity nativeIdentity{};
    double destructionObservedAtUptime = 0;
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    double deadlineUptime = 0;
    std::optional<WindowClosureFocusBaselineSnapshot> baseline{};
    // The window went with its quitting application.
    bool processTermination = false;

    friend bool operator==(const WindowClosurePreflightReservation&, const WindowClosurePreflightReservation&) = default;
};

// The arbiter's record of one reserved window.
struct WindowClosureReservationEntry {
    WindowClosurePreflightReservation token{};
    // Reservations of destroyed windows: the destroyed window's generic
    // automatic work, held back until the reservation ends unclaimed.
    std::function<void()> releaseGenericWork{};
    friend bool operator==(const WindowClosureReservationEntry& a, const WindowClosureReservationEntry& b) { return a.token == b.token; }
};

}  // namespace corvane
