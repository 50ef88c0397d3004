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

    // The window to keep in front of a WorkArea's stack (read once by the
    // caller), given its focused index and which entries are visible.
    std::shared_ptr<ManagedWindow> frontToPreserve(const std::vector<std::shared_ptr<ManagedWindow>>& stack, int focusedIndex,
                                                   const std::vector<int>& visibleIndices, const Resolve& resolve) const;
};

}  // namespace corvane
