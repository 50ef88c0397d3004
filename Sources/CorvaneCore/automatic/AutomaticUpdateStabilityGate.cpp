#include "CorvaneCore/automatic/AutomaticUpdateStabilityGate.hpp"

#include <algorithm>

namespace corvane {

std::string AutomaticUpdateStabilityGate::signature(const std::optional<std::string>& spaceDescriptor,
                                                    const std::vector<DebugWindowSnapshot>& snapshots, std::int32_t currentPID) {
    std::vector<const DebugWindowSnapshot*> rows;
    for (const auto& snapshot : snapshots) {
        if (snapshot.layer != 0 || snapshot.ownerPID == currentPID) continue;
        if (snapshot.bounds.width <= 1 || snapshot.bounds.height <= 1) continue;
        rows.push_back(&snapshot);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->windowID < b->windowID; });
    std::string text = spaceDescriptor.value_or("unknown") + "#";
    bool first = true;
    for (const auto* row : rows) {
        if (!first) text += "|";
        first = false;
        text += std::to_string(row->windowID) + ":" + std::to_string(row->ownerPID) + ":" + std::to_string(row->bounds.x) + ":" +
                std::to_string(row->bounds.y) + ":" + std::to_string(row->bounds.width) + ":" + std::to_string(row->bounds.height);
    }
    return text;
}

}  // namespace corvane
