#pragma once

// The outcome of one preflight claim of a closing window.

#include <optional>
#include <variant>

#include "CorvaneCore/closure/WindowClosureLeaseClaim.hpp"
#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightDeclineReason.hpp"
#include "CorvaneCore/closure/WindowClosureProvisionalLaunchPlan.hpp"
#include "CorvaneCore/identity/WindowRetirementObservationDisposition.hpp"

namespace corvane {

struct WindowClosurePreflightClaimResult {
    // A closure lease over the WorkArea, adopting the focus a promoted
    // preflight plan already moved.
    struct Claimed {
        WindowClosureLease lease;
        std::optional<WindowClosurePromotedFocusState> adopting{};
        friend bool operator==(const Claimed&, const Claimed&) = default;
    };
    struct ProvisionalLaunch {
        WindowClosureProvisionalLaunchPlan plan;
        friend bool operator==(const ProvisionalLaunch&, const ProvisionalLaunch&) = default;
    };
    // Window retirement does not accept the window as gone yet.
    struct AwaitingCorroboration {
        WindowClosurePendingContext context;
        WindowRetirementAwaitingReason reason;
        friend bool operator==(const AwaitingCorroboration&, const AwaitingCorroboration&) = default;
    };
    // Retirement is authorised; the closing WorkArea's provisional focus still runs.
    struct AwaitingProvisionalFocus {
        WindowClosurePendingContext context;
        friend bool operator==(const AwaitingProvisionalFocus&, const AwaitingProvisionalFocus&) = default;
    };
    struct Declined {
        WindowClosurePreflightDeclineReason reason;
        friend bool operator==(const Declined&, const Declined&) = default;
    };
    // Retired without any focus handoff.
    struct RetiredBackground {
        friend bool operator==(const RetiredBackground&, const RetiredBackground&) = default;
    };
    using Case = std::variant<Claimed, ProvisionalLaunch, AwaitingCorroboration, AwaitingProvisionalFocus, Declined, RetiredBackground>;

    Case value;

    static WindowClosurePreflightClaimResult declined(WindowClosurePreflightDeclineReason reason) { return {Declined{reason}}; }
    const WindowClosurePreflightDeclineReason* declineReason() const {
        const auto* declined = std::get_if<Declined>(&value);
        return declined ? &declined->reason : nullptr;
    }

    friend bool operator==(const WindowClosurePreflightClaimResult&, const WindowClosurePreflightClaimResult&) = default;
};

}  // namespace corvane
