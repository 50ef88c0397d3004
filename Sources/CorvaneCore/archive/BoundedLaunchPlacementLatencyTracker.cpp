#include "CorvaneCore/archive/BoundedLaunchPlacementLatencyTracker.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

nlohmann::json latencyTrackerMillisecondsOrNull(const std::optional<double>& seconds) {
    return seconds ? nlohmann::json(*seconds * 1000.0) : nlohmann::json(nullptr);
}

}  // namespace

void BoundedLaunchPlacementLatencyTracker::recordSuccess(double observedAtUptime, double completedAtUptime) {
    if (!std::isfinite(observedAtUptime) || !std::isfinite(completedAtUptime)) {
        return;
    }
    const double duration = completedAtUptime - observedAtUptime;
    if (!std::isfinite(duration) || duration < 0) {
        return;
    }
    recordSuccess(duration);
}

void BoundedLaunchPlacementLatencyTracker::recordSuccess(double durationSeconds) {
    state_.withLock([&](State& state) {
        state.completed.push_back(durationSeconds);
        while (state.completed.size() > capacity) {
            state.completed.pop_front();
        }
    });
}

void BoundedLaunchPlacementLatencyTracker::recordFailure() {
    state_.withLock([](State& state) { ++state.failedCount; });
}

LaunchPlacementLatencySnapshot BoundedLaunchPlacementLatencyTracker::snapshot() const {
    auto [durations, failedCount] = state_.withLock([](const State& state) {
        return std::pair(std::vector<double>(state.completed.begin(), state.completed.end()), state.failedCount);
    });
    std::vector<double> sorted = durations;
    std::sort(sorted.begin(), sorted.end());
    const std::optional<double> minimum = sorted.empty() ? std::nullopt : std::optional(sorted.front());
    const std::optional<double> maximum = sorted.empty() ? std::nullopt : std::optional(sorted.back());
    nlohmann::json exported = {
        {"measurement", "creation-intake-to-verified-placement"},
        {"completedCount", sorted.size()},
        {"failedAttemptCount", failedCount},
        {"p50Milliseconds", latencyTrackerMillisecondsOrNull(percentile(sorted, 0.5))},
        {"p95Milliseconds", latencyTrackerMillisecondsOrNull(percentile(sorted, 0.95))},
        {"minimumMilliseconds", latencyTrackerMillisecondsOrNull(minimum)},
        {"maximumMilliseconds", latencyTrackerMillisecondsOrNull(maximum)},
    };
    return {std::move(durations), static_cast<std::uint64_t>(failedCount), std::move(exported)};
}

std::optional<double> BoundedLaunchPlacementLatencyTracker::percentile(const std::vector<double>& ascending, double fraction) {
    if (ascending.empty() || std::isnan(fraction) || fraction < 0 || fraction > 1) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(std::round(static_cast<double>(ascending.size() - 1) * fraction));
    return ascending[index];
}

}  // namespace corvane
