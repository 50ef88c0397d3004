#pragma once

// The window level each window is listed at, as the window list of the
// window server the core was written against reports it: the core tells
// normal application windows (level 0) from panels, docks and menus by it.

#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <vector>

namespace corvane {

inline constexpr std::int64_t kX11NormalLayer = 0;
// A panel floating over every application: a launcher's search panel.
inline constexpr std::int64_t kX11PanelLayer = 8;
inline constexpr std::int64_t kX11DockLayer = 20;
inline constexpr std::int64_t kX11PopUpMenuLayer = 101;
inline constexpr std::int64_t kX11DesktopLayer = -2147483623;

// The atoms the levels are told by.
struct X11LayerAtoms {
    xcb_atom_t desktopType = XCB_ATOM_NONE;
    xcb_atom_t dockType = XCB_ATOM_NONE;
    xcb_atom_t aboveState = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbarState = XCB_ATOM_NONE;
    // Menus, tooltips, notifications, drag icons: shown briefly beside
    // another window, never a panel of their own.
    std::vector<xcb_atom_t> transientTypes;

    static X11LayerAtoms of(const xcb_ewmh_connection_t& ewmh);
};

// A managed client: the desktop and docks at their levels; a window kept
// above the others and left out of the taskbar is a panel; every other one
// is a normal window. An override-redirect window, which no window manager
// places: a menu or tooltip at the menu level, anything else a panel.
std::int64_t x11WindowListLayer(const X11WindowSnapshot& snapshot, const X11LayerAtoms& atoms);

// Whether an override-redirect window counts as a window of its
// application: a panel does, a menu or tooltip does not.
bool x11IsOverrideRedirectPanel(const X11WindowSnapshot& snapshot, const X11LayerAtoms& atoms);

}  // namespace corvane
