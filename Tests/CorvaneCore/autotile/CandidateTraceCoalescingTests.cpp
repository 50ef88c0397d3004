/*
 * Runs the same random operations on the coalescing table and on a simple reference map, and
 * compares the two after each step. The reference drops old entries by a full scan, so a shortcut
 * in the real table must give the same survivors. Seeds are fixed, so a failure can be replayed
 * from the seed in its trace.
 */
#include "CorvaneCore/autotile/CandidateTraceCoalescing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace corvane {
namespace {

// The table as a plain map that drops its old entries by looking at every one.
struct WholeTable {
    std::map<std::string, CandidateTraceCoalescing::Entry> entries;

    // A repeated emission replaces the whole entry, so the suppressed count starts again from 0
    // along with the new time.
    void recordEmission(const std::string& key, double uptime) { entries.insert_or_assign(key, CandidateTraceCoalescing::Entry{uptime, 0}); }
    void dropEntriesOlderThan(double uptime, double retention) {
        // An entry whose age equals the retention is dropped: one emitted at 1.0 goes at uptime
        // 1.5 with a retention of 0.5. A retention of 0 therefore empties the map.
        std::erase_if(entries, [&](const auto& entry) { return !(uptime - entry.second.lastEmissionUptime < retention); });
    }
};

void expectSameEntries(CandidateTraceCoalescing& table, const WholeTable& whole, const std::vector<std::string>& keys) {
    EXPECT_EQ(table.size(), whole.entries.size());
    for (const auto& key : keys) {
        const auto* entry = table.find(key);
        const auto expected = whole.entries.find(key);
        // Presence has to agree before the values are read, since the lines below dereference both
        // sides.
        ASSERT_EQ(entry != nullptr, expected != whole.entries.end()) << key;
        if (!entry) continue;
        EXPECT_EQ(entry->lastEmissionUptime, expected->second.lastEmissionUptime) << key;
        EXPECT_EQ(entry->suppressedCount, expected->second.suppressedCount) << key;
    }
}

TEST(CandidateTraceCoalescing, KeepsAndDropsExactlyTheEntriesAWalkOfEveryEntryWould) {
    const std::vector<std::string> keys{"a", "b", "c", "d", "e", "f", "g", "h"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        CandidateTraceCoalescing table;
        WholeTable whole;
        double uptime = 0;
        // Times move in steps of 0.25 and retentions in steps of 0.5, both exact in binary, so
        // ages often land right on the retention limit and times can be compared with plain
        // equality.
        for (int step = 0; step < 200; ++step) {
            // Time stands still now and then, so entries share their times.
            if (random() % 3 != 0) uptime += static_cast<double>(random() % 8) * 0.25;
            const auto& key = keys[random() % keys.size()];
            switch (random() % 4) {
                case 0:
                case 1:
                    table.recordEmission(key, uptime);
                    whole.recordEmission(key, uptime);
                    break;
                case 2:
                    // The count is raised through the pointer into the table itself, so this also
                    // checks that find hands out the live entry.
                    if (auto* entry = table.find(key)) ++entry->suppressedCount;
                    if (auto entry = whole.entries.find(key); entry != whole.entries.end()) ++entry->second.suppressedCount;
                    break;
                default: {
                    const double retention = static_cast<double>(random() % 12) * 0.5;
                    table.dropEntriesOlderThan(uptime, retention);
                    whole.dropEntriesOlderThan(uptime, retention);
                }
            }
            expectSameEntries(table, whole, keys);
            // A failed ASSERT in the helper only leaves the helper, so the loops have to be ended
            // here to report the first mismatch alone.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace corvane
