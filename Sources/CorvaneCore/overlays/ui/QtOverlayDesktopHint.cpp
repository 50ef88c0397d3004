#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace corvane {

namespace {

xcb_atom_t overlayHintAtom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

std::uint32_t overlayHintCurrentDesktop(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t current = overlayHintAtom(connection, "_NET_CURRENT_DESKTOP");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, current, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::uint32_t desktop = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4) desktop = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return desktop;
}

}  // namespace

void setOverlayWindowOnAllDesktops(QWidget& window, bool allDesktops) {
    window.setProperty("corvaneOnAllDesktops", allDesktops);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const auto windowID = static_cast<xcb_window_t>(window.winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    const xcb_atom_t desktopAtom = overlayHintAtom(connection, "_NET_WM_DESKTOP");
    const std::uint32_t desktop = allDesktops ? 0xFFFFFFFFu : overlayHintCurrentDesktop(connection, screen->root);
    // Read by the window manager when the window maps...
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windowID, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
    // ...and asked of it for a window already shown.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowID;
    message.type = desktopAtom;
    message.data.data32[0] = desktop;
    message.data.data32[1] = 2;  // from a pager-like source
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace corvane
