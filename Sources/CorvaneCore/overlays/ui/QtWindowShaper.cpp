#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "CorvaneCore/overlays/ui/QtShapedView.hpp"
#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtWindowShape.hpp"

namespace corvane {

QRegion qtOpaquePixelRegion(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // One rectangle per run of pixels on a row: rows are bands of their own,
    // in the order QRegion::setRects asks for.
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (qAlpha(row[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && qAlpha(row[x]) != 0) ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

QtWindowShaper* QtWindowShaper::install(QWidget& window, QtShapedView* view, std::shared_ptr<QtCompositingState> state, bool passesInputThrough) {
    return new QtWindowShaper(window, view, std::move(state), passesInputThrough);
}

namespace {

// Found by name: without Qt's meta-object compiler a QObject subclass has no
// type of its own to look for.
const QString kShaperName = QStringLiteral("corvaneWindowShaper");

}  // namespace

QtWindowShaper* QtWindowShaper::of(const QWidget& window) {
    return static_cast<QtWindowShaper*>(window.findChild<QObject*>(kShaperName, Qt::FindDirectChildrenOnly));
}

QtWindowShaper::QtWindowShaper(QWidget& window, QtShapedView* view, std::shared_ptr<QtCompositingState> state, bool passesInputThrough)
    : QObject(&window), window_(window), view_(view), state_(std::move(state)), passesInputThrough_(passesInputThrough) {
    setObjectName(kShaperName);
    if (view_) view_->setDrawsOpaque(!isCompositing(state_));
    if (state_) subscription_ = state_->observe([this] { followCompositing(); });
    window_.installEventFilter(this);
    if (QWidget* child = childView()) child->installEventFilter(this);
    watchNativeWindow();
}

// A native window made anew is exposed before anything else shows it.
void QtWindowShaper::watchNativeWindow() {
    if (QWindow* handle = window_.windowHandle()) handle->installEventFilter(this);
}

void QtWindowShaper::followCompositing() {
    if (view_) view_->setDrawsOpaque(!isCompositing(state_));
    if (window_.isVisible()) applyShapes();
    window_.update();
}

bool QtWindowShaper::eventFilter(QObject* watched, QEvent* event) {
    if (isGrabbing_) return false;
    if (watched == window_.windowHandle()) {
        if (event->type() == QEvent::Expose && window_.isVisible() && qtNativeWindowID(window_) != shapedWindow_) applyShapes();
        return false;
    }
    if (watched != &window_) {
        // A view inside the window paints on its own.
        if (watched == childView() && event->type() == QEvent::Paint) applyShapes();
        return false;
    }
    switch (event->type()) {
        case QEvent::WinIdChange:
            watchNativeWindow();
            break;
        // Before the window maps, so that it never shows unshaped; before
        // each paint, so that the shape and the picture change together.
        case QEvent::Show:
            applyShapes();
            break;
        case QEvent::Resize:
            if (window_.isVisible()) applyShapes();
            break;
        case QEvent::Paint:
            if (view_) {
                applyShapes();
            } else {
                applyPaintedShapeLater();
            }
            break;
        default: break;
    }
    return false;
}

std::optional<QRegion> QtWindowShaper::wantedShape() {
    if (isCompositing(state_)) return std::nullopt;
    if (!view_) return paintedRegion();
    QWidget* child = childView();
    return child ? view_->drawnRegion().translated(child->pos()) : view_->drawnRegion();
}

QWidget* QtWindowShaper::childView() const {
    auto* widget = dynamic_cast<QWidget*>(view_);
    return widget && widget != &window_ ? widget : nullptr;
}

QRegion QtWindowShaper::paintedRegion() {
    // The grab paints the window again; its paint events are not this one's.
    isGrabbing_ = true;
    const QImage picture = window_.grab().toImage();
    isGrabbing_ = false;
    QRegion region = qtOpaquePixelRegion(picture);
    const double scale = picture.devicePixelRatio();
    if (scale != 1.0) region = QTransform::fromScale(1 / scale, 1 / scale).map(region);
    return region;
}

void QtWindowShaper::applyShapes() {
    const std::uintptr_t nativeWindow = qtNativeWindowID(window_);
    const bool madeAnew = nativeWindow != shapedWindow_;
    if (madeAnew && passesInputThrough_) setQtWindowInputPassesThrough(window_);
    auto wanted = wantedShape();
    if (!madeAnew && hasApplied_ && wanted == applied_) return;
    setQtWindowBoundingShape(window_, wanted);
    applied_ = std::move(wanted);
    hasApplied_ = true;
    shapedWindow_ = nativeWindow;
}

// Only what was painted tells the shape of such a window, so it follows
// the paint; many paints in a row are read once.
void QtWindowShaper::applyPaintedShapeLater() {
    if (paintedShapePending_ || isCompositing(state_)) return;
    paintedShapePending_ = true;
    QTimer::singleShot(0, this, [this] {
        paintedShapePending_ = false;
        if (window_.isVisible()) applyShapes();
    });
}

}  // namespace corvane
