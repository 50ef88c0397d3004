#include "CorvaneCore/focus/ui/EmptyWorkAreaPanelView.hpp"
#include "CorvaneCore/focus/ui/QtEmptyWorkAreaPanelHostFactory.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <utility>

#include "CorvaneCore/shell/AppLog.hpp"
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

EmptyWorkAreaPanelView::EmptyWorkAreaPanelView(const AppLog& log, const Rect& frame, std::function<void()> onResignKey,
                                               AfterWindowManagerCaughtUp afterWindowManagerCaughtUp)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      log_(log),
      frame_(frame),
      onResignKey_(std::move(onResignKey)),
      afterWindowManagerCaughtUp_(std::move(afterWindowManagerCaughtUp)) {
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
    lookingAgainAfterRefusal_ = false;
    hide();
}

// Qt itself would keep an activation asked for before the window is shown
// and apply it on showing, whatever happened meanwhile: it is asked for
// only once the window is shown.
void EmptyWorkAreaPanelView::activateWhenShown(const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    if (!windowHandle()->isExposed()) {
        pendingActivation_ = isCurrent;
        return;
    }
    if (!afterWindowManagerCaughtUp_) {
        pendingActivation_ = {};
        activateNow();
        return;
    }
    pendingActivation_ = isCurrent ? isCurrent : [] { return true; };
    lookingAgainAfterRefusal_ = false;
    activateOnceCaughtUp();
}

void EmptyWorkAreaPanelView::activateOnceCaughtUp() {
    if (std::exchange(catchUpUnderWay_, true)) return;
    afterWindowManagerCaughtUp_([panel = QPointer<EmptyWorkAreaPanelView>(this)](std::optional<std::uint32_t> caughtUpAt) {
        if (!panel) return;
        panel->catchUpUnderWay_ = false;
        panel->activateIfStillCurrent(caughtUpAt);
    });
}

// Hidden meanwhile, the panel has no activation to ask for; hidden and shown
// again, it asks once it is shown.
void EmptyWorkAreaPanelView::activateIfStillCurrent(std::optional<std::uint32_t> caughtUpAt) {
    if (!pendingActivation_ || !windowHandle()->isExposed()) return;
    const EmptyWorkAreaActivationIsCurrent isCurrent = std::exchange(pendingActivation_, {});
    if (!isCurrent()) return;
    const bool lookedAgain = std::exchange(lookingAgainAfterRefusal_, false);
    if (caughtUpAt && !lookedAgain) {
        if (takeKeyboardAsOf(*caughtUpAt)) return;
        // Someone moved the keyboard since. A window the window manager
        // took in just then keeps it: the activation is looked at again
        // once the window manager has caught up with that window too. Its
        // own pick (a fallback) is no reason to give way: the panel then
        // asks for the keyboard as it does without a time.
        log_.trace("workspace.empty-focus.keyboard-moved-since-decided", {}, {}, log_.desktop());
        lookingAgainAfterRefusal_ = true;
        pendingActivation_ = isCurrent;
        activateOnceCaughtUp();
        return;
    }
    activateNow();
}

// The keyboard as of the moment the activation was decided, which the
// server refuses when anyone moved the focus since: the window manager's
// focus of a window shown meanwhile stands, however close the two come. The
// window manager follows a focus the server moved, as it does a click's.
bool EmptyWorkAreaPanelView::takeKeyboardAsOf(std::uint32_t decidedAt) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return false;
    const auto window = static_cast<xcb_window_t>(qtNativeWindowID(*this));
    noteServerFocus();
    resignationReported_ = false;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, decidedAt);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool taken = reply && reply->focus == window;
    std::free(reply);
    if (taken) setFocus(Qt::ActiveWindowFocusReason);
    return taken;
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
        if (afterWindowManagerCaughtUp_) {
            activateOnceCaughtUp();
        } else {
            activateIfStillCurrent(std::nullopt);
        }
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
    auto panel = std::make_shared<EmptyWorkAreaPanelView>(log_, frame, std::move(onResignKey), afterWindowManagerCaughtUp_);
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
                                                                      std::shared_ptr<ApplicationWorkspace> workspace,
                                                                      std::function<void(std::function<void(std::optional<std::uint32_t>)>)> afterWindowManagerCaughtUp) {
    return std::make_shared<QtEmptyWorkAreaPanelHost>(log, ownProcess, std::move(workspace), std::move(afterWindowManagerCaughtUp));
}

}  // namespace corvane
