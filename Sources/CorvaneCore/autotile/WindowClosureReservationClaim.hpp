#pragma once

// The answer to reserving a destroyed window for window-closure focus, and
// the ways a reservation ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"

namespace corvane {

struct WindowClosureReservationClaim {
    WindowClosurePreflightReservation reservation{};
    // This call created the reservation and must see it through.
    bool isOwner = false;
};

enum class WindowClosureReservationResolution {
    // Closure work took the destroyed window over.
    claimed,
    // Given up before its deadline.
    declined,
    // Its deadline passed.
    expired,
};

// The one live reservation a focus callback was attributed to, with the
// Desktop at the revision the closure began from.
struct WindowClosureReservationCallbackCandidate {
    WindowClosurePreflightReservation reservation{};
    Uuid reservationID{};
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::uint64_t operationGeneration = 0;
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;
    friend bool operator==(const WindowClosureReservationCallbackCandidate&, const WindowClosureReservationCallbackCandidate&) = default;
};

using WindowClosureGenericWorkRelease = std::function<void()>;
using WindowClosureTerminalReconciliationStart = std::function<void(const WindowClosureTerminalReconciliationToken&)>;

}  // namespace corvane
