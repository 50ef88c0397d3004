#pragma once

// Decides which relaunched applications have finished opening their
// windows: one that has run long enough and whose window count either has
// held still for a while or has reached the number of slots the journal
// holds for it. Times are seconds since the restore run started.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/restore/RestartRestoreCensus.hpp"

namespace corvane {

class RestartRestoreSettleTracker {
public:
    static constexpr double kMinimumRunningSeconds = 5;
    static constexpr double kSteadyCountSeconds = 3;

    struct Entry {
        int windowCount = 0;
        double countChangedAt = 0;
        double firstSeenAt = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // runTimes: seconds since each application launched; expectedCounts: the
    // slots the journal holds per application. Returns the settled bundles.
    std::set<std::string> observe(const std::vector<RestartRestoreCensusWindow>& census, const std::map<std::string, double>& runTimes,
                                  const std::map<std::string, int>& expectedCounts, double now);

    const std::map<std::string, Entry>& entries() const { return entries_; }

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace corvane
