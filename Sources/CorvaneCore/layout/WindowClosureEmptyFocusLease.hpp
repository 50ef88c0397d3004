#pragma once

// The right to give keyboard focus to a panel over a WorkArea whose only
// window just closed, so the WorkArea keeps a logical focus while it holds
// no window; and the collateral repair of the WorkArea that the system's
// fallback window belongs to. Both rest on a live destruction reservation
// whose fallback focus was withheld.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureEmptyFocusLease {
    WindowClosurePreflightReservation reservation{};
    Uuid displacementID{};
    // The accepted focus the reservation captured: the closed window was its
    // focused window.
    WindowClosureFocusBaselineSnapshot baseline{};
    // The window the system focused instead.
    NativeWindowIdentity fallbackNativeIdentity{};
    // Windows that may hold system focus when the empty focus is taken: the
    // fallback, and the reservation's collateral focus window once repaired.
    std::unordered_set<NativeWindowIdentity> allowedCurrentFocus{};
    std::optional<WindowClosureFallbackRestorationState> collateralRestoration{};
};

struct WindowClosureReservationCollateralRepair {
    Uuid reservationID{};
    Uuid displacementID{};
    std::string sourceProfileID;
    // The closed window's WorkArea.
    std::int64_t sourceWorkAreaID = 0;
    Uuid destroyedTrackingID{};
    std::uint64_t operationGeneration = 0;
    NativeWindowIdentity fallbackNativeIdentity{};
    // How the fallback window's own WorkArea looked before the closure.
    WindowClosureFallbackRestorationState restoration{};

    friend bool operator==(const WindowClosureReservationCollateralRepair&, const WindowClosureReservationCollateralRepair&) = default;
};

// One collateral repair already made: under that closure authority (a
// transaction, plan or reservation id), of the fallback window's WorkArea,
// in that correction attempt (always 0 for a reservation).
struct ClosureCollateralEffectKey {
    Uuid authorityID{};
    NativeWindowIdentity fallbackNativeIdentity{};
    int correctionAttempt = 0;
    friend bool operator==(const ClosureCollateralEffectKey&, const ClosureCollateralEffectKey&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::ClosureCollateralEffectKey> {
    std::size_t operator()(const corvane::ClosureCollateralEffectKey& key) const noexcept {
        const std::size_t authority = std::hash<corvane::Uuid>{}(key.authorityID);
        const std::size_t fallback = std::hash<corvane::NativeWindowIdentity>{}(key.fallbackNativeIdentity);
        return (authority * 31 + fallback) * 31 + static_cast<std::size_t>(key.correctionAttempt);
    }
};
