#include "CorvaneCore/focus/ui/EmptyWorkAreaPanelView.hpp"
#include "CorvaneCore/focus/ui/QtEmptyWorkAreaPanelHostFactory.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <utility>

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtOwnWindowRegistration.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"
#include "CorvaneCore/shell/ui/QtTaskBarExclusion.hpp"
#include "CorvaneCore/shell/ui/QtWindowShape.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvanePlatform/Applications.hpp"

namespace corvane {

namespace {

// Qt places windows from the top left of the primary screen.
QRect emptyPanelQtGeometry(const Rect& frame) { return qtGeometryFromPlatform(frame, platformHeightOfPrimaryScreen()); }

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
    // Only a current activation gives the panel the keyboard, never the
    // window manager's focus on mapping it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Its activation is the program's, asked for as such.
    markQtWindowActivatesProgram(*this);
    setGeometry(emptyPanelQtGeometry(frame));
    winId();
    windowHandle()->installEventFilter(this);
    if (qtX11Connection()) x11Keyboard_ = makeX11WindowKeyboardFocus();
}

std::optional<WindowNumber> EmptyWorkAreaPanelView::windowNumber() const { return static_cast<WindowNumber>(qtNativeWindowID(*const_cast<EmptyWorkAreaPanelView*>(this))); }

void EmptyWorkAreaPanelView::setFrame(const Rect& frame) {
    frame_ = frame;
    setGeometry(emptyPanelQtGeometry(frame));
}

// Plain text: the window title is never read as markup.
void EmptyWorkAreaPanelView::setTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void EmptyWorkAreaPanelView::orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    // Focus work queued before the display went may still ask for the panel.
    if (qtDisplayConnectionIsLost()) return;
    show();
    raise();
    activateWhenShown(isCurrent);
}

void EmptyWorkAreaPanelView::orderOut() {
    pendingActivation_ = {};
    hide();
}

// Qt itself would keep an activation asked for before the window is shown
// and apply it on showing, whatever happened meanwhile: it is asked for
// only once the window is shown.
void EmptyWorkAreaPanelView::activateWhenShown(const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    if (windowHandle()->isExposed()) {
        pendingActivation_ = {};
        activateNow();
        return;
    }
    pendingActivation_ = isCurrent;
}

void EmptyWorkAreaPanelView::activateNow() {
    // The panel and the program are activated by one request here, and the
    // controller asks for both in one go. A second request reaches the
    // window manager after the first has given the panel the keyboard, so it
    // would take the keyboard back from a window the user chose in between:
    // the panel asks once until the event loop turns.
    if (activationAskedThisTurn_) return;
    activationAskedThisTurn_ = true;
    QTimer::singleShot(0, this, [this] { activationAskedThisTurn_ = false; });
    noteServerFocus();
    resignationReported_ = false;
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

bool EmptyWorkAreaPanelView::isKeyWindow() const { return x11Keyboard_ ? x11Keyboard_->hasKeyboard() : isActiveWindow(); }

// Asked as the panel asks for the keyboard: a loss Qt has not told yet is
// then known to be older than the request.
void EmptyWorkAreaPanelView::noteServerFocus() {
    xcb_connection_t* connection = qtX11Connection();
    if (!x11Keyboard_ || !connection) return;
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(connection);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, asked, nullptr);
    if (!reply) return;
    x11Keyboard_->noteServerAnswer(reply->focus == static_cast<xcb_window_t>(qtNativeWindowID(*this)), asked.sequence);
    std::free(reply);
}

bool EmptyWorkAreaPanelView::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (x11Keyboard_ && eventType == "xcb_generic_event_t") {
        x11Keyboard_->noteNativeEvent(message);
        if (x11Keyboard_->hasKeyboard()) resignationReported_ = false;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool EmptyWorkAreaPanelView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == windowHandle() && x11Keyboard_) reportResignation();
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() && pendingActivation_) {
        const EmptyWorkAreaActivationIsCurrent isCurrent = std::exchange(pendingActivation_, {});
        if (isCurrent()) activateNow();
    }
    return QWidget::eventFilter(watched, event);
}

void EmptyWorkAreaPanelView::keyPressEvent(QKeyEvent* event) {
    traceEmptyWorkAreaKeyReceived(log_, static_cast<double>(event->timestamp()) / 1000.0);
    event->accept();
}

void EmptyWorkAreaPanelView::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void EmptyWorkAreaPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before it is mapped: the panel is corvane's, not a window to switch to.
    skipQtWindowOnTaskBarAndPager(*this);
    setQtWindowBoundingShape(*this, QRegion());
}

void EmptyWorkAreaPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) reportResignation();
}

// Qt tells of a lost keyboard in one of two ways. The widget stops being
// the active window; but a loss and a gain that came within Qt's wait for
// the focus to come back leave the widget inactive while its window keeps
// Qt's focus, so the next loss only takes the focus from the window. Each
// loss is reported once, whichever way Qt tells it. Qt's late word of a
// loss the panel has asked the keyboard back since is no resignation.
void EmptyWorkAreaPanelView::reportResignation() {
    if (x11Keyboard_ && (!x11Keyboard_->lostKeyboard() || std::exchange(resignationReported_, true))) return;
    if (onResignKey_) onResignKey_();
}

std::shared_ptr<EmptyWorkAreaPanel> QtEmptyWorkAreaPanelHost::makePanel(const Rect& frame, std::function<void()> onResignKey) {
    auto panel = std::make_shared<EmptyWorkAreaPanelView>(log_, frame, std::move(onResignKey));
    panel_ = panel;
    return panel;
}

// The window manager makes a window of ours active only some time after it
// is shown: the palette, Find Window or Settings keeps the keyboard from the
// moment it is shown, not only once it is active.
bool QtEmptyWorkAreaPanelHost::hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const {
    const QWidget* panelWidget = dynamic_cast<const QWidget*>(panel);
    const QWidget* active = QApplication::activeWindow();
    if (active && active != panelWidget) return true;
    return shownKeyboardWindows_->anyOtherThan(panelWidget);
}

bool QtEmptyWorkAreaPanelHost::isFrontmostApplication() const {
    if (!workspace_) return QGuiApplication::applicationState() == Qt::ApplicationActive;
    const auto frontmost = workspace_->frontmostApplication();
    return frontmost && frontmost->processIdentifier() == processIdentifier_;
}

bool QtEmptyWorkAreaPanelHost::isActive() const { return isFrontmostApplication(); }

// Qt activates the application through one of its windows: the panel.
void QtEmptyWorkAreaPanelHost::activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    if (auto panel = panel_.lock()) panel->activateWhenShown(isCurrent);
}

std::shared_ptr<EmptyWorkAreaPanelHost> makeQtEmptyWorkAreaPanelHost(const AppLog& log, ProcessID ownProcess,
                                                                      std::shared_ptr<ApplicationWorkspace> workspace) {
    return std::make_shared<QtEmptyWorkAreaPanelHost>(log, ownProcess, std::move(workspace));
}

}  // namespace corvane
