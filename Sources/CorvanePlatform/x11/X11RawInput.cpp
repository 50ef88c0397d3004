/*
 * Checks that the server offers XInput 2.2 and selects raw events on the root window, the check
 * coming first because it also announces the client's version to the server.
 */
#include "CorvanePlatform/x11/X11RawInput.hpp"

#include <xcb/xinput.h>

#include "CorvanePlatform/x11/X11Connection.hpp"

namespace corvane {

std::optional<std::uint8_t> x11RawInputOpcode(X11Connection& connection) {
    auto* raw = connection.raw();
    const auto* input = xcb_get_extension_data(raw, &xcb_input_id);
    if (input == nullptr || input->present == 0) return std::nullopt;
    auto version = connection.reply(xcb_input_xi_query_version_reply, xcb_input_xi_query_version(raw, 2, 2));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2)) return std::nullopt;
    return input->major_opcode;
}

void x11SelectRawInputEvents(X11Connection& connection, std::uint32_t mask) {
    // The request reads the mask words directly behind the header, so the two stay adjacent in one
    // struct; mask_len counts 32-bit words, here one.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = mask;
    xcb_input_xi_select_events(connection.raw(), connection.root(), 1, &selection.head);
}

}  // namespace corvane
