#include "CorvaneCore/shell/ui/QtUserActivation.hpp"

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace corvane {

namespace {

// The request's source: a client acting on the user's direct command.
constexpr std::uint32_t kUserActionSource = 2;

void askWindowManagerToActivate(QWidget& window) {
    xcb_connection_t* connection = qtX11Connection();
    const auto windowID = static_cast<xcb_window_t>(qtExistingNativeWindowID(window));
    if (!connection || windowID == XCB_WINDOW_NONE || qtDisplayConnectionIsLost()) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowID;
    message.type = qtX11Atom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = kUserActionSource;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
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
