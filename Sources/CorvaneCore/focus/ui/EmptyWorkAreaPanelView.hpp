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
// activation still stands then.

#include <QWidget>
#include <functional>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"

namespace corvane {

class AppLog;

class EmptyWorkAreaPanelView final : public QWidget, public EmptyWorkAreaPanel {
public:
    EmptyWorkAreaPanelView(const AppLog& log, const Rect& frame, std::function<void()> onResignKey);

    std::optional<WindowNumber> windowNumber() const override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void setTitle(const std::string& title) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    bool isKeyWindow() const override { return isActiveWindow(); }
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

private:
    void activateNow();

    const AppLog& log_;
    Rect frame_;
    std::function<void()> onResignKey_;
    EmptyWorkAreaActivationIsCurrent pendingActivation_;
};

// The application around the panels: Qt's active window and state.
class QtEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    QtEmptyWorkAreaPanelHost(const AppLog& log, std::int32_t processIdentifier) : log_(log), processIdentifier_(processIdentifier) {}

    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override;
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel* panel) const override;
    bool isFrontmostApplication() const override;
    bool isActive() const override;
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) override;
    std::int32_t processIdentifier() const override { return processIdentifier_; }

private:
    const AppLog& log_;
    std::int32_t processIdentifier_;
    std::weak_ptr<EmptyWorkAreaPanelView> panel_;
};

}  // namespace corvane
