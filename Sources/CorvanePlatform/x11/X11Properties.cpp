/*
 * Asks for window properties and decodes the replies. A request can be sent on its own and its
 * reply collected later, or both done in one call that waits. Each decoder checks type and format
 * before it touches the bytes, and accepts a null reply, so a failed read can be passed straight
 * in. The size hints are built on the 32-bit item decoder.
 */
#include "CorvanePlatform/x11/X11Properties.hpp"

#include <cstring>

namespace corvane {

namespace {

// Enough for any title or window list a desktop holds, in 32-bit units.
constexpr std::uint32_t kX11PropertyLengthLimit = 1u << 16;

}  // namespace

std::optional<std::vector<std::uint32_t>> x11Items32(const xcb_get_property_reply_t* reply, xcb_atom_t type, std::size_t minimumCount) {
    if (reply == nullptr || reply->type != type || reply->format != 32) return std::nullopt;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    // The length is in bytes: 12 make three items, while 10 would cut the third short and are
    // turned down.
    if (length % 4 != 0) return std::nullopt;
    std::vector<std::uint32_t> items(length / 4);
    if (items.size() < minimumCount) return std::nullopt;
    // An empty property passes when the minimum count is 0; the copy is skipped because an empty
    // vector's data may be null.
    if (!items.empty()) std::memcpy(items.data(), xcb_get_property_value(reply), length);
    return items;
}

// Makes the same checks as x11Items32 but builds no vector, for properties read for a single
// number.
std::optional<std::uint32_t> x11FirstItem32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 32) return std::nullopt;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    if (length % 4 != 0 || length == 0) return std::nullopt;
    std::uint32_t first = 0;
    std::memcpy(&first, xcb_get_property_value(reply), sizeof first);
    return first;
}

// The type must match exactly: a title stored as STRING is absent when UTF8_STRING is asked for.
// An empty property gives an empty text, not an absent one.
std::optional<std::string> x11Text(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 8) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    std::string text(bytes, length);
    if (auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

std::optional<X11WindowClass> x11WindowClass(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    const std::string value(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const auto separator = value.find('\0');
    // The first NUL must be there, the last may be missing: "term\0Term\0" and "term\0Term" both
    // give instance "term" and class "Term", while "term" alone is absent.
    if (separator == std::string::npos) return std::nullopt;
    auto className = value.substr(separator + 1);
    if (auto end = className.find('\0'); end != std::string::npos) className.resize(end);
    return X11WindowClass{value.substr(0, separator), std::move(className)};
}

X11SizeHints x11SizeHints(const xcb_get_property_reply_t* reply) {
    // Flags, then pairs of numbers in a fixed order; clients written before
    // the base size existed send the first 15 items only.
    constexpr std::uint32_t kMinimumSize = 1u << 4, kMaximumSize = 1u << 5, kIncrements = 1u << 6, kBaseSize = 1u << 8;
    // Indices into the items, where the flags are item 0 and each size takes two items, width then
    // height.
    constexpr std::size_t kMinimumAt = 5, kMaximumAt = 7, kIncrementsAt = 9, kBaseAt = 15;
    auto items = x11Items32(reply, XCB_ATOM_WM_SIZE_HINTS, 15);
    if (!items) return {};
    const auto& values = *items;
    const auto sizeAt = [&](std::uint32_t flag, std::size_t at) -> std::optional<Size> {
        // A flag alone is not enough, the pair must also be there: with 15 items the base size at
        // 15 and 16 is absent even if its flag is set.
        if ((values[0] & flag) == 0 || at + 1 >= values.size()) return std::nullopt;
        const auto width = static_cast<std::int32_t>(values[at]);
        const auto height = static_cast<std::int32_t>(values[at + 1]);
        if (width < 0 || height < 0) return std::nullopt;
        return Size{double(width), double(height)};
    };
    X11SizeHints hints;
    hints.minimum = sizeAt(kMinimumSize, kMinimumAt);
    hints.maximum = sizeAt(kMaximumSize, kMaximumAt);
    hints.increments = sizeAt(kIncrements, kIncrementsAt);
    hints.base = sizeAt(kBaseSize, kBaseAt);
    // A maximum of nothing says no maximum rather than "no size at all".
    if (hints.maximum && (hints.maximum->width <= 0 || hints.maximum->height <= 0)) hints.maximum.reset();
    // After that reset, a minimum and maximum both 0 by 0 do not make isFixedSize true.
    return hints;
}

// Only queues the request, so a caller can send several before waiting for the first reply. The 0
// after the connection leaves the property in place; the last two arguments read from its start,
// up to 65536 units or 262144 bytes, and a longer value comes back cut off.
xcb_get_property_cookie_t x11RequestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kX11PropertyLengthLimit);
}

X11Reply<xcb_get_property_reply_t> x11PropertyReply(X11Connection& connection, xcb_get_property_cookie_t cookie) {
    return connection.reply(xcb_get_property_reply, cookie);
}

X11Reply<xcb_get_property_reply_t> x11ReadProperty(X11Connection& connection, xcb_window_t window, xcb_atom_t property) {
    return x11PropertyReply(connection, x11RequestProperty(connection.raw(), window, property));
}

}  // namespace corvane
