#pragma once

// What the auto-tile controller asks the closure of a destroyed managed
// window: to carry on the closure whose reservation it owns, restoring the
// focus the closed window had, or to retire a window that did not have
// focus. The layout manager's window-closure facet implements it.

#include <cstdint>

namespace corvane {

struct ManagedWindowEvent;
struct WindowClosurePreflightReservation;

class DestroyedWindowClosure {
public:
    virtual ~DestroyedWindowClosure() = default;

    // A destroyed window whose reservation the caller owns: false when the
    // closure is not carried on (the caller declines the reservation).
    virtual bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                          const WindowClosurePreflightReservation& reservation) = 0;
    // A destroyed window that did not have focus: true when it needs nothing
    // more from this path (retired, or no longer tracked).
    virtual bool reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) = 0;
};

}  // namespace corvane
