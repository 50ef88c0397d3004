#include "CorvaneCore/system/WindowFrameMover.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/WindowFrameFit.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace corvane {
namespace {

bool matches(const WindowFrameMover::FittedPlacement& placement, const ManagedWindow& window, const Rect& target) {
    return placement.window->isSameWindow(window) && DebugWindows::framesAgree(placement.target, target, WindowFrameMover::kFrameTolerance);
}

// Past the bound the oldest placements go first, but not the newest one of
// a window the program still holds: without it the window's fitted frame
// reads as drift, and its repair would push out the next window's, so more
// windows that only keep whole-cell sizes than the bound would be moved
// again and again. Placements of windows nobody else holds (closed ones)
// stay bounded as before.
void dropOldestBeyond(std::vector<WindowFrameMover::FittedPlacement>& placements, std::size_t bound) {
    if (placements.size() <= bound) return;
    std::vector<bool> kept(placements.size(), false);
    std::set<const ManagedWindow*> seen;
    for (std::size_t index = placements.size(); index-- > 0;) {
        const auto& window = placements[index].window;
        kept[index] = seen.insert(window.get()).second && window.use_count() > 1;
    }
    std::size_t excess = placements.size() - bound;
    std::size_t index = 0;
    std::erase_if(placements, [&](const WindowFrameMover::FittedPlacement&) {
        const bool keep = kept[index++];
        const bool drop = excess > 0 && !keep;
        if (drop) --excess;
        return drop;
    });
}

}  // namespace

std::optional<Rect> WindowFrameMover::fittedFrame(const WindowError& error, const std::optional<Rect>& observedFrame, const Rect& target) const {
    const auto* cannotMove = std::get_if<WindowError::CannotMoveWindow>(&error.error());
    if (cannotMove == nullptr) return std::nullopt;
    const WindowMoveDiagnostics& diagnostics = cannotMove->diagnostics;
    // Only a window that took every write and still kept another size has
    // told us the size it insists on.
    if (!diagnostics.positionSettable || !diagnostics.sizeSettable) return std::nullopt;
    if (diagnostics.positionError != AXError::success || diagnostics.sizeError != AXError::success) return std::nullopt;
    if (!observedFrame || !(observedFrame->width() > 0) || !(observedFrame->height() > 0)) return std::nullopt;
    if (std::abs(observedFrame->width() - target.width()) <= kFrameTolerance &&
        std::abs(observedFrame->height() - target.height()) <= kFrameTolerance) {
        return std::nullopt;
    }
    std::optional<Rect> usableArea;
    if (configuration_.usableAreaProvider) usableArea = configuration_.usableAreaProvider(target);
    return WindowFrameFit::fittedFrame(observedFrame->size, target, usableArea);
}

std::optional<Rect> WindowFrameMover::fittedFrame(const ManagedWindow& window, const Rect& target) const {
    return fittedPlacements_.withLock([&](const std::vector<FittedPlacement>& placements) -> std::optional<Rect> {
        const auto newest = std::find_if(placements.rbegin(), placements.rend(),
                                         [&](const FittedPlacement& placement) { return matches(placement, window, target); });
        if (newest == placements.rend()) return std::nullopt;
        return newest->frame;
    });
}

void WindowFrameMover::rememberFittedFrame(const Rect& frame, const std::shared_ptr<ManagedWindow>& window, const Rect& target) {
    fittedPlacements_.withLock([&](std::vector<FittedPlacement>& placements) {
        std::erase_if(placements, [&](const FittedPlacement& placement) { return matches(placement, *window, target); });
        placements.push_back({window, target, frame});
        dropOldestBeyond(placements, kMaximumFittedPlacements);
    });
}

void WindowFrameMover::forgetFittedFrame(const ManagedWindow& window, const Rect& target) {
    fittedPlacements_.withLock([&](std::vector<FittedPlacement>& placements) {
        std::erase_if(placements, [&](const FittedPlacement& placement) { return matches(placement, window, target); });
    });
}

}  // namespace corvane
