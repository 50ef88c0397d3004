#pragma once

// How long successful launch placements took, from the window's observation
// to the handoff's completion, and how many handoffs failed or were
// refused; the diagnostics export reports it. Every call takes the
// tracker's own lock.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

struct LaunchPlacementLatencySnapshot {
    // Seconds, oldest first.
    std::vector<double> durations;
    std::uint64_t failedCount = 0;
    // The diagnostics document's "placementLatency" value.
    nlohmann::json exportDictionary = nlohmann::json::object();
};

class LaunchPlacementLatencyTracker {
public:
    virtual ~LaunchPlacementLatencyTracker() = default;

    // One successful placement, lasting completion minus observation.
    virtual void recordSuccess(double observedAtUptime, double completedAtUptime) = 0;
    // One failed or refused handoff.
    virtual void recordFailure() = 0;
    virtual LaunchPlacementLatencySnapshot snapshot() const = 0;
};

}  // namespace corvane
