/*
 * Gives resize mode windows that hold plain values instead of drawing. One template carries the
 * frame, visibility and alpha for the outline, guide, handle, divider, backdrop and tile, and the
 * subclasses add just what their own interface asks for. A setter takes effect at once, so a
 * controller that reads a value back right after setting it sees the new one.
 */
#pragma once

// Resize mode's windows for a start-up without a display: each
// remembers only what the palette controller reads back (frame, order,
// alpha, the handle's mode), so the mode runs as usual and nothing appears.

#include <memory>

#include "CorvaneCore/palette/ResizeModeWindows.hpp"

namespace corvane::testing {

// Base is the interface to implement, which lets the guide, handle and tile share this state
// without repeating it. Base must declare these methods as virtual, or the overrides don't
// compile.
template <class Base>
class NoResizeModeWindowOf : public Base {
public:
    Rect frame() const override { return frame_; }
    // The flag is ignored: the new frame is in place when the call returns.
    void setFrame(const Rect& frame, bool) override { frame_ = frame; }
    void orderFront() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    // Jumps to the target with no steps between: after animateAlpha(0, 0.2), alpha() is 0 already.
    // Visibility is separate, so a window faded to 0 still counts as visible until orderOut.
    void animateAlpha(double target, double) override { alpha_ = target; }

private:
    Rect frame_{};
    bool visible_ = false;
    double alpha_ = 1;
};

class NoResizeModeGuideWindow final : public NoResizeModeWindowOf<ResizeModeGuideWindow> {
public:
    // The callbacks are not kept, so the guide never calls back into the controller.
    void setCallbacks(ResizeModeGuideCallbacks) override {}
    void configure(const ResizeModeGuideContent&) override {}
    void setDimensionsText(const std::string&) override {}
    void showHint(const std::string&) override {}
    void makeKey() override {}
};

class NoResizeModeHandleWindow final : public NoResizeModeWindowOf<ResizeModeHandleWindow> {
public:
    bool isContracting() const override { return contracting_; }
    // Only the mode is remembered, because isContracting reads it back; the second flag has no
    // effect.
    void setContracting(bool contracting, bool) override { contracting_ = contracting; }

private:
    bool contracting_ = false;
};

class NoResizeModeTileWindow final : public NoResizeModeWindowOf<ResizeModeTileWindow> {
public:
    void setTile(bool, std::optional<std::int64_t>, const std::string&) override {}
};

inline ResizeModeWindowFactory drawNothingResizeModeWindows() {
    // The outline, divider and backdrop need no more than the shared state, so they use the
    // template directly. The functions passed to makeDivider and makeTile are dropped, which means
    // a drag or a click never comes from these windows. Both mouse-down filter entries are left
    // empty.
    return {
        .makeOutline = [](const OverlayColor&) -> std::unique_ptr<ResizeModeWindow> { return std::make_unique<NoResizeModeWindowOf<ResizeModeWindow>>(); },
        .makeGuide = [](const OverlayColor&) -> std::unique_ptr<ResizeModeGuideWindow> { return std::make_unique<NoResizeModeGuideWindow>(); },
        .makeHandle = [](WorkAreaFocusDirection, const OverlayColor&) -> std::unique_ptr<ResizeModeHandleWindow> {
            return std::make_unique<NoResizeModeHandleWindow>();
        },
        .makeDivider = [](WorkAreaFocusDirection, std::function<void(Point)>) -> std::unique_ptr<ResizeModeWindow> {
            return std::make_unique<NoResizeModeWindowOf<ResizeModeWindow>>();
        },
        .makeBackdrop = []() -> std::unique_ptr<ResizeModeWindow> { return std::make_unique<NoResizeModeWindowOf<ResizeModeWindow>>(); },
        .makeTile = [](std::int64_t, std::function<void()>) -> std::unique_ptr<ResizeModeTileWindow> { return std::make_unique<NoResizeModeTileWindow>(); },
        .installLocalMouseDownFilter = {},
        .removeLocalMouseDownFilter = {},
    };
}

}  // namespace corvane::testing
