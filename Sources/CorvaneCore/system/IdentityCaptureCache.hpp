#pragma once

// The identity resolution a visible-window capture leaves behind, keyed by
// the part of each window-server row that identifies a capture. Titles and
// owner names are not part of the key, so a title change between capture and
// reuse does not invalidate it; a row that moved by one point does.

#include <cstdint>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

namespace corvane {

struct IdentitySnapshotKey {
    std::int64_t order = 0;
    std::int64_t windowID = 0;
    std::int64_t ownerPID = 0;
    std::int64_t layer = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    static IdentitySnapshotKey of(const DebugWindowSnapshot& row) {
        return {row.order, row.windowID, row.ownerPID, row.layer, row.bounds.x, row.bounds.y, row.bounds.width, row.bounds.height};
    }

    friend bool operator==(const IdentitySnapshotKey&, const IdentitySnapshotKey&) = default;
};

struct IdentityCaptureCache {
    // In the order of the captured rows.
    std::vector<IdentitySnapshotKey> snapshotKeys;
    WindowIdentityCaptureResolution resolution;
};

}  // namespace corvane
