#pragma once

// The window server: its window lists, the displays and the pointer.
// Coordinates are the global top-left space (see Geometry.hpp).

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using DisplayID = std::uint32_t;
using WindowNumber = std::uint32_t;
// A non-zero window-server error code.
using WindowServerError = std::int32_t;

namespace window_list_option {
// Every window the server knows, on every Space, on screen or not.
inline constexpr std::uint32_t kAll = 0;
inline constexpr std::uint32_t kOnScreenOnly = 1;
inline constexpr std::uint32_t kExcludeDesktopElements = 16;
}  // namespace window_list_option

// Keys of a window-list row and of its bounds map.
namespace window_list_key {
inline constexpr std::string_view kNumber = "kCGWindowNumber";
inline constexpr std::string_view kOwnerPID = "kCGWindowOwnerPID";
inline constexpr std::string_view kLayer = "kCGWindowLayer";
inline constexpr std::string_view kBounds = "kCGWindowBounds";
inline constexpr std::string_view kOwnerName = "kCGWindowOwnerName";
inline constexpr std::string_view kName = "kCGWindowName";
inline constexpr std::string_view kIsOnscreen = "kCGWindowIsOnscreen";
// Present only where the server reports opacity.
inline constexpr std::string_view kAlpha = "kCGWindowAlpha";
// Present, as true, only on a window that belongs to another one as a
// dialog does (X11: transient for a managed window, or of the dialog type).
inline constexpr std::string_view kIsDialog = "kCorvaneWindowIsDialog";
// Present, as true, only on a window no window manager took in: its client
// placed it (X11: override-redirect), as menus, tooltips and overlays are.
inline constexpr std::string_view kIsPlacedByClient = "kCorvaneWindowIsPlacedByClient";
// Present, as true, only on a menu, drop-down list or tooltip its client
// shows over its own windows for a moment (X11: by its window type).
inline constexpr std::string_view kIsPopUp = "kCorvaneWindowIsPopUp";
inline constexpr std::string_view kBoundsX = "X";
inline constexpr std::string_view kBoundsY = "Y";
inline constexpr std::string_view kBoundsWidth = "Width";
inline constexpr std::string_view kBoundsHeight = "Height";
}  // namespace window_list_key

// The bounds map of a window-list row.
PlistValue windowListBounds(const Rect& frame);

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The window list, front to back, as a list of row maps: with
    // kOnScreenOnly | kExcludeDesktopElements (17) the windows on the shown
    // Space of every display, with kAll every window. No answer, or an answer
    // that is not a list, happens and is the caller's to handle.
    virtual std::optional<PlistValue> copyWindowList(std::uint32_t options) = 0;
    // A list with options as above that holds the row of `window` wherever
    // copyWindowList would: a caller that wants one window's row asks this.
    // A server that can tell one window's row without writing out every other
    // one answers just that row (or none); this one answers the whole list.
    virtual std::optional<PlistValue> copyWindowListIncluding(std::uint32_t options, WindowNumber window);

    // Up to `maximumCount` active displays, in the server's order.
    virtual std::expected<std::vector<DisplayID>, WindowServerError> activeDisplays(std::uint32_t maximumCount) = 0;
    virtual DisplayID mainDisplay() = 0;
    virtual Rect displayBounds(DisplayID display) = 0;
    // The display's UUID as 36 upper-case characters; absent when the server
    // cannot tell it.
    virtual std::optional<std::string> displayUUID(DisplayID display) = 0;
    // Up to `maximumCount` displays whose bounds contain the point.
    virtual std::expected<std::vector<DisplayID>, WindowServerError> displaysContaining(Point point, std::uint32_t maximumCount) = 0;

    // The pointer position; absent when no event can be created to read it.
    virtual std::optional<Point> cursorLocation() = 0;
    // Moves the pointer; false when the server refused.
    virtual bool warpCursor(Point point) = 0;
};

}  // namespace corvane
