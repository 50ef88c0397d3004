/*
 * Carries out one move as a loop of attempts, each a shrink-and-move write followed, unless that
 * already suffices, by a write of the full size. The wait helpers take one sample per configured
 * delay and stop at the first match. A write that returns an error ends the move at once; writes
 * that succeed without effect are retried until the attempts run out or the window looks held by a
 * minimum size. The returned error carries the settable flags and error codes from which a fitted
 * frame is later judged.
 */
#include "CorvaneCore/system/WindowFrameMover.hpp"

#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

// A failed query counts as not settable. The answer is only recorded for the error and does not
// hold back a write, but a false one rules out a fitted frame.
bool isSettable(Accessibility& accessibility, const AXElement& element, std::string_view attribute) {
    const auto settable = accessibility.isAttributeSettable(element, attribute);
    return settable && *settable;
}

bool within(double first, double second, double tolerance) { return std::abs(first - second) <= tolerance; }

}  // namespace

std::optional<WindowError> WindowFrameMover::performMove(const ManagedWindow& window, const Rect& target, std::optional<int> attempts,
                                                         bool verifiesVisibleFrame) {
    const int attemptCount = attempts.value_or(configuration_.maximumAttempts);
    const bool positionSettable = isSettable(*accessibility_, window.element(), ax_attribute::kPosition);
    const bool sizeSettable = isSettable(*accessibility_, window.element(), ax_attribute::kSize);
    const auto failure = [&](std::optional<AXError> positionError, std::optional<AXError> sizeError) {
        return WindowError::cannotMoveWindow({
            .windowName = AccessibilityWindowReaders::shownDisplayName(*accessibility_, window),
            .role = window.role(),
            .subrole = window.subrole(),
            .targetFrame = target,
            .positionSettable = positionSettable,
            .sizeSettable = sizeSettable,
            .positionError = positionError,
            .sizeError = sizeError,
        });
    };
    // Writes that went through but left the window elsewhere.
    const auto refused = [&] { return failure(AXError::success, AXError::success); };
    // The position is written even when the size write failed, so the error reports both results.
    // The origin is the target's for the shrunk size too.
    const auto writeFrame = [&](Size size) -> std::optional<WindowError> {
        const AXError sizeError = accessibility_->setAttributeValue(window.element(), ax_attribute::kSize, size);
        const AXError positionError = accessibility_->setAttributeValue(window.element(), ax_attribute::kPosition, target.origin);
        if (sizeError != AXError::success || positionError != AXError::success) return failure(positionError, sizeError);
        return std::nullopt;
    };

    // With no attempts nothing is written, and the absent error codes keep this failure from being
    // taken for a size the window insists on.
    if (attemptCount <= 0) return failure(std::nullopt, std::nullopt);
    for (int attempt = 1; attempt <= attemptCount; ++attempt) {
        // Growing a window in place can push it past the screen edge, where
        // applications clamp it; so first shrink where needed and move, and
        // only grow once the window stands at its new origin.
        const Rect current = accessor_->frame(window.element()).value_or(target);
        // A window of 800 by 600 going to 1000 by 500 is first written as 800 by 500. When no
        // frame can be read, the target stands in and this is already the full size.
        const Size shrunk{std::min(current.width(), target.width()), std::min(current.height(), target.height())};
        if (auto error = writeFrame(shrunk)) return error;
        // Nothing is left to grow, so this write alone may finish the move.
        if (within(shrunk.width, target.width(), kFrameTolerance) && within(shrunk.height, target.height(), kFrameTolerance)) {
            if (waitForFrame(target, window, verifiesVisibleFrame)) return std::nullopt;
            if (observesProbableMinimumSizeConstraint(window, target, verifiesVisibleFrame)) return refused();
        }

        // Running out of samples here is no failure: the next write sets the origin again along
        // with the full size.
        waitForPositionToSettle(window, target);
        if (auto error = writeFrame(target.size)) return error;
        if (waitForFrame(target, window, verifiesVisibleFrame)) return std::nullopt;
        if (attempt == attemptCount || observesProbableMinimumSizeConstraint(window, target, verifiesVisibleFrame)) return refused();
    }
    return refused();
}

bool WindowFrameMover::waitForFrame(const Rect& target, const ManagedWindow& window, bool verifiesVisibleFrame) {
    for (const double delay : configuration_.verificationDelays) {
        sleepFor(delay);
        const auto frame = accessor_->frame(window.element());
        if (!frame || !DebugWindows::framesAgree(*frame, target, kFrameTolerance)) continue;
        if (!verifiesVisibleFrame) return true;
        // A window the window server stopped showing meanwhile (its Desktop
        // was switched away during the write) has no frame there to tell
        // against: Accessibility's is all there is, as for a window that
        // was never shown.
        const auto visible = visibleFrame(window);
        if (!visible || showsAt(target, *visible)) return true;
    }
    return false;
}

void WindowFrameMover::waitForPositionToSettle(const ManagedWindow& window, const Rect& target) {
    for (const double delay : configuration_.verificationDelays) {
        sleepFor(delay);
        const auto frame = accessor_->frame(window.element());
        if (frame && within(frame->minX(), target.minX(), kFrameTolerance) && within(frame->minY(), target.minY(), kFrameTolerance)) return;
    }
}

bool WindowFrameMover::observesProbableMinimumSizeConstraint(const ManagedWindow& window, const Rect& target, bool preferringVisibleFrame) {
    std::optional<Rect> frame;
    if (preferringVisibleFrame) frame = visibleFrame(window);
    if (!frame) frame = accessor_->frame(window.element());
    if (!frame) return false;
    // The origin must match, since a window that has not moved says nothing about its limits. For
    // a target 400 wide, 500 counts as constrained but 402 is still within tolerance.
    return within(frame->minX(), target.minX(), kFrameTolerance) && within(frame->minY(), target.minY(), kFrameTolerance) &&
           (frame->width() > target.width() + kFrameTolerance || frame->height() > target.height() + kFrameTolerance);
}

bool WindowFrameMover::waitForZoomState(bool zoomed, const ManagedWindow& window) {
    for (const double delay : configuration_.verificationDelays) {
        sleepFor(delay);
        // An unreadable zoom state equals neither value, so it uses up a sample.
        if (accessor_->isZoomed(window.element()) == zoomed) return true;
    }
    return false;
}

void WindowFrameMover::sleepFor(double seconds) const {
    if (seconds > 0) sleeper_(seconds);
}

}  // namespace corvane
