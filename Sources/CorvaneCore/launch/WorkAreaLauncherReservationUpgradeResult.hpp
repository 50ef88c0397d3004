#pragma once

// The answer to a launcher input's proof: a session was opened (the context
// describes it), or the reservation was rejected with a reason.

#include <variant>

#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInputRejectionReason.hpp"

namespace corvane {

struct WorkAreaLauncherReservationUpgradeResult {
    struct Upgraded {
        WorkAreaLaunchEventContext context;
        friend bool operator==(const Upgraded&, const Upgraded&) = default;
    };
    struct Rejected {
        WorkAreaLauncherInputRejectionReason reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };

    std::variant<Upgraded, Rejected> value;

    static WorkAreaLauncherReservationUpgradeResult upgraded(WorkAreaLaunchEventContext context) { return {Upgraded{context}}; }
    static WorkAreaLauncherReservationUpgradeResult rejected(WorkAreaLauncherInputRejectionReason reason) { return {Rejected{reason}}; }
    const WorkAreaLaunchEventContext* upgradedContext() const {
        const auto* upgraded = std::get_if<Upgraded>(&value);
        return upgraded ? &upgraded->context : nullptr;
    }

    friend bool operator==(const WorkAreaLauncherReservationUpgradeResult&, const WorkAreaLauncherReservationUpgradeResult&) = default;
};

}  // namespace corvane
