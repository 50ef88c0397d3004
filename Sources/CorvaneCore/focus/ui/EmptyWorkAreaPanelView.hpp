#pragma once

// The empty-WorkArea panel as a Qt window: frameless, translucent, clicks
// pass through it, but it takes keyboard focus and swallows every key press
// (traced by its time only). It draws nothing, so it is shaped to nothing
// as well: on a display without compositing a clear window would show black
// over the WorkArea. Its frame is given with the origin at the
// bottom left of the primary screen, as the model places WorkAreas. Main
// thread only.
//
// The window server shows a window some time after it is asked to, and a
// window that is not shown yet cannot take the keyboard: the panel asks for
// no activation on showing and activates itself once shown, if the
// activation still stands then. Where the window manager takes in the
// windows other programs show in its own time, a window it is about to give
// the keyboard may not be known yet: the activation is looked at again only
// once the window manager has caught up, so that it does not take the
// keyboard from a window just shown.
//
// On X11 whether the panel is key comes from the server's focus events
// rather than from Qt's active window, which tells of a lost keyboard only
// some time later; by then the panel may have been shown for the next
// empty WorkArea and asked for the keyboard again, and hiding it for the
// old loss would leave the keyboard elsewhere. Qt's word of the loss stands
// only for a loss the server told after the panel last asked.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvaneCore/focus/ui/ShownKeyboardWindows.hpp"
#include "CorvanePlatform/WindowKeyboardFocus.hpp"

namespace corvane {

class AppLog;
class ApplicationWorkspace;

class EmptyWorkAreaPanelView final : public QWidget, public EmptyWorkAreaPanel {
public:
    // Calls its argument once the window manager has caught up with what
    // other programs asked of it (PlatformServices::afterWindowManagerCaughtUp).
    // With the server's time it caught up at, when it answered.
    using AfterWindowManagerCaughtUp = std::function<void(std::function<void(std::optional<std::uint32_t>)>)>;

    EmptyWorkAreaPanelView(const AppLog& log, const Rect& frame, std::function<void()> onResignKey,
                           AfterWindowManagerCaughtUp afterWindowManagerCaughtUp = {});

    std::optional<WindowNumber> windowNumber() const override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void setTitle(const std::string& title) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    bool isKeyWindow() const override;
    void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent& isCurrent) override;
    void orderOut() override;
    // Takes the keyboard now if the window is shown, or else once it is
    // shown while `isCurrent` holds then.
    void activateWhenShown(const EmptyWorkAreaActivationIsCurrent& isCurrent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Watches its own window for being shown.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void activateNow();
    // The activation asked for once the window manager has caught up, unless
    // a look for it is on its way already.
    void activateOnceCaughtUp();
    void activateIfStillCurrent(std::optional<std::uint32_t> caughtUpAt);
    // Whether the server gave the panel the keyboard as of that time.
    bool takeKeyboardAsOf(std::uint32_t decidedAt);
    void noteServerFocus();
    void reportResignation();

    const AppLog& log_;
    Rect frame_;
    std::function<void()> onResignKey_;
    AfterWindowManagerCaughtUp afterWindowManagerCaughtUp_;
    EmptyWorkAreaActivationIsCurrent pendingActivation_;
    bool activationAskedThisTurn_ = false;
    bool catchUpUnderWay_ = false;
    // The server refused the keyboard as of the time decided, and the
    // activation is being looked at again.
    bool lookingAgainAfterRefusal_ = false;
    // Whether the loss the server told last was reported (X11 only).
    bool resignationReported_ = false;
    // Kept on X11 only.
    std::unique_ptr<WindowKeyboardFocus> x11Keyboard_;
};

// The application around the panels: Qt's active window, and whether this
// process is the frontmost application as `workspace` tells, where that
// workspace sees the panel take the keyboard (X11: the server names the
// active window as it changes, while Qt's application state follows later);
// without one, as Qt's application state tells. Its panels activate once
// the window manager caught up, where `afterWindowManagerCaughtUp` is given.
class QtEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    QtEmptyWorkAreaPanelHost(const AppLog& log, std::int32_t processIdentifier, std::shared_ptr<ApplicationWorkspace> workspace = nullptr,
                             EmptyWorkAreaPanelView::AfterWindowManagerCaughtUp afterWindowManagerCaughtUp = {})
        : log_(log), processIdentifier_(processIdentifier), workspace_(std::move(workspace)),
          afterWindowManagerCaughtUp_(std::move(afterWindowManagerCaughtUp)), shownKeyboardWindows_(std::make_unique<ShownKeyboardWindows>()) {}

    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override;
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const override;
    bool isFrontmostApplication() const override;
    bool isActive() const override;
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) override;
    std::int32_t processIdentifier() const override { return processIdentifier_; }

private:
    const AppLog& log_;
    std::int32_t processIdentifier_;
    std::shared_ptr<ApplicationWorkspace> workspace_;
    EmptyWorkAreaPanelView::AfterWindowManagerCaughtUp afterWindowManagerCaughtUp_;
    std::weak_ptr<EmptyWorkAreaPanelView> panel_;
    std::unique_ptr<ShownKeyboardWindows> shownKeyboardWindows_;
};

}  // namespace corvane
