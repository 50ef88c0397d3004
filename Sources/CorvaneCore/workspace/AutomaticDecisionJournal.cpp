#include "CorvaneCore/workspace/AutomaticDecisionJournal.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {

void AutomaticDecisionJournal::record(AutomaticDecision decision) {
    entries_.withLock([&](std::deque<AutomaticDecision>& entries) {
        entries.push_back(std::move(decision));
        while (entries.size() > capacity_) entries.pop_front();
    });
}

std::vector<AutomaticDecision> AutomaticDecisionJournal::entries() const {
    return entries_.withLock([](const std::deque<AutomaticDecision>& entries) { return std::vector<AutomaticDecision>(entries.begin(), entries.end()); });
}

Bytes AutomaticDecisionJournal::data() const {
    const auto copy = entries();
    return bytesOf(jsonArray(copy, [](const AutomaticDecision& decision) { return decision.toJSON(); }).dump(2));
}

}  // namespace corvane
