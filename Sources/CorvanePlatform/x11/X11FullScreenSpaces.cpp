#include "CorvanePlatform/x11/X11FullScreenSpaces.hpp"

#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Above the highest desktop's id (kX11AllDesktops + 1).
constexpr SpaceID kX11FullScreenSpaceBase = SpaceID{1} << 32;

}  // namespace

SpaceID x11SpaceOfDesktop(std::uint32_t desktop) { return SpaceID{desktop} + 1; }

SpaceID x11FullScreenSpaceOf(xcb_window_t window) { return kX11FullScreenSpaceBase + window; }

const X11FullScreenWindow* x11ShownFullScreenWindow(std::uint32_t currentDesktop, xcb_window_t activeWindow,
                                                    const std::vector<X11FullScreenWindow>& fullScreen) {
    if (activeWindow == XCB_WINDOW_NONE) return nullptr;
    const auto found = std::ranges::find(fullScreen, activeWindow, &X11FullScreenWindow::window);
    if (found == fullScreen.end()) return nullptr;
    if (found->desktop != currentDesktop && found->desktop != kX11AllDesktops) return nullptr;
    return &*found;
}

SpaceID x11CurrentSpace(std::uint32_t currentDesktop, xcb_window_t activeWindow, const std::vector<X11FullScreenWindow>& fullScreen) {
    if (const auto* shown = x11ShownFullScreenWindow(currentDesktop, activeWindow, fullScreen)) return x11FullScreenSpaceOf(shown->window);
    return x11SpaceOfDesktop(currentDesktop);
}

}  // namespace corvane
