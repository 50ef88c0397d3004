#include "CorvaneCore/shell/ui/QtUserActivation.hpp"

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>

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

// The window the window manager names as the one with the keyboard, or none.
xcb_window_t activeWindow(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, qtX11Atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply) return XCB_WINDOW_NONE;
    xcb_window_t active = XCB_WINDOW_NONE;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return active;
}

// The window with the keyboard as the window manager named it and as the
// server gives it.
struct KeyboardHolder {
    xcb_window_t active = XCB_WINDOW_NONE;
    xcb_window_t focus = XCB_WINDOW_NONE;
    bool operator==(const KeyboardHolder&) const = default;
};

KeyboardHolder keyboardHolder(xcb_connection_t* connection) {
    KeyboardHolder holder{.active = activeWindow(connection)};
    if (xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
        holder.focus = reply->focus;
        std::free(reply);
    }
    return holder;
}

// Asks once the window is on the screen: a window manager takes no request
// for a window it has not mapped yet. By then the window manager may have
// given it the keyboard as it mapped it, or another client (a pager, a
// script) may have chosen another window since it was shown: either way a
// request this late would take the keyboard from the window that has it.
// Only while the window that had the keyboard at the show still has it is
// the window asked for.
class ActivationOnExpose : public QObject {
public:
    ActivationOnExpose(QWidget& window, KeyboardHolder atShow) : QObject(window.windowHandle()), window_(&window), atShow_(atShow) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            if (window_ && window_->isVisible() && stillWanted()) askWindowManagerToActivate(*window_);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    bool stillWanted() const {
        xcb_connection_t* connection = qtX11Connection();
        if (!connection || !window_) return false;
        const auto own = static_cast<xcb_window_t>(qtExistingNativeWindowID(*window_));
        const KeyboardHolder now = keyboardHolder(connection);
        return now == atShow_ && now.active != own && now.focus != own;
    }

    QPointer<QWidget> window_;
    KeyboardHolder atShow_;
};

}  // namespace

void activateWindowForTheUser(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!qtX11Connection() || !handle) {
        window.activateWindow();
        return;
    }
    if (handle->isExposed()) {
        window.activateWindow();
        askWindowManagerToActivate(window);
        return;
    }
    // Qt would ask for a window not shown yet once it is, as late as the
    // request below: only that one, which looks whether it is still needed, is made.
    handle->installEventFilter(new ActivationOnExpose(window, keyboardHolder(qtX11Connection())));
}

}  // namespace corvane
