#pragma once

// The UUIDs of EWMH desktops. The window manager numbers its desktops and
// names none of them, but the system keeps a Desktop's layout, management
// setting and rules under its Space UUID, so each desktop gets a name-based
// UUID (version 5, SHA-1) of the display it is shown on and its number: the
// same desktop has the same UUID in every run and every X session.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

using X11UUIDBytes = std::array<std::uint8_t, 16>;

// The namespace every desktop's name is hashed in.
inline constexpr X11UUIDBytes kX11DesktopUUIDNamespace{0xF8, 0x18, 0xD9, 0xE5, 0x2A, 0x53, 0x4B, 0xC7,
                                                       0x86, 0xEE, 0x08, 0xD8, 0xE0, 0x11, 0xDA, 0xE6};

// The version 5 UUID of `name` in `nameSpace`, in the upper-case hyphenated form.
std::string x11NameBasedUUID(const X11UUIDBytes& nameSpace, std::string_view name);

// The UUID of desktop `desktopNumber` (counted from 1, as the user counts)
// on the display with `displayIdentifier`.
std::string x11DesktopUUID(std::string_view displayIdentifier, std::uint32_t desktopNumber);

}  // namespace corvane
