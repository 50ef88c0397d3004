#pragma once

// The launch placement latency tracker the program keeps: the newest 512
// durations and every failure since start, summarised on demand as median,
// 95th percentile, minimum and maximum in milliseconds. Any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "CorvaneCore/launch/LaunchPlacementLatencyTracker.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class BoundedLaunchPlacementLatencyTracker final : public LaunchPlacementLatencyTracker {
public:
    // Enough launches for a stable percentile, bounded so a long session
    // cannot grow the tracker without end.
    static constexpr std::size_t capacity = 512;

    // Drops times that are not finite or end before they begin.
    void recordSuccess(double observedAtUptime, double completedAtUptime) override;
    void recordSuccess(double durationSeconds);
    void recordFailure() override;
    LaunchPlacementLatencySnapshot snapshot() const override;

    // The value at index round((count - 1) * fraction) of an ascending list,
    // halves away from zero; nothing for an empty list or a fraction outside
    // 0...1.
    static std::optional<double> percentile(const std::vector<double>& ascending, double fraction);

private:
    struct State {
        std::deque<double> completed;
        std::int64_t failedCount = 0;
    };
    StateLocked<State> state_{State{}, "corvane.launch-placement-latency"};
};

}  // namespace corvane
