#include "CorvaneCore/system/WindowFrameMover.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/SystemAXWindowFrameAccessor.hpp"

#include <utility>

namespace corvane {

// What a move found before it touched the window.
struct WindowFrameMover::Observation {
    // Where Accessibility reports the window.
    std::optional<Rect> accessibilityFrame;
    // Where the window server shows it.
    std::optional<Rect> visibleFrame;

    // The frame a failed move rolls back to.
    std::optional<Rect> observedFrame() const { return visibleFrame ? visibleFrame : accessibilityFrame; }
};

namespace {

bool agree(const Rect& first, const Rect& second, double tolerance) { return DebugWindows::framesAgree(first, second, tolerance); }

// The main write's error with the frames the failed move observed; an
// error that carries no diagnostics stays as it is.
WindowError withObservedFrames(const WindowError& error, std::optional<Rect> original, std::optional<Rect> failed,
                               std::optional<Rect> rolledBack, bool presentationGeometryDiverged) {
    const auto* cannotMove = std::get_if<WindowError::CannotMoveWindow>(&error.error());
    if (cannotMove == nullptr) return error;
    WindowMoveDiagnostics diagnostics = cannotMove->diagnostics;
    diagnostics.originalFrame = original;
    diagnostics.failedObservedFrame = failed;
    diagnostics.rollbackObservedFrame = rolledBack;
    diagnostics.presentationGeometryDiverged = presentationGeometryDiverged;
    return WindowError::cannotMoveWindow(std::move(diagnostics));
}

}  // namespace

WindowFrameMover::WindowFrameMover(Accessibility& accessibility, std::shared_ptr<WindowFrameAccessing> accessor, Configuration configuration,
                                   Sleeper sleeper)
    : accessibility_(&accessibility), accessor_(std::move(accessor)), configuration_(std::move(configuration)), sleeper_(std::move(sleeper)) {}

void WindowFrameMover::move(const std::shared_ptr<ManagedWindow>& window, const Rect& target) {
    if (const auto remembered = fittedFrame(*window, target)) {
        try {
            moveExactly(window, *remembered);
            return;
        } catch (const WindowError&) {
            // The window no longer takes the frame it accepted before: ask for
            // the real target again, which may find a new fitted frame.
            forgetFittedFrame(*window, target);
        }
    }
    moveExactly(window, target);
}

void WindowFrameMover::moveExactly(const std::shared_ptr<ManagedWindow>& window, const Rect& target) {
    const Observation before{accessor_->frame(window->element()), visibleFrame(*window)};
    if (before.accessibilityFrame && agree(*before.accessibilityFrame, target, kFrameTolerance) &&
        (!before.visibleFrame || showsAt(target, *before.visibleFrame))) {
        return;
    }

    // Applications animate frame changes while their enhanced user interface
    // is on, which makes verification see intermediate frames.
    const bool restoresEnhancedUserInterface = switchOffEnhancedUserInterface(*window);
    const auto restore = [&] {
        if (restoresEnhancedUserInterface) accessibility_->setAttributeValue(window->appElement(), ax_attribute::kEnhancedUserInterface, true);
    };
    try {
        moveWithinSession(window, target, before);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void WindowFrameMover::moveWithinSession(const std::shared_ptr<ManagedWindow>& window, const Rect& target, const Observation& before) {
    unzoom(*window);

    // Bring Accessibility back in line with what the window server shows
    // first, so that the main write starts from one agreed frame.
    if (before.accessibilityFrame && before.visibleFrame && !showsAt(*before.accessibilityFrame, *before.visibleFrame)) {
        tryMove(*window, *before.visibleFrame, 1, true);
    }

    if (const auto error = performMove(*window, target, std::nullopt, before.visibleFrame.has_value())) recoverFromFailure(window, target, before, *error);
}

void WindowFrameMover::recoverFromFailure(const std::shared_ptr<ManagedWindow>& window, const Rect& target, const Observation& before,
                                          const WindowError& error) {
    const bool visibleFrameExisted = before.visibleFrame.has_value();
    const auto failedFrame = sampleObservedFrame(*window, visibleFrameExisted);
    const auto accessibilityFrame = accessor_->frame(window->element());

    // Accessibility and the window server disagree about where the window
    // is: a rollback would only move it further from what the user sees.
    if (visibleFrameExisted && accessibilityFrame && failedFrame &&
        !agree(*accessibilityFrame, *failedFrame, kPresentationDivergenceTolerance)) {
        if (!agree(*accessibilityFrame, target, kFrameTolerance) && before.accessibilityFrame) {
            tryMove(*window, *before.accessibilityFrame, 1, false);
        }
        throw withObservedFrames(error, before.accessibilityFrame, failedFrame, std::nullopt, true);
    }

    if (configuration_.fitsConstrainedSizes) {
        // A fitted frame that fails too is rolled back below with the main write's error.
        if (const auto fitted = fittedFrame(error, before.observedFrame(), failedFrame, target); fitted && !performMove(*window, *fitted, std::nullopt, visibleFrameExisted)) {
            rememberFittedFrame(*fitted, window, target);
            return;
        }
    }

    const auto originalFrame = before.observedFrame();
    std::optional<Rect> rolledBackFrame;
    if (originalFrame) {
        tryMove(*window, *originalFrame, 1, visibleFrameExisted);
        rolledBackFrame = sampleObservedFrame(*window, visibleFrameExisted);
    }
    throw withObservedFrames(error, originalFrame, failedFrame, rolledBackFrame, false);
}

bool WindowFrameMover::switchOffEnhancedUserInterface(const ManagedWindow& window) {
    const auto enabled = SystemAXWindowFrameAccessor::booleanAttribute(*accessibility_, ax_attribute::kEnhancedUserInterface, window.appElement());
    if (enabled != true) return false;
    accessibility_->setAttributeValue(window.appElement(), ax_attribute::kEnhancedUserInterface, false);
    return true;
}

void WindowFrameMover::unzoom(const ManagedWindow& window) {
    if (accessor_->isZoomed(window.element()) != true) return;
    if (accessibility_->setAttributeValue(window.element(), ax_attribute::kZoomed, false) != AXError::success) return;
    waitForZoomState(false, window);
}

std::optional<Rect> WindowFrameMover::sampleObservedFrame(const ManagedWindow& window, bool visibleFrameExisted) {
    if (configuration_.visibleFrameProvider && visibleFrameExisted) {
        if (auto visible = configuration_.visibleFrameProvider(window)) return visible;
    }
    return accessor_->frame(window.element());
}

// Best effort: only the main write's error reaches the caller.
void WindowFrameMover::tryMove(const ManagedWindow& window, const Rect& target, int attempts, bool verifiesVisibleFrame) {
    (void)performMove(window, target, attempts, verifiesVisibleFrame);
}

bool WindowFrameMover::isPresentedOverItsPlace(const Rect& place, const Rect& visible) const {
    if (!configuration_.usableAreaProvider) return false;
    const auto usable = configuration_.usableAreaProvider(place);
    if (!usable) return false;
    return visible.minX() <= usable->minX() + kFrameTolerance && visible.minY() <= usable->minY() + kFrameTolerance &&
           visible.maxX() >= usable->maxX() - kFrameTolerance && visible.maxY() >= usable->maxY() - kFrameTolerance;
}

bool WindowFrameMover::showsAt(const Rect& target, const Rect& visible) const {
    return agree(visible, target, kFrameTolerance) || isPresentedOverItsPlace(target, visible);
}

std::optional<Rect> WindowFrameMover::visibleFrame(const ManagedWindow& window) const {
    if (!configuration_.visibleFrameProvider) return std::nullopt;
    return configuration_.visibleFrameProvider(window);
}

}  // namespace corvane
