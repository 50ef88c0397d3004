/*
 * Writes a window's desktop to its X11 property and also sends it as a root message, which covers
 * windows not yet mapped and windows already shown. The desktop is either the all-desktops value
 * or the current one read from the root window.
 */
#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"

#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>

namespace corvane {

namespace {

// Falls back to desktop 0 when there is no reply or it holds under four bytes, the size of one
// 32-bit cardinal.
std::uint32_t overlayHintCurrentDesktop(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t current = qtX11Atom(connection, "_NET_CURRENT_DESKTOP");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, current, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::uint32_t desktop = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4) desktop = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return desktop;
}

}  // namespace

void setOverlayWindowOnAllDesktops(QWidget& window, bool allDesktops) {
    // Set before the connection check, so the choice is recorded on the widget even without X11.
    window.setProperty("corvaneOnAllDesktops", allDesktops);
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) return;
    const auto windowID = static_cast<xcb_window_t>(qtNativeWindowID(window));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    const xcb_atom_t desktopAtom = qtX11Atom(connection, "_NET_WM_DESKTOP");
    // The current desktop is read once per call; a later desktop switch doesn't update the
    // property by itself.
    const std::uint32_t desktop = allDesktops ? 0xFFFFFFFFu : overlayHintCurrentDesktop(connection, screen->root);
    // Read by the window manager when the window maps...
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windowID, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &desktop);
    // ...and asked of it for a window already shown (from a pager-like source).
    const std::array<std::uint32_t, 2> data{desktop, 2};
    qtSendRootMessage(connection, windowID, desktopAtom, data);
}

}  // namespace corvane
