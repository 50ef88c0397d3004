#pragma once

// The frames windows accepted in place of the targets they were given,
// oldest first, with the newest of a window and target looked up among its
// own process's placements alone. Every automatic pass asks it about each
// tracked window, and a desktop of many windows that keep whole-cell sizes
// holds a placement for each of them: a lookup that walked every placement
// made each pass cost the square of the windows. A window is only ever the
// same as a window of its own process, so the process's placements are the
// only ones that can answer.
//
// Not locked: its owner keeps it behind its own lock.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <cstddef>
#include <cstdint>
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
    bool matches(const Placement& placement, const ManagedWindow& window, const Rect& target) const;
    void dropOldestBeyond(std::size_t bound);
    // Called after every change, since a change moves the positions after it.
    void reindex();

    double targetTolerance_;
    std::vector<Placement> placements_;
    // Positions in `placements_` of each process's placements, ascending.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> positionsByProcess_;
};

}  // namespace corvane
