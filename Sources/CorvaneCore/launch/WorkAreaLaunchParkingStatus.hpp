#pragma once

// Whether a launch still owns an activation route that routing withholds:
// owned until the owner's deadline (with whether a claim is in flight), no
// longer owned, or named for a destination that is no longer held.

#include <variant>

namespace corvane {

struct WorkAreaLaunchParkingStatus {
    struct Owned {
        double sessionDeadlineUptime = 0;
        bool claimOrCompensationInFlight = false;
        friend bool operator==(const Owned&, const Owned&) = default;
    };
    struct NotOwned {
        friend bool operator==(const NotOwned&, const NotOwned&) = default;
    };
    struct StaleAuthority {
        friend bool operator==(const StaleAuthority&, const StaleAuthority&) = default;
    };

    std::variant<Owned, NotOwned, StaleAuthority> value;

    static WorkAreaLaunchParkingStatus owned(double sessionDeadlineUptime, bool claimOrCompensationInFlight) {
        return {Owned{sessionDeadlineUptime, claimOrCompensationInFlight}};
    }
    static WorkAreaLaunchParkingStatus notOwned() { return {NotOwned{}}; }
    static WorkAreaLaunchParkingStatus staleAuthority() { return {StaleAuthority{}}; }

    friend bool operator==(const WorkAreaLaunchParkingStatus&, const WorkAreaLaunchParkingStatus&) = default;
};

}  // namespace corvane
