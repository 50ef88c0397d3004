#pragma once

// XInput 2.2 raw device events on the root window: they only observe, come to
// every client that asks beside the window that takes the input, and keep
// coming while another client grabs the device.

#include <cstdint>
#include <optional>

namespace corvane {

class X11Connection;

// The extension's major opcode, which its events carry, when the server
// speaks version 2.2 or later; none otherwise.
std::optional<std::uint8_t> x11RawInputOpcode(X11Connection& connection);
// Selects the raw events of `mask` (XCB_INPUT_XI_EVENT_MASK_RAW_*) for every
// master device.
void x11SelectRawInputEvents(X11Connection& connection, std::uint32_t mask);

}  // namespace corvane
