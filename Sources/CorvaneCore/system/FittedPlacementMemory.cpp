#include "CorvaneCore/system/FittedPlacementMemory.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace corvane {

std::optional<Rect> FittedPlacementMemory::newest(const ManagedWindow& window, const Rect& target) const {
    const auto own = placementsByProcess_.find(window.pid());
    if (own == placementsByProcess_.end()) return std::nullopt;
    for (auto placement = own->second.rbegin(); placement != own->second.rend(); ++placement) {
        if (matches(**placement, window, target)) return (*placement)->frame;
    }
    return std::nullopt;
}

void FittedPlacementMemory::remember(Placement placement, std::size_t bound) {
    eraseMatching(*placement.window, placement.target);
    const std::int32_t pid = placement.window->pid();
    placements_.push_back(std::move(placement));
    placementsByProcess_[pid].push_back(std::prev(placements_.end()));
    dropOldestBeyond(bound);
}

void FittedPlacementMemory::forget(const ManagedWindow& window, const Rect& target) { eraseMatching(window, target); }

bool FittedPlacementMemory::matches(const Placement& placement, const ManagedWindow& window, const Rect& target) const {
    return placement.window->isSameWindow(window) && DebugWindows::framesAgree(placement.target, target, targetTolerance_);
}

void FittedPlacementMemory::eraseMatching(const ManagedWindow& window, const Rect& target) {
    const auto own = placementsByProcess_.find(window.pid());
    if (own == placementsByProcess_.end()) return;
    std::erase_if(own->second, [&](Placements::iterator placement) {
        if (!matches(*placement, window, target)) return false;
        placements_.erase(placement);
        return true;
    });
    if (own->second.empty()) placementsByProcess_.erase(own);
}

// Past the bound the oldest placements go first, but not the newest one of
// a window the program still holds: without it the window's fitted frame
// reads as drift, and its repair would push out the next window's, so more
// windows that only keep whole-cell sizes than the bound would be moved
// again and again. Placements of windows nobody else holds (closed ones)
// stay bounded as before.
void FittedPlacementMemory::dropOldestBeyond(std::size_t bound) {
    if (placements_.size() <= bound) return;
    std::size_t excess = placements_.size() - bound;
    // Released together once the walk is done, so that whether a window is
    // still held is judged with every one of its placements still counted.
    Placements dropped;
    for (auto placement = placements_.begin(); excess > 0 && placement != placements_.end();) {
        const auto next = std::next(placement);
        if (!isKept(placement)) {
            unindex(placement);
            dropped.splice(dropped.end(), placements_, placement);
            --excess;
        }
        placement = next;
    }
}

bool FittedPlacementMemory::isKept(Placements::iterator placement) const {
    const auto& window = placement->window;
    const ProcessPlacements& own = placementsByProcess_.at(window->pid());
    for (auto later = own.rbegin(); *later != placement; ++later) {
        if ((*later)->window == window) return false;
    }
    return window.use_count() > 1;
}

void FittedPlacementMemory::unindex(Placements::iterator placement) {
    const auto own = placementsByProcess_.find(placement->window->pid());
    std::erase(own->second, placement);
    if (own->second.empty()) placementsByProcess_.erase(own);
}

}  // namespace corvane
