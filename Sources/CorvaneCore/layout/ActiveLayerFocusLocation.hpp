#pragma once

// Where the focused window sits in the active layer's stacks, and whether a
// WorkArea's front window still stands in front, as the engine's raising of
// the WorkArea fronts and the explicit focus commands ask it. The focus
// location facet answers it; reads only, on the model queue.

#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;
struct FocusedWindowLocation;

class ActiveLayerFocusLocation {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using Snapshots = std::vector<DebugWindowSnapshot>;

    virtual ~ActiveLayerFocusLocation() = default;

    // The focused wrapper itself, unless closure work withholds its focus.
    virtual std::optional<FocusedWindowLocation> observedFocusedWindowLocation(const DesktopProfile& profile, const Snapshots& snapshots) = 0;
    // False only when the window provably stands in front of every other
    // visible window of the WorkArea's stack the caller already resolved.
    virtual bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const Windows& stack, const std::vector<int>& visibleIndices,
                                             const Snapshots& snapshots) const = 0;
    virtual bool isSameLocatedWindow(const ManagedWindow& entry, const ManagedWindow& window) const = 0;
};

}  // namespace corvane
