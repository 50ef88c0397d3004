// What window events and the diagnostics export read of the launch
// destination. Neither touches the model, so both answer on any thread.

#include <nlohmann/json.hpp>

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPlacementLatencyTracker.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

namespace {

// Every launch session is judged by this age.
constexpr double kEventContextMaximumSessionAge = 3.0;

std::string uuidTextOrEmpty(const std::optional<Uuid>& uuid) { return uuid ? uuid->uuidString() : std::string(); }

}  // namespace

// Passes two readings on: when the event was observed and what the uptime is now. An event handled
// late can thus be told from one handled at once. Both must come from the same uptime clock to be
// comparable.
std::optional<WorkAreaLaunchEventContext> LayoutManagerWorkAreaLaunchDestination::captureWorkAreaLaunchEventContext(double observedAtUptime) const {
    return collaborators_.arbiter->eventContext(observedAtUptime, collaborators_.uptime(), kEventContextMaximumSessionAge);
}

nlohmann::json LayoutManagerWorkAreaLaunchDestination::workAreaLaunchDiagnostics() const {
    // The destination, the authority trace and the Space snapshot are three separate reads, so the
    // export need not describe one single instant. Compare the revision and the claim id with that
    // in mind.
    const std::optional<WorkAreaLaunchDestination> destination = collaborators_.arbiter->currentDestination();
    const WorkAreaLaunchCoordinatorTraceSnapshot authority = collaborators_.arbiter->traceSnapshot();
    const NativeSpaceSnapshot snapshot = collaborators_.spaces->spaceSnapshot();

    // Started as arrays so that an empty result is exported as [] and not as null.
    nlohmann::json destinationVisibleSpaces = nlohmann::json::array();
    nlohmann::json visibleSpaces = nlohmann::json::array();
    for (const NativeSpaceInfo& space : snapshot.currentSpaces) {
        visibleSpaces.push_back({{"display", space.displayIdentifier}, {"space", space.key()}});
        // Matches on the display alone. The key listed here can therefore differ from
        // destinationSpace, which shows that the display has since turned to another Space.
        if (destination && sameDisplayIdentifier(space.displayIdentifier, destination->displayIdentifier)) destinationVisibleSpaces.push_back(space.key());
    }
    const auto& selected = snapshot.selectedSpace;
    const auto latency = collaborators_.placementLatency;
    // The key set stays the same in every export: absent values become empty strings, an absent
    // latency tracker an empty object and an absent WorkArea 0. The nested braces form a JSON
    // object only because each element is a pair that begins with a string.
    return {
        {"placementLatency", latency ? latency->snapshot().exportDictionary : nlohmann::json::object()},
        {"claimID", uuidTextOrEmpty(authority.claimID)},
        {"destinationDisplay", destination ? destination->displayIdentifier : std::string()},
        {"destinationRevision", destination ? destination->revision.uuidString() : std::string()},
        {"destinationSpace", destination ? destination->nativeSpaceID : std::string()},
        {"destinationVisibleSpaces", std::move(destinationVisibleSpaces)},
        {"destinationWorkArea", destination ? destination->workAreaID : 0},
        {"reservationID", uuidTextOrEmpty(authority.reservationID)},
        {"selectedDisplay", selected ? selected->displayIdentifier : std::string()},
        {"selectedSpace", selected ? selected->key() : std::string()},
        {"sessionID", uuidTextOrEmpty(authority.sessionID)},
        {"visibleSpaces", std::move(visibleSpaces)},
    };
}

}  // namespace corvane
