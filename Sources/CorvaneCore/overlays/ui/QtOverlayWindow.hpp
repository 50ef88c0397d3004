#pragma once

// An overlay window over a top-level Qt widget: frameless, translucent,
// shadowless, never managed by a window manager and never focused;
// click-through unless it is the stack bar's interaction panel; kept to
// what its view draws while the display does not composite; above normal
// windows at the floating level, below them at level -1; holding no pixels
// while it is hidden, and, made to fit its content, only those of the part
// its view paints while it shows. Frames arrive in
// screen coordinates (origin bottom-left) and are turned into Qt's top-left
// ones here, once, against the first screen's maxY. Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowExtent.hpp"

namespace corvane {

// Window flags and attributes of each kind, applied before the window shows.
Qt::WindowFlags overlayQtWindowFlags(const OverlayWindowConfiguration& configuration);

class QtContentFit;

class QtOverlayWindow final : public OverlayWindow {
public:
    // Takes the widget; `onFrameChanged` lets the content follow the frame.
    // Only a QtShapedView knows what it paints, so only one fits its content.
    QtOverlayWindow(const OverlayWindowConfiguration& configuration, const Rect& frame, std::unique_ptr<QWidget> widget,
                    std::function<double()> firstScreenMaxY, std::function<void(const Rect&)> onFrameChanged = {},
                    std::shared_ptr<QtCompositingState> compositing = nullptr, QtOverlayWindowExtent extent = QtOverlayWindowExtent::wholeFrame);
    ~QtOverlayWindow() override;

    const OverlayWindowConfiguration& configuration() const override { return configuration_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    OverlayWindowCollectionBehavior collectionBehavior() const override { return collectionBehavior_; }
    void setCollectionBehavior(OverlayWindowCollectionBehavior behavior) override;
    bool isOnScreen() const override;
    void orderFront() override;
    void orderOut() override;
    void setNeedsDisplay() override;
    bool hasParentWindow() const override { return parent_ != nullptr; }
    void attachAsChild(OverlayWindow& parent) override;
    void detachFromParent() override;
    void close() override;

    // The view, and the top-level window that shows it (the view itself
    // unless the window fits its content).
    QWidget& widget() { return *widget_; }
    QWidget& window() { return *window_; }

private:
    void placeWidget();
    void applyDesktopHint();

    OverlayWindowConfiguration configuration_;
    Rect frame_;
    OverlayWindowCollectionBehavior collectionBehavior_;
    std::unique_ptr<QWidget> window_;
    QWidget* widget_;
    QtContentFit* contentFit_ = nullptr;
    std::function<double()> firstScreenMaxY_;
    std::function<void(const Rect&)> onFrameChanged_;
    QtOverlayWindow* parent_ = nullptr;
    std::vector<QtOverlayWindow*> children_;
};

}  // namespace corvane
