#pragma once

// Reading client windows: everything the backend reports about one window,
// for many windows at once. The requests of every window go out before the
// first reply is awaited, so listing a desktop costs one round trip's wait,
// not one per window and property.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The decoration the window manager draws around a client.
struct X11FrameExtents {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const X11FrameExtents&, const X11FrameExtents&) = default;
};

inline constexpr std::uint32_t kX11AllDesktops = 0xFFFFFFFF;

struct X11WindowSnapshot {
    xcb_window_t id = XCB_WINDOW_NONE;
    std::optional<std::string> title;
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<std::uint32_t> desktop;
    // The client area in root coordinates.
    Rect clientFrame;
    X11FrameExtents extents;
    bool isViewable = false;
    // Placed by its own client, not by the window manager: a menu, a
    // tooltip or a launcher's panel.
    bool overrideRedirect = false;
    // Takes input but shows nothing.
    bool isInputOnly = false;
    std::optional<X11WindowClass> windowClass;

    // The client area with the decoration around it.
    Rect outerFrame() const {
        return Rect(clientFrame.minX() - extents.left, clientFrame.minY() - extents.top, clientFrame.width() + extents.left + extents.right,
                    clientFrame.height() + extents.top + extents.bottom);
    }
    bool hasState(xcb_atom_t state) const;
    bool hasType(xcb_atom_t type) const;
    friend bool operator==(const X11WindowSnapshot&, const X11WindowSnapshot&) = default;
};

// One snapshot per window, in order; absent for a window that is gone.
std::vector<std::optional<X11WindowSnapshot>> x11ReadWindows(X11Connection& connection, const std::vector<xcb_window_t>& windows);
std::optional<X11WindowSnapshot> x11ReadWindow(X11Connection& connection, xcb_window_t window);

// The process of each window's client: the X-Resource extension's answer,
// else the window's _NET_WM_PID, else 0 (no process known).
std::vector<ProcessID> x11WindowPIDs(X11Connection& connection, const std::vector<xcb_window_t>& windows);

// The child of the root window that holds each window (the window manager's
// frame around a client, or the window itself); XCB_WINDOW_NONE for a window
// that is gone.
std::vector<xcb_window_t> x11TopLevelAncestors(X11Connection& connection, const std::vector<xcb_window_t>& windows);

// The client list of the root window (_NET_CLIENT_LIST or
// _NET_CLIENT_LIST_STACKING, bottom to top); empty when absent or malformed.
std::vector<xcb_window_t> x11RootWindowList(X11Connection& connection, xcb_atom_t property);
// A CARDINAL of the root window, e.g. _NET_CURRENT_DESKTOP.
std::optional<std::uint32_t> x11RootCardinal(X11Connection& connection, xcb_atom_t property);
// _NET_ACTIVE_WINDOW; XCB_WINDOW_NONE when there is none.
xcb_window_t x11ActiveWindow(X11Connection& connection);

}  // namespace corvane
