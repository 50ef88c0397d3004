#include "CorvaneCore/system/FittedPlacementMemory.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace corvane {

std::optional<Rect> FittedPlacementMemory::newest(const ManagedWindow& window, const Rect& target) const {
    const auto positions = positionsByProcess_.find(window.pid());
    if (positions == positionsByProcess_.end()) return std::nullopt;
    for (auto position = positions->second.rbegin(); position != positions->second.rend(); ++position) {
        const Placement& placement = placements_[*position];
        if (matches(placement, window, target)) return placement.frame;
    }
    return std::nullopt;
}

void FittedPlacementMemory::remember(Placement placement, std::size_t bound) {
    std::erase_if(placements_, [&](const Placement& kept) { return matches(kept, *placement.window, placement.target); });
    placements_.push_back(std::move(placement));
    dropOldestBeyond(bound);
    reindex();
}

void FittedPlacementMemory::forget(const ManagedWindow& window, const Rect& target) {
    std::erase_if(placements_, [&](const Placement& placement) { return matches(placement, window, target); });
    reindex();
}

bool FittedPlacementMemory::matches(const Placement& placement, const ManagedWindow& window, const Rect& target) const {
    return placement.window->isSameWindow(window) && DebugWindows::framesAgree(placement.target, target, targetTolerance_);
}

// Past the bound the oldest placements go first, but not the newest one of
// a window the program still holds: without it the window's fitted frame
// reads as drift, and its repair would push out the next window's, so more
// windows that only keep whole-cell sizes than the bound would be moved
// again and again. Placements of windows nobody else holds (closed ones)
// stay bounded as before.
void FittedPlacementMemory::dropOldestBeyond(std::size_t bound) {
    if (placements_.size() <= bound) return;
    std::vector<bool> kept(placements_.size(), false);
    std::set<const ManagedWindow*> seen;
    for (std::size_t index = placements_.size(); index-- > 0;) {
        const auto& window = placements_[index].window;
        kept[index] = seen.insert(window.get()).second && window.use_count() > 1;
    }
    std::size_t excess = placements_.size() - bound;
    std::size_t index = 0;
    std::erase_if(placements_, [&](const Placement&) {
        const bool keep = kept[index++];
        const bool drop = excess > 0 && !keep;
        if (drop) --excess;
        return drop;
    });
}

void FittedPlacementMemory::reindex() {
    positionsByProcess_.clear();
    for (std::size_t position = 0; position < placements_.size(); ++position) {
        positionsByProcess_[placements_[position].window->pid()].push_back(position);
    }
}

}  // namespace corvane
