#pragma once

// Where a managed window lies with the window manager's frame around it
// (_NET_FRAME_EXTENTS), in root coordinates: what has to fit on a display
// for the whole window, title bar included, to be on it.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CorvanePlatform/Geometry.hpp"
#include "Support/X11TestDisplay.hpp"

namespace corvane::testing {

// The client area alone while the window manager has not framed the window.
inline Rect framedArea(const X11TestDisplay& display, xcb_window_t window) {
    const Rect client = display.clientArea(window);
    const auto freeReply = [](xcb_get_property_reply_t* reply) { std::free(reply); };
    const std::unique_ptr<xcb_get_property_reply_t, decltype(freeReply)> extents(
        xcb_get_property_reply(display.connection(),
                               xcb_get_property(display.connection(), 0, window, display.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr),
        freeReply);
    if (!extents || xcb_get_property_value_length(extents.get()) != 16) return client;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
    return Rect(client.minX() - sides[0], client.minY() - sides[2], client.width() + sides[0] + sides[1], client.height() + sides[2] + sides[3]);
}

}  // namespace corvane::testing
