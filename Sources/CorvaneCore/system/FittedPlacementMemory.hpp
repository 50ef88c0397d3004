#pragma once

// The frames windows accepted in place of the targets they were given,
// oldest first, with each process's placements kept apart as well. Every
// automatic pass asks it about each tracked window, and every frame write
// of a window that keeps whole-cell sizes remembers one, so a desktop of
// such windows holds a placement for each of them: a lookup or a change
// that walked every placement made a start cost the square of the windows.
// A window is only ever the same as a window of its own process, so the
// process's placements are the only ones a lookup or a replacement can
// concern.
//
// Not locked: its owner keeps it behind its own lock.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvane {

class FittedPlacementMemory {
public:
    struct Placement {
        std::shared_ptr<ManagedWindow> window;
        // The frame that was asked for, and the one the window accepted instead.
        Rect target;
        Rect frame;
    };

    // Targets this close, edge by edge, are the same target.
    explicit FittedPlacementMemory(double targetTolerance) : targetTolerance_(targetTolerance) {}

    // The frame of the newest placement of the same window for the same target.
    std::optional<Rect> newest(const ManagedWindow& window, const Rect& target) const;
    // Replaces the window's placement for the target, then drops the oldest
    // placements beyond `bound`, keeping the newest one of each window that
    // someone else still holds.
    void remember(Placement placement, std::size_t bound);
    void forget(const ManagedWindow& window, const Rect& target);

private:
    // Oldest first.
    using Placements = std::list<Placement>;
    // A process's placements, oldest first.
    using ProcessPlacements = std::vector<Placements::iterator>;

    bool matches(const Placement& placement, const ManagedWindow& window, const Rect& target) const;
    void eraseMatching(const ManagedWindow& window, const Rect& target);
    void dropOldestBeyond(std::size_t bound);
    bool isKept(Placements::iterator placement) const;
    void unindex(Placements::iterator placement);

    double targetTolerance_;
    Placements placements_;
    std::unordered_map<std::int32_t, ProcessPlacements> placementsByProcess_;
};

}  // namespace corvane
