#pragma once

// The order-independent fingerprint of a window-server capture that the
// retirement coordinator compares between captures. Declared here as its
// value records; building a signature from a capture and its queries belong
// to the retirement coordinator.

#include <cstdint>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct WindowRetirementSnapshotEntry {
    std::int64_t order = 0;
    std::int64_t windowID = 0;
    std::int64_t ownerPID = 0;
    std::int64_t layer = 0;
    DebugWindowBounds bounds{};

    friend bool operator==(const WindowRetirementSnapshotEntry&, const WindowRetirementSnapshotEntry&) = default;
};

struct WindowRetirementSnapshotSignature {
    // By owner process id, then window number.
    std::vector<WindowRetirementSnapshotEntry> entries;

    friend bool operator==(const WindowRetirementSnapshotSignature&, const WindowRetirementSnapshotSignature&) = default;
};

}  // namespace corvane
