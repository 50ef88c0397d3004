#pragma once

// A window in full screen (_NET_WM_STATE_FULLSCREEN) is shown on a Space of
// its own, as the system shows a full-screen window: a full-screen Space of
// the display, listed after the desktops while the window is in that state,
// and the Space the display shows while that window is the active one on the
// desktop shown. Its id lies above every desktop's, so that no desktop and no
// move request is ever mistaken for it.

#include "CorvanePlatform/SpaceFramework.hpp"

#include <xcb/xproto.h>

#include <cstdint>
#include <vector>

namespace corvane {

struct X11FullScreenWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The EWMH desktop it is on (kX11AllDesktops: every one).
    std::uint32_t desktop = 0;
    friend bool operator==(const X11FullScreenWindow&, const X11FullScreenWindow&) = default;
};

SpaceID x11SpaceOfDesktop(std::uint32_t desktop);
SpaceID x11FullScreenSpaceOf(xcb_window_t window);

// The full-screen window shown on the desktop in front of the others: the
// active window when it is one of them and on that desktop.
const X11FullScreenWindow* x11ShownFullScreenWindow(std::uint32_t currentDesktop, xcb_window_t activeWindow,
                                                    const std::vector<X11FullScreenWindow>& fullScreen);

// The Space the display shows: the shown full-screen window's, else the desktop's.
SpaceID x11CurrentSpace(std::uint32_t currentDesktop, xcb_window_t activeWindow, const std::vector<X11FullScreenWindow>& fullScreen);

}  // namespace corvane
