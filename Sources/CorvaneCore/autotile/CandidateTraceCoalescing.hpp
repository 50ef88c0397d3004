#pragma once

// The candidate rejection lines written lately, by coalescing key: when each
// was last written and how many repeats it has held back since. Entries are
// also kept in the order of their last writing, so that dropping the old
// ones reads only those that go, however many recent ones there are.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace corvane {

class CandidateTraceCoalescing {
public:
    struct Entry {
        double lastEmissionUptime = 0;
        int suppressedCount = 0;
    };

    // None when the key has no entry.
    Entry* find(const std::string& key);
    // The key's line written now: its entry starts again with nothing held back.
    void recordEmission(const std::string& key, double uptime);
    // Drops every entry not written within `retention` seconds before `uptime`.
    void dropEntriesOlderThan(double uptime, double retention);
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, Entry> entries_;
    std::set<std::pair<double, std::string>> byEmission_;
};

}  // namespace corvane
