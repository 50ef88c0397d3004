#pragma once

// The one answer every acting component consults before it acts on a
// Desktop: whether the system may act there now, and if not, why.

#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

struct EffectiveManagementAvailability {
    // The system may act on that Desktop while the lease is current.
    struct Available {
        NativeSpaceInfo info;
        DesktopManagementLease lease;
        friend bool operator==(const Available&, const Available&) = default;
    };
    // At least one safety pause is set; the reasons joined for the user.
    struct SafetyPaused {
        std::string reason;
        friend bool operator==(const SafetyPaused&, const SafetyPaused&) = default;
    };
    // The Desktop is unmanaged, or no managed lease could be had.
    struct DesktopUnmanaged {
        NativeSpaceInfo info;
        friend bool operator==(const DesktopUnmanaged&, const DesktopUnmanaged&) = default;
    };
    // The Desktop waits for reconciliation before management resumes.
    struct DesktopResumePending {
        NativeSpaceInfo info;
        friend bool operator==(const DesktopResumePending&, const DesktopResumePending&) = default;
    };
    // The Desktop has no management key, or no active Desktop is known.
    struct StableIdentityUnavailable {
        std::optional<NativeSpaceInfo> info;
        friend bool operator==(const StableIdentityUnavailable&, const StableIdentityUnavailable&) = default;
    };
    struct ShuttingDown {
        friend bool operator==(const ShuttingDown&, const ShuttingDown&) = default;
    };
    // The user paused management.
    struct GloballyPaused {
        friend bool operator==(const GloballyPaused&, const GloballyPaused&) = default;
    };

    using Value = std::variant<Available, SafetyPaused, DesktopUnmanaged, DesktopResumePending, StableIdentityUnavailable, ShuttingDown, GloballyPaused>;
    Value value;

    EffectiveManagementAvailability(Value value) : value(std::move(value)) {}
    template <class Case>
    EffectiveManagementAvailability(Case value) : value(std::move(value)) {}

    bool isAvailable() const { return std::holds_alternative<Available>(value); }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const EffectiveManagementAvailability&, const EffectiveManagementAvailability&) = default;
};

}  // namespace corvane
