#pragma once

// Under whose authority closure work brings a collateral front window
// forward again: a reservation's withheld fallback, or a closure
// transaction's lease. Its source is the closed window's Desktop and WorkArea.

#include <cstdint>
#include <string>
#include <variant>

#include "CorvaneCore/layout/WindowClosureEmptyFocusLease.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"

namespace corvane {

struct WindowClosureCollateralFocusAuthority {
    std::variant<WindowClosureReservationCollateralRepair, WindowClosureLease> value;

    const WindowClosureLease* lease() const { return std::get_if<WindowClosureLease>(&value); }
    const WindowClosureReservationCollateralRepair* repair() const { return std::get_if<WindowClosureReservationCollateralRepair>(&value); }
    const std::string& sourceProfileID() const { return lease() ? lease()->profileID : repair()->sourceProfileID; }
    std::int64_t sourceWorkAreaID() const { return lease() ? lease()->workAreaID : repair()->sourceWorkAreaID; }
};

}  // namespace corvane
