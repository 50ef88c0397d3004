#include "CorvaneCore/focus/ui/EmptyWorkAreaPanelView.hpp"
#include "CorvaneCore/focus/ui/QtEmptyWorkAreaPanelHostFactory.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

#include "CorvaneCore/overlays/ui/QtWindowShape.hpp"

namespace corvane {

namespace {

// Qt places windows from the top left of the primary screen.
QRect emptyPanelQtGeometry(const Rect& frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenHeight = screen ? screen->geometry().height() : 0;
    return QRect(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(screenHeight - frame.maxY())),
                 static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

}  // namespace

EmptyWorkAreaPanelView::EmptyWorkAreaPanelView(const AppLog& log, const Rect& frame, std::function<void()> onResignKey)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      log_(log),
      frame_(frame),
      onResignKey_(std::move(onResignKey)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(emptyPanelQtGeometry(frame));
}

std::optional<WindowNumber> EmptyWorkAreaPanelView::windowNumber() const { return static_cast<WindowNumber>(const_cast<EmptyWorkAreaPanelView*>(this)->winId()); }

void EmptyWorkAreaPanelView::setFrame(const Rect& frame) {
    frame_ = frame;
    setGeometry(emptyPanelQtGeometry(frame));
}

// Plain text: the window title is never read as markup.
void EmptyWorkAreaPanelView::setTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void EmptyWorkAreaPanelView::orderFrontAndMakeKey() {
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void EmptyWorkAreaPanelView::keyPressEvent(QKeyEvent* event) {
    traceEmptyWorkAreaKeyReceived(log_, static_cast<double>(event->timestamp()) / 1000.0);
    event->accept();
}

void EmptyWorkAreaPanelView::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void EmptyWorkAreaPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setQtWindowBoundingShape(*this, QRegion());
}

void EmptyWorkAreaPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && onResignKey_) onResignKey_();
}

std::shared_ptr<EmptyWorkAreaPanel> QtEmptyWorkAreaPanelHost::makePanel(const Rect& frame, std::function<void()> onResignKey) {
    auto panel = std::make_shared<EmptyWorkAreaPanelView>(log_, frame, std::move(onResignKey));
    panel_ = panel;
    return panel;
}

bool QtEmptyWorkAreaPanelHost::hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const {
    const QWidget* active = QApplication::activeWindow();
    return active && active != dynamic_cast<const QWidget*>(panel);
}

bool QtEmptyWorkAreaPanelHost::isFrontmostApplication() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

bool QtEmptyWorkAreaPanelHost::isActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

// Qt activates the application through one of its windows: the panel.
void QtEmptyWorkAreaPanelHost::activateIgnoringOtherApplications() {
    if (auto panel = panel_.lock()) panel->activateWindow();
}

std::shared_ptr<EmptyWorkAreaPanelHost> makeQtEmptyWorkAreaPanelHost(const AppLog& log, ProcessID ownProcess) {
    return std::make_shared<QtEmptyWorkAreaPanelHost>(log, ownProcess);
}

}  // namespace corvane
