/*
 * Keeps a sliding window of launch durations in seconds and a failure count behind one lock, and
 * turns them into a JSON summary on request. Recording holds the lock just long enough to change
 * the state. A snapshot copies the state under the lock, then sorts and summarises the copy
 * outside it, so recording threads don't wait for that work.
 */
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
    // Two finite times can still differ by more than a double holds, which gives infinity, so the
    // difference is checked again. A duration of 0 is kept.
    if (!std::isfinite(duration) || duration < 0) {
        return;
    }
    recordSuccess(duration);
}

// Takes the duration as given. It must not be NaN, because snapshot() sorts the values.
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
    // Only this copy is sorted; `durations` goes into the snapshot in the order recorded, oldest
    // first.
    std::vector<double> sorted = durations;
    std::sort(sorted.begin(), sorted.end());
    // The shortest and the longest, read straight from the sorted list:
    // g++ at -O3 takes an optional made here for one it cannot prove set.
    const nlohmann::json minimum = sorted.empty() ? nlohmann::json(nullptr) : nlohmann::json(sorted.front() * 1000.0);
    const nlohmann::json maximum = sorted.empty() ? nlohmann::json(nullptr) : nlohmann::json(sorted.back() * 1000.0);
    nlohmann::json exported = {
        {"measurement", "creation-intake-to-verified-placement"},
        {"completedCount", sorted.size()},
        {"failedAttemptCount", failedCount},
        {"p50Milliseconds", latencyTrackerMillisecondsOrNull(percentile(sorted, 0.5))},
        {"p95Milliseconds", latencyTrackerMillisecondsOrNull(percentile(sorted, 0.95))},
        {"minimumMilliseconds", minimum},
        {"maximumMilliseconds", maximum},
    };
    return {std::move(durations), static_cast<std::uint64_t>(failedCount), std::move(exported)};
}

std::optional<double> BoundedLaunchPlacementLatencyTracker::percentile(const std::vector<double>& ascending, double fraction) {
    if (ascending.empty() || std::isnan(fraction) || fraction < 0 || fraction > 1) {
        return std::nullopt;
    }
    // The check above keeps size() - 1 from wrapping on an empty list. With 4 values and 0.5, 1.5
    // rounds to index 2; with 20 values and 0.95, 18.05 rounds to index 18.
    const auto index = static_cast<std::size_t>(std::round(static_cast<double>(ascending.size() - 1) * fraction));
    return ascending[index];
}

}  // namespace corvane
