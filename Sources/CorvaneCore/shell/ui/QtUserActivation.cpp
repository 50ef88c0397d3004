#include "CorvaneCore/shell/ui/QtUserActivation.hpp"

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

namespace corvane {

namespace {

// The request's source: a client acting on the user's direct command.
constexpr std::uint32_t kUserActionSource = 2;

void askWindowManagerToActivate(QWidget& window) {
    xcb_connection_t* connection = qtX11Connection();
    const auto windowID = static_cast<xcb_window_t>(qtExistingNativeWindowID(window));
    if (!connection || windowID == XCB_WINDOW_NONE || qtDisplayConnectionIsLost()) return;
    const std::array<std::uint32_t, 2> data{kUserActionSource, XCB_CURRENT_TIME};
    qtSendRootMessage(connection, windowID, qtX11Atom(connection, "_NET_ACTIVE_WINDOW"), data);
}

// Asks once the window is on the screen: a window manager takes no request
// for a window it has not mapped yet.
class ActivationOnExpose : public QObject {
public:
    explicit ActivationOnExpose(QWidget& window) : QObject(window.windowHandle()), window_(&window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            if (window_ && window_->isVisible()) askWindowManagerToActivate(*window_);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void activateWindowForTheUser(QWidget& window) {
    window.activateWindow();
    if (!qtX11Connection()) return;
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    if (handle->isExposed()) {
        askWindowManagerToActivate(window);
        return;
    }
    handle->installEventFilter(new ActivationOnExpose(window));
}

}  // namespace corvane
