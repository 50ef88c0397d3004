#pragma once

// The order-independent fingerprint of a window-server capture that the
// retirement coordinator compares between captures and binds authorisations
// to: one entry per row, sorted by owner process id, then window number.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/SharedImmutableValue.hpp"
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

    // A full capture: none when it is empty or any row is unusable (an owner
    // or number below 1, no area, a repeated owner and number), since one bad
    // row makes the whole capture untrustworthy.
    static std::optional<WindowRetirementSnapshotSignature> fromSnapshots(const std::vector<DebugWindowSnapshot>& snapshots);
    // A capture scoped to one candidate: unusable rows and every copy of a
    // repeated owner and number are left out; none when nothing remains.
    static std::optional<WindowRetirementSnapshotSignature> fromCandidateScopedSnapshots(const std::vector<DebugWindowSnapshot>& snapshots);

    // A layer-0 entry with the identity's process id and window number.
    bool contains(const NativeWindowIdentity& identity) const;
    // A layer-0 entry of the identity's process other than the excluded window.
    bool hasTargetProcessEvidence(const NativeWindowIdentity& identity, std::int64_t excludingWindowID) const;
    // The entries of one owner process, in signature order.
    std::vector<WindowRetirementSnapshotEntry> entriesOwnedBy(std::int64_t ownerPID) const;
};

// A capture's signature, possibly none, held by every record bound to that
// capture (all authorisations of one pass) instead of copied into each.
using SharedWindowRetirementSnapshotSignature = SharedImmutableValue<WindowRetirementSnapshotSignature>;

}  // namespace corvane
