#pragma once

// Decoding of window properties. Other clients write these properties, so a
// value of the wrong type, format or length reads as absent rather than as
// whatever its bytes would make of it.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The 32-bit items of a property of `type`, when it has at least `minimumCount`.
std::optional<std::vector<std::uint32_t>> x11Items32(const xcb_get_property_reply_t* reply, xcb_atom_t type, std::size_t minimumCount = 1);
// The first of those items, read in place; absent where x11Items32 with a
// minimum of one would be.
std::optional<std::uint32_t> x11FirstItem32(const xcb_get_property_reply_t* reply, xcb_atom_t type);
// The text of an 8-bit property of `type`, up to its first NUL.
std::optional<std::string> x11Text(const xcb_get_property_reply_t* reply, xcb_atom_t type);

struct X11WindowClass {
    std::string instance;
    std::string className;
    friend bool operator==(const X11WindowClass&, const X11WindowClass&) = default;
};
// WM_CLASS: two NUL-terminated texts, instance then class.
std::optional<X11WindowClass> x11WindowClass(const xcb_get_property_reply_t* reply);

// WM_NORMAL_HINTS, as far as the frame a window takes depends on it; a size
// the client does not give is absent.
struct X11SizeHints {
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> increments;
    std::optional<Size> base;
    // The client takes one size only, so no other can be set.
    bool isFixedSize() const { return minimum && maximum && *minimum == *maximum; }
    friend bool operator==(const X11SizeHints&, const X11SizeHints&) = default;
};
// The hints of a WM_SIZE_HINTS property; none at all for any other shape.
X11SizeHints x11SizeHints(const xcb_get_property_reply_t* reply);

// Asks for a whole property of any type; read the reply with the decoders above.
xcb_get_property_cookie_t x11RequestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);
X11Reply<xcb_get_property_reply_t> x11PropertyReply(X11Connection& connection, xcb_get_property_cookie_t cookie);

// One property read at once.
X11Reply<xcb_get_property_reply_t> x11ReadProperty(X11Connection& connection, xcb_window_t window, xcb_atom_t property);

}  // namespace corvane
