#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneCore/identity/BoundRowIndex.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

// The window-server rows a bound window may be shown by, found by process
// and window number. Answers as `LayoutManagerEnrollment::visibleSnapshot`
// does: the one visible row of a positive size, none when there is no such
// row or more than one.
class VisibleSnapshotIndex {
public:
    // The index reads the rows it was built from: they outlive it.
    explicit VisibleSnapshotIndex(const std::vector<DebugWindowSnapshot>& snapshots) : rows_(snapshots, &hasPositiveSize) {}

    // The row in the list the index was built from; null when there is none.
    const DebugWindowSnapshot* visibleRow(const CGWindowBinding& binding, std::int32_t pid) const { return rows_.uniqueRow(pid, binding.windowID); }

private:
    static bool hasPositiveSize(const DebugWindowSnapshot& row) { return row.bounds.width > 0 && row.bounds.height > 0; }

    BoundRowIndex rows_;
};

}  // namespace corvane
