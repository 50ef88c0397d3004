#include "CorvaneCore/workspace/AutomaticDecisionJournal.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

#include <utility>

namespace corvane {

namespace {

// An equal signature already held by `candidates`, or a new one.
std::shared_ptr<const std::string> journalSharedSignature(const std::vector<std::shared_ptr<const std::string>>& candidates, std::string signature) {
    for (const auto& candidate : candidates) {
        if (*candidate == signature) return candidate;
    }
    return std::make_shared<const std::string>(std::move(signature));
}

}  // namespace

void AutomaticDecisionJournal::record(AutomaticDecision decision) {
    auto candidates = entries_.withLock([](const std::deque<Entry>& entries) { return entries.empty() ? SharedSignatures{} : entries.back().modelDiffs; });
    // Compared outside the lock: shared signatures never change once stored.
    Entry entry{std::move(decision), {}};
    for (auto& signature : std::exchange(entry.decision.modelDiffs, {})) {
        entry.modelDiffs.push_back(journalSharedSignature(candidates, std::move(signature)));
        candidates.push_back(entry.modelDiffs.back());
    }
    entries_.withLock([&](std::deque<Entry>& entries) {
        entries.push_back(std::move(entry));
        while (entries.size() > capacity_) entries.pop_front();
    });
}

std::vector<AutomaticDecision> AutomaticDecisionJournal::entries() const {
    const auto stored = entries_.withLock([](const std::deque<Entry>& entries) { return std::vector<Entry>(entries.begin(), entries.end()); });
    std::vector<AutomaticDecision> decisions;
    decisions.reserve(stored.size());
    for (const auto& entry : stored) {
        decisions.push_back(entry.decision);
        for (const auto& signature : entry.modelDiffs) decisions.back().modelDiffs.push_back(*signature);
    }
    return decisions;
}

Bytes AutomaticDecisionJournal::data() const {
    const auto copy = entries();
    return bytesOf(jsonArray(copy, [](const AutomaticDecision& decision) { return decision.toJSON(); }).dump(2));
}

}  // namespace corvane
