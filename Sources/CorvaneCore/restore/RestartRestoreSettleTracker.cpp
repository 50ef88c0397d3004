/*
 * Keeps one entry per application across calls and judges from it which applications have settled.
 * Each call first brings counts and change times up to date from the census, then tests the
 * entries, so `now` must not run backwards between calls.
 */
#include "CorvaneCore/restore/RestartRestoreSettleTracker.hpp"

#include <algorithm>

namespace corvane {

std::set<std::string> RestartRestoreSettleTracker::observe(const std::vector<RestartRestoreCensusWindow>& census,
                                                          const std::map<std::string, double>& runTimes,
                                                          const std::map<std::string, int>& expectedCounts, double now) {
    std::map<std::string, int> counts;
    for (const auto& window : census) ++counts[window.bundleIdentifier];

    for (auto& [bundle, entry] : entries_) {
        // An application without windows keeps its entry and first-seen time; dropping to zero
        // restarts the steady clock once.
        if (counts.contains(bundle)) continue;
        if (entry.windowCount != 0) entry.countChangedAt = now;
        entry.windowCount = 0;
    }
    for (const auto& [bundle, count] : counts) {
        const auto [found, added] = entries_.try_emplace(bundle, Entry{count, now, now});
        if (added) continue;
        if (found->second.windowCount != count) found->second.countChangedAt = now;
        found->second.windowCount = count;
    }

    std::set<std::string> settled;
    for (const auto& [bundle, entry] : entries_) {
        if (entry.windowCount < 1) continue;
        // The longer time counts: first seen at 2 and now 6 gives 4, too short, but a reported run
        // time of 9 passes.
        double running = std::max(0.0, now - entry.firstSeenAt);
        if (const auto runTime = runTimes.find(bundle); runTime != runTimes.end()) running = std::max(running, runTime->second);
        if (running < kMinimumRunningSeconds) continue;
        const auto expected = expectedCounts.find(bundle);
        const bool steady = now - entry.countChangedAt >= kSteadyCountSeconds;
        const bool complete = expected != expectedCounts.end() && entry.windowCount >= expected->second;
        if (steady || complete) settled.insert(bundle);
    }
    return settled;
}

}  // namespace corvane
