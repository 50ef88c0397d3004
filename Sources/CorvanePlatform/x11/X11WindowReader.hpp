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

// Margins around a client area: the decoration the window manager draws
// around it, or the shadow a client draws inside it.
struct X11FrameExtents {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const X11FrameExtents&, const X11FrameExtents&) = default;
};

inline constexpr std::uint32_t kX11AllDesktops = 0xFFFFFFFF;
// WM_STATE of a window the window manager keeps out of sight: minimised,
// or on a desktop not shown.
inline constexpr std::uint32_t kX11IconicState = 3;

struct X11WindowSnapshot {
    xcb_window_t id = XCB_WINDOW_NONE;
    std::optional<std::string> title;
    // The title is the window's _NET_WM_NAME: its WM_NAME, which toolkits
    // write beside it, then changes nothing shown.
    bool titleFromNetWMName = false;
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<std::uint32_t> desktop;
    // The client area in root coordinates.
    Rect clientFrame;
    X11FrameExtents extents;
    // The part of the client area that shows nothing (_GTK_FRAME_EXTENTS):
    // a client that draws its own decoration draws its shadow there.
    X11FrameExtents clientShadow;
    // WM_TRANSIENT_FOR: the window this one belongs to, as a dialog does.
    std::optional<xcb_window_t> transientFor;
    X11SizeHints sizeHints;
    bool isViewable = false;
    // WM_STATE is IconicState.
    bool isIconic = false;
    // Placed by its own client, not by the window manager: a menu, a
    // tooltip or a launcher's panel.
    bool overrideRedirect = false;
    // Takes input but shows nothing.
    bool isInputOnly = false;
    std::optional<X11WindowClass> windowClass;

    // The window as the user sees it: the client area with the decoration
    // around it and without the shadow inside it.
    Rect outerFrame() const {
        const X11FrameExtents visible = visibleMargins();
        return Rect(clientFrame.minX() - visible.left, clientFrame.minY() - visible.top, clientFrame.width() + visible.left + visible.right,
                    clientFrame.height() + visible.top + visible.bottom);
    }
    // How far the seen window reaches beyond the client area on each side
    // (less than nothing where a shadow lies inside it).
    X11FrameExtents visibleMargins() const {
        return X11FrameExtents{extents.left - clientShadow.left, extents.right - clientShadow.right, extents.top - clientShadow.top,
                               extents.bottom - clientShadow.bottom};
    }
    bool hasState(xcb_atom_t state) const;
    bool hasType(xcb_atom_t type) const;
    friend bool operator==(const X11WindowSnapshot&, const X11WindowSnapshot&) = default;
};

// One snapshot per window, in order; absent for a window that is gone.
std::vector<std::optional<X11WindowSnapshot>> x11ReadWindows(X11Connection& connection, const std::vector<xcb_window_t>& windows);
std::optional<X11WindowSnapshot> x11ReadWindow(X11Connection& connection, xcb_window_t window);

// The properties a window's title is written to: a change of one of them
// changes nothing else that is read of the window.
bool x11IsTitleProperty(X11Connection& connection, xcb_atom_t atom);
// Whether a window's snapshot holds what this property says. A change of any
// other (an icon name, the name a window manager shows, a user time) changes
// nothing that is read of the window.
bool x11SnapshotReadsProperty(X11Connection& connection, xcb_atom_t atom);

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
