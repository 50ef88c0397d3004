/*
 * Turns the frame wanted for a window into one _NET_MOVERESIZE_WINDOW message to the root window,
 * with flags in the first data item, then x, y, width and height; a part not given keeps its flags
 * clear.
 */
#include "CorvanePlatform/x11/X11MoveResize.hpp"

#include <array>

namespace corvane {

namespace {

// _NET_MOVERESIZE_WINDOW flags: north-west gravity and which fields are given.
constexpr std::uint32_t kX11NorthWestGravity = 1;
constexpr std::uint32_t kX11MovesX = 1u << 8;
constexpr std::uint32_t kX11MovesY = 1u << 9;
constexpr std::uint32_t kX11SetsWidth = 1u << 10;
constexpr std::uint32_t kX11SetsHeight = 1u << 11;

}  // namespace

AXError x11MoveResize(X11Connection& connection, const X11WindowSnapshot& snapshot, std::optional<Point> position, std::optional<Size> size,
                      const X11RequestIssued& issued) {
    std::uint32_t flags = kX11NorthWestGravity | (kX11UserSource << 12);
    std::array<std::uint32_t, 5> data{};
    if (position) {
        flags |= kX11MovesX | kX11MovesY;
        // The signed step keeps negative coordinates: x 10 with a left shadow of 26 gives -16,
        // sent as its 32-bit pattern, whereas a negative double cast straight to unsigned is
        // undefined.
        data[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(position->x - snapshot.clientShadow.left));
        data[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(position->y - snapshot.clientShadow.top));
    }
    if (size) {
        const auto margins = snapshot.visibleMargins();
        const double clientWidth = size->width - margins.left - margins.right;
        const double clientHeight = size->height - margins.top - margins.bottom;
        // Nothing has been sent yet, so a size too small also drops a position given with it.
        // Height 20 with margins of 24 and 1 leaves -5 and ends here.
        if (clientWidth < 1 || clientHeight < 1) return AXError::illegalArgument;
        flags |= kX11SetsWidth | kX11SetsHeight;
        data[3] = static_cast<std::uint32_t>(clientWidth);
        data[4] = static_cast<std::uint32_t>(clientHeight);
    }
    data[0] = flags;
    return connection.sendRootMessage(snapshot.id, connection.ewmh()._NET_MOVERESIZE_WINDOW, data, issued) ? AXError::success : AXError::failure;
}

}  // namespace corvane
