#pragma once

// The X connection Qt draws through, for the few window hints Qt has no
// call for. Off X11 (the offscreen platform of the tests) there is none.

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

// nullptr off X11.
xcb_connection_t* qtX11Connection();
// Whether Qt's connection to the display broke, which nothing mends: no
// window can be shown on it any more, and one Qt made on it (as it does
// when it first shows a window) would end the process inside Xlib.
bool qtDisplayConnectionIsLost();
// XCB_ATOM_NONE when the server does not answer.
xcb_atom_t qtX11Atom(xcb_connection_t* connection, std::string_view name);
// Sends the window manager a request about `window` (a client message to
// the root, as EWMH asks) and flushes it.
void qtSendRootMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data);

}  // namespace corvane
