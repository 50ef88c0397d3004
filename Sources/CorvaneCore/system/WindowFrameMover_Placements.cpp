#include "CorvaneCore/system/WindowFrameMover.hpp"

#include "CorvaneCore/system/WindowFrameFit.hpp"

#include <cmath>

namespace corvane {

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
    return fittedPlacements_.withLock([&](const FittedPlacementMemory& placements) { return placements.newest(window, target); });
}

void WindowFrameMover::rememberFittedFrame(const Rect& frame, const std::shared_ptr<ManagedWindow>& window, const Rect& target) {
    fittedPlacements_.withLock([&](FittedPlacementMemory& placements) { placements.remember({window, target, frame}, kMaximumFittedPlacements); });
}

void WindowFrameMover::forgetFittedFrame(const ManagedWindow& window, const Rect& target) {
    fittedPlacements_.withLock([&](FittedPlacementMemory& placements) { placements.forget(window, target); });
}

}  // namespace corvane
