#pragma once

// Picks the window a WorkArea must keep in front after a focus change: its
// focused window while that one is visible, otherwise the visible window
// the window server shows furthest in front, and none when that is unclear
// (a visible window without a row, or a tie for the front).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class FrontWindowRestorer {
public:
    using Resolve = std::function<std::optional<VisibleSnapshotResolution>(const std::shared_ptr<ManagedWindow>& window)>;

    std::shared_ptr<ManagedWindow> frontToPreserve(const WorkArea& workArea, const std::vector<int>& visibleIndices,
                                                   const std::vector<DebugWindowSnapshot>& snapshots, const Resolve& resolve) const;
    // The same for the WorkArea's stack and focused index the caller already read.
    std::shared_ptr<ManagedWindow> frontToPreserve(const std::vector<std::shared_ptr<ManagedWindow>>& stack, int focusedIndex,
                                                   const std::vector<int>& visibleIndices, const Resolve& resolve) const;
};

}  // namespace corvane
