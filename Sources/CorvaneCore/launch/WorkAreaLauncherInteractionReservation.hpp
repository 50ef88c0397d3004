#pragma once

// A launcher input (a Return key or a click in a launcher panel) that is
// not proven yet. The arbiter makes it at once and turns it into a session,
// keeping its id, when the panel proof arrives before the proof deadline.

#include <cstdint>

#include "CorvaneCore/launch/WorkAreaLauncherSessionProvenance.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLauncherInteractionReservation {
    Uuid id{};
    Uuid destinationRevision{};
    WorkAreaLauncherSessionProvenance provenance = WorkAreaLauncherSessionProvenance::launcherReturn;
    double interactionObservedAtUptime = 0;
    double reservedAtUptime = 0;
    // After it the reservation is purged.
    double proofDeadlineUptime = 0;
    // The launcher list's generation when reserved.
    std::uint64_t launcherConfigurationGeneration = 0;
    // Always true for a reservation the arbiter made; an upgrade requires it
    // on both the held and the presented reservation.
    bool destinationAdmissionWasEligible = false;

    friend bool operator==(const WorkAreaLauncherInteractionReservation&, const WorkAreaLauncherInteractionReservation&) = default;
};

}  // namespace corvane
