/*
 * Borrows Qt's xcb connection and builds the few raw X calls on it. The other functions work on
 * the connection that qtX11Connection returns, which stays Qt's own and must not be closed by
 * callers.
 */
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include "CorvanePlatform/XcbClientMessage.hpp"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include <QtGui/qguiapplication_platform.h>

namespace corvane {

xcb_connection_t* qtX11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool qtDisplayConnectionIsLost() {
    xcb_connection_t* connection = qtX11Connection();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

xcb_atom_t qtX11Atom(xcb_connection_t* connection, std::string_view name) {
    // Waits for the server's answer, and creates the atom if it does not exist yet because
    // only_if_exists is 0. The reply is the caller's to free.
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

void qtSendRootMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    const xcb_client_message_event_t message = xcbClientMessage(window, type, data);
    // Window managers select these two substructure masks on the root, so the event reaches them
    // there.
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace corvane
