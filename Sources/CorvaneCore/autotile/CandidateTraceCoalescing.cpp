#include "CorvaneCore/autotile/CandidateTraceCoalescing.hpp"

namespace corvane {

CandidateTraceCoalescing::Entry* CandidateTraceCoalescing::find(const std::string& key) {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

void CandidateTraceCoalescing::recordEmission(const std::string& key, double uptime) {
    const auto [entry, inserted] = entries_.try_emplace(key);
    if (!inserted) byEmission_.erase({entry->second.lastEmissionUptime, key});
    entry->second = Entry{uptime, 0};
    byEmission_.emplace(uptime, key);
}

void CandidateTraceCoalescing::dropEntriesOlderThan(double uptime, double retention) {
    // An entry written earlier is at least as old, so the ones to drop are
    // the first in the order of writing.
    while (!byEmission_.empty() && !(uptime - byEmission_.begin()->first < retention)) {
        entries_.erase(byEmission_.begin()->second);
        byEmission_.erase(byEmission_.begin());
    }
}

}  // namespace corvane
