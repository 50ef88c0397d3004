#pragma once

// Keeps a translucent top-level window to what it draws while the display
// does not composite: the window's bounding shape becomes the region its
// view draws, and the view draws opaque there. With compositing the window
// is whole again and the view draws as designed; the choice follows a
// compositing manager that starts or stops. A window whose view is no
// QtShapedView is kept to the pixels it painted. A pass-through window has
// an empty input shape either way. Shapes belong to a native window, so a
// native window Qt makes anew gets them again. Lives as a child of the
// window. Main thread only.

#include <QObject>
#include <QRegion>
#include <cstdint>
#include <optional>

#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"

class QImage;
class QWidget;

namespace corvane {

class QtShapedView;

class QtWindowShaper final : public QObject {
public:
    // `view` draws the window's content (null: the painted pixels decide),
    // as the window itself or as a widget inside it;
    // a null `state` means the display composites.
    static QtWindowShaper* install(QWidget& window, QtShapedView* view, std::shared_ptr<QtCompositingState> state, bool passesInputThrough);
    // The shaper installed on `window`, if any.
    static QtWindowShaper* of(const QWidget& window);

    // The bounding shape last given to the window; nullopt while it is whole.
    const std::optional<QRegion>& appliedShape() const { return applied_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtWindowShaper(QWidget& window, QtShapedView* view, std::shared_ptr<QtCompositingState> state, bool passesInputThrough);
    void followCompositing();
    void watchNativeWindow();
    void applyShapes();
    void applyPaintedShapeLater();
    std::optional<QRegion> wantedShape();
    // The view, when it is a widget inside the window rather than the window.
    QWidget* childView() const;
    QRegion paintedRegion();

    QWidget& window_;
    QtShapedView* view_;
    std::shared_ptr<QtCompositingState> state_;
    QtCompositingState::Subscription subscription_;
    bool passesInputThrough_;
    std::optional<QRegion> applied_;
    bool hasApplied_ = false;
    // The native window the shapes were given to.
    std::uintptr_t shapedWindow_ = 0;
    bool isGrabbing_ = false;
    bool paintedShapePending_ = false;
};

// The pixels of `image` that are not fully clear, as a region.
QRegion qtOpaquePixelRegion(const QImage& image);

}  // namespace corvane
