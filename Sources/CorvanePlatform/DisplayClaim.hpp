#pragma once

// One Corvane manages a display: two would tile the same windows and undo
// each other's frames. The display itself records which one does, so the
// claim holds whatever settings folder (and so whatever instance lock) each
// of them uses.

#include "CorvanePlatform/AXElement.hpp"

#include <optional>
#include <string>

namespace corvane {

// Why this process may not manage the display: another holds it.
struct DisplayClaimRefusal {
    std::string displayName;
    // The holder's process, when the display tells it.
    std::optional<ProcessID> ownerPID;
    bool operator==(const DisplayClaimRefusal&) const = default;
};

class DisplayClaim {
public:
    virtual ~DisplayClaim() = default;
    // Claims the display for as long as this process stays connected to it;
    // absent once claimed, the refusal when another process holds it.
    virtual std::optional<DisplayClaimRefusal> claim() = 0;
};

}  // namespace corvane
