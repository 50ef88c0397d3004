#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

// The layer-zero rows of a window list by owner and window number, with how
// many rows carry each: a pass asks for the row of every window it holds by
// its bound number, and a walk of every row for each made it quadratic.
class BoundRowIndex {
public:
    using RowFilter = bool (*)(const DebugWindowSnapshot&);

    // The index reads the rows it was built from: they outlive it. With a
    // filter, only the layer-zero rows it accepts are counted.
    explicit BoundRowIndex(const std::vector<DebugWindowSnapshot>& snapshots, RowFilter counts = nullptr) {
        for (const auto& row : snapshots) {
            if (row.layer != 0 || (counts != nullptr && !counts(row))) continue;
            auto [entry, inserted] = rows_.try_emplace({row.ownerPID, row.windowID}, &row, 0);
            ++entry->second.second;
        }
    }

    // The one counted row of the owner with that number; none when the
    // number is listed no time or more than once.
    const DebugWindowSnapshot* uniqueRow(std::int64_t ownerPID, std::int64_t windowID) const {
        const auto found = rows_.find({ownerPID, windowID});
        if (found == rows_.end() || found->second.second != 1) return nullptr;
        return found->second.first;
    }

private:
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<const DebugWindowSnapshot*, int>> rows_;
};

}  // namespace corvane
