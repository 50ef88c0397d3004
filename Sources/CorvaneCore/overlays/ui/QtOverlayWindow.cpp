#include "CorvaneCore/overlays/ui/QtOverlayWindow.hpp"

#include <QBackingStore>
#include <QGuiApplication>
#include <QWindow>

#include "CorvaneCore/overlays/ui/QtContentFit.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"
#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

namespace corvane {

Qt::WindowFlags overlayQtWindowFlags(const OverlayWindowConfiguration& configuration) {
    // A tool window stays out of task lists and window cycling; on X11 no
    // window manager takes it in (override-redirect), so it is never
    // framed, listed among the clients, moved, focused or hidden with a desktop.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    // Only the tooltip casts a shadow.
    if (configuration.kind != OverlayWindowKind::tooltip) flags |= Qt::NoDropShadowWindowHint;
    flags |= configuration.level < 0 ? Qt::WindowStaysOnBottomHint : Qt::WindowStaysOnTopHint;
    if (configuration.ignoresMouseEvents) flags |= Qt::WindowTransparentForInput;
    return flags;
}

namespace {

// A hidden overlay keeps nothing worth its pixels: on X11 each backing store
// is a shared-memory image the size of the window, a full display's worth
// for most overlays. An empty store gives that memory back; Qt sizes the
// store to the window again, and paints all of it, on the next show.
void releaseBackingStorePixels(QWidget& widget) {
    if (QBackingStore* store = widget.backingStore(); store && !store->size().isEmpty()) store->resize(QSize(0, 0));
}

// The top-level window that shows `view`: the view itself, or a window of
// its own that the view lies in, fitted to what it paints.
std::unique_ptr<QWidget> topLevelFor(std::unique_ptr<QWidget>& view, QtOverlayWindowExtent extent) {
    if (extent == QtOverlayWindowExtent::wholeFrame || !dynamic_cast<QtShapedView*>(view.get())) return std::move(view);
    auto window = std::make_unique<QWidget>();
    view.release()->setParent(window.get());
    return window;
}

}  // namespace

QtOverlayWindow::QtOverlayWindow(const OverlayWindowConfiguration& configuration, const Rect& frame, std::unique_ptr<QWidget> widget,
                                 std::function<double()> firstScreenMaxY, std::function<void(const Rect&)> onFrameChanged,
                                 std::shared_ptr<QtCompositingState> compositing, QtOverlayWindowExtent extent)
    : configuration_(configuration),
      frame_(frame),
      collectionBehavior_(configuration.collectionBehavior),
      widget_(widget.get()),
      firstScreenMaxY_(std::move(firstScreenMaxY)),
      onFrameChanged_(std::move(onFrameChanged)) {
    window_ = topLevelFor(widget, extent);
    window_->setWindowFlags(overlayQtWindowFlags(configuration));
    for (QWidget* each : {window_.get(), widget_}) {
        each->setAttribute(Qt::WA_TranslucentBackground);
        each->setAttribute(Qt::WA_TransparentForMouseEvents, configuration.ignoresMouseEvents);
        each->setFocusPolicy(Qt::NoFocus);
    }
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* shaped = dynamic_cast<QtShapedView*>(widget_);
    if (window_.get() != widget_) contentFit_ = QtContentFit::install(*window_, *widget_, *shaped);
    QtWindowShaper::install(*window_, shaped, std::move(compositing), configuration.ignoresMouseEvents);
    placeWidget();
    window_->setProperty("corvaneOnAllDesktops", collectionBehavior_ == overlay_collection_behavior::kAllDesktops);
}

QtOverlayWindow::~QtOverlayWindow() {
    detachFromParent();
    for (auto* child : children_) child->parent_ = nullptr;
}

void QtOverlayWindow::placeWidget() {
    const double maxY = firstScreenMaxY_ ? firstScreenMaxY_() : frame_.maxY();
    const QRect frame = qtGeometryFromPlatform(frame_, maxY);
    if (contentFit_) {
        contentFit_->setFrame(frame);
    } else {
        window_->setGeometry(frame);
    }
}

void QtOverlayWindow::setFrame(const Rect& frame) {
    frame_ = frame;
    placeWidget();
    if (onFrameChanged_) onFrameChanged_(frame);
}

void QtOverlayWindow::applyDesktopHint() { setOverlayWindowOnAllDesktops(*window_, collectionBehavior_ == overlay_collection_behavior::kAllDesktops); }

void QtOverlayWindow::setCollectionBehavior(OverlayWindowCollectionBehavior behavior) {
    if (behavior == collectionBehavior_) return;
    collectionBehavior_ = behavior;
    applyDesktopHint();
}

bool QtOverlayWindow::isOnScreen() const { return window_->isVisible(); }

void QtOverlayWindow::orderFront() {
    // Work queued before the display went may still ask for a window.
    if (qtDisplayConnectionIsLost()) return;
    if (!window_->isVisible()) {
        applyDesktopHint();
        // What the view came to paint while hidden, before the window maps.
        if (contentFit_) contentFit_->fit();
        window_->show();
    } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // A newly shown window is already in front; an offscreen one has no order.
        window_->raise();
    }
    // No window manager keeps an unmanaged window below the others.
    if (configuration_.level < 0 && QGuiApplication::platformName() != QLatin1String("offscreen")) window_->lower();
    // Attached children come with their parent, above it.
    for (auto* child : children_) child->orderFront();
}

void QtOverlayWindow::orderOut() {
    for (auto* child : children_) child->orderOut();
    window_->hide();
    releaseBackingStorePixels(*window_);
}

// Its children redraw with it: the stack bar's panel draws the bar too
// while the display does not composite.
void QtOverlayWindow::setNeedsDisplay() {
    widget_->update();
    for (auto* child : children_) child->widget_->update();
}

void QtOverlayWindow::attachAsChild(OverlayWindow& parent) {
    detachFromParent();
    parent_ = &dynamic_cast<QtOverlayWindow&>(parent);
    parent_->children_.push_back(this);
    window_->winId();
    parent_->window_->winId();
    window_->windowHandle()->setTransientParent(parent_->window_->windowHandle());
    if (parent_->isOnScreen()) orderFront();
}

void QtOverlayWindow::detachFromParent() {
    if (!parent_) return;
    std::erase(parent_->children_, this);
    parent_ = nullptr;
    if (auto* handle = window_->windowHandle()) handle->setTransientParent(nullptr);
}

void QtOverlayWindow::close() {
    detachFromParent();
    for (auto* child : children_) child->parent_ = nullptr;
    children_.clear();
    window_->hide();
    window_->close();
}

}  // namespace corvane
