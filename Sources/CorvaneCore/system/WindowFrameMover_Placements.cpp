#include "CorvaneCore/system/WindowFrameMover.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/WindowFrameFit.hpp"

#include <cmath>

namespace corvane {

std::optional<Rect> WindowFrameMover::fittedFrame(const WindowError& error, const std::optional<Rect>& frameBefore, const std::optional<Rect>& observedFrame,
                                                  const Rect& target) const {
    const auto* cannotMove = std::get_if<WindowError::CannotMoveWindow>(&error.error());
    if (cannotMove == nullptr) return std::nullopt;
    const WindowMoveDiagnostics& diagnostics = cannotMove->diagnostics;
    // Only a window that took every write and still kept another size has
    // told us the size it insists on.
    if (!diagnostics.positionSettable || !diagnostics.sizeSettable) return std::nullopt;
    if (diagnostics.positionError != AXError::success || diagnostics.sizeError != AXError::success) return std::nullopt;
    if (!observedFrame || !(observedFrame->width() > 0) || !(observedFrame->height() > 0)) return std::nullopt;
    if (hasShownNoneOfTheWrites(frameBefore, *observedFrame, target)) return std::nullopt;
    if (std::abs(observedFrame->width() - target.width()) <= kFrameTolerance &&
        std::abs(observedFrame->height() - target.height()) <= kFrameTolerance) {
        return std::nullopt;
    }
    std::optional<Rect> usableArea;
    if (configuration_.usableAreaProvider) usableArea = configuration_.usableAreaProvider(target);
    return WindowFrameFit::fittedFrame(observedFrame->size, target, usableArea);
}

// Still the frame it had, though it was asked to stand elsewhere: a window
// (or a window manager) too busy to have taken the writes yet, not one that
// insists on its size. Its old size centred on the target would be kept
// there for good; a refusal is retried instead. A window already at the
// target's origin shows nothing either way and is fitted as before.
bool WindowFrameMover::hasShownNoneOfTheWrites(const std::optional<Rect>& frameBefore, const Rect& observedFrame, const Rect& target) {
    if (!frameBefore || !DebugWindows::framesAgree(*frameBefore, observedFrame, kFrameTolerance)) return false;
    return std::abs(frameBefore->minX() - target.minX()) > kFrameTolerance || std::abs(frameBefore->minY() - target.minY()) > kFrameTolerance;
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
