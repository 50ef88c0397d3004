#pragma once

// What the auto-tile controller asks the closure focus arbiter when a
// managed window is destroyed: to reserve the window's destruction for
// closure focus work, and to end that reservation. The closure focus
// arbiter implements it.

#include <cstdint>
#include <optional>

#include "CorvaneCore/autotile/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class WindowClosureReservations {
public:
    virtual ~WindowClosureReservations() = default;

    // A new owned reservation of that window's destruction, or the live one
    // of that window (not owned). The generic-work release runs once the
    // reservation ends unclaimed.
    virtual WindowClosureReservationClaim reserveDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                             std::optional<double> destructionObservedAtUptime,
                                                             std::optional<std::uint64_t> operationGeneration, std::optional<double> now,
                                                             WindowClosureGenericWorkRelease releaseGenericWork,
                                                             WindowClosureTerminalReconciliationStart beginTerminalReconciliation) = 0;
    // Ends the reservation when it is still the stored one; true when it was
    // ended now.
    virtual bool resolveReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution) = 0;
};

}  // namespace corvane
