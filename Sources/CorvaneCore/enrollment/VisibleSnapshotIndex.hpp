#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

// The window-server rows a bound window may be shown by, found by process
// and window number: each window of a pass looks for its row, and a walk of
// every row for each made the pass quadratic in the windows. Answers as
// `LayoutManagerEnrollment::visibleSnapshot` does: the one visible row of a
// positive size, none when there is no such row or more than one.
class VisibleSnapshotIndex {
public:
    explicit VisibleSnapshotIndex(const std::vector<DebugWindowSnapshot>& snapshots) {
        for (const auto& row : snapshots) {
            if (row.layer != 0 || row.bounds.width <= 0 || row.bounds.height <= 0) continue;
            auto [entry, inserted] = rows_.try_emplace({row.ownerPID, row.windowID}, &row, 0);
            ++entry->second.second;
        }
    }

    // The index reads the rows it was built from: they outlive it.
    std::optional<DebugWindowSnapshot> visibleSnapshot(const CGWindowBinding& binding, std::int32_t pid) const {
        const auto found = rows_.find({pid, binding.windowID});
        if (found == rows_.end() || found->second.second != 1) return std::nullopt;
        return *found->second.first;
    }

private:
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<const DebugWindowSnapshot*, int>> rows_;
};

}  // namespace corvane
