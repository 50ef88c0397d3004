#pragma once

// A launch placement latency tracker that keeps what it is told and exports
// the durations and the failure count as the diagnostics would read them.

#include <vector>

#include "CorvaneCore/launch/LaunchPlacementLatencyTracker.hpp"

namespace corvane::testing {

class FakeLaunchPlacementLatencyTracker final : public LaunchPlacementLatencyTracker {
public:
    void recordSuccess(double observedAtUptime, double completedAtUptime) override { durations.push_back(completedAtUptime - observedAtUptime); }
    void recordFailure() override { ++failedCount; }
    LaunchPlacementLatencySnapshot snapshot() const override {
        return {durations, failedCount, {{"durations", durations}, {"failedCount", failedCount}}};
    }

    std::vector<double> durations;
    std::uint64_t failedCount = 0;
};

}  // namespace corvane::testing
