#pragma once

// A client message of 32-bit words, as EWMH, the tray protocol and the
// embedding protocol send them; words past the fifth are dropped. Only the X
// protocol's own types: the X11 backend and the Qt windows' own requests to
// the window manager both build theirs here.

#include <xcb/xcb.h>

#include <cstdint>
#include <span>

namespace corvane {

inline xcb_client_message_event_t xcbClientMessage(xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t index = 0; index < data.size() && index < 5; ++index) message.data.data32[index] = data[index];
    return message;
}

}  // namespace corvane
