/*
 * Describes the desktop's monitors as screens, in the same order, and picks the main one by the
 * active window.
 */
#include "CorvanePlatform/x11/X11Screens.hpp"

#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

namespace corvane {

namespace {

std::vector<ScreenDescription> x11Describe(const std::vector<X11Monitor>& monitors, const std::optional<Rect>& workArea) {
    std::vector<ScreenDescription> screens;
    // Both rectangles of each monitor are converted against the first monitor's bottom edge, not
    // their own, so all screens share one coordinate space.
    const double firstMaxY = monitors.empty() ? 0 : monitors.front().bounds.maxY();
    for (const auto& monitor : monitors) {
        screens.push_back(ScreenDescription{screenRectFromGlobal(monitor.bounds, firstMaxY), screenRectFromGlobal(x11VisibleFrame(monitor.bounds, workArea), firstMaxY),
                                            monitor.id});
    }
    return screens;
}

}  // namespace

std::vector<ScreenDescription> X11Screens::screens() {
    return x11Describe(*desktop_->sharedMonitors(), desktop_->workArea());
}

std::optional<ScreenDescription> X11Screens::mainScreen() {
    // The list is held for the whole call: the index found in it below is used on the screens made
    // from it, which a second read could no longer match.
    const auto shared = desktop_->sharedMonitors();
    const auto& monitors = *shared;
    auto screens = x11Describe(monitors, desktop_->workArea());
    if (screens.empty()) return std::nullopt;
    const auto active = desktop_->activeWindow();
    const auto snapshot = active == XCB_WINDOW_NONE ? std::nullopt : desktop_->readWindow(active);
    // The monitor a window belongs to, as its Spaces tell it (X11SpaceFramework.cpp).
    if (snapshot) return screens[x11MonitorHolding(monitors, snapshot->outerFrame())];
    // Reached when no window is active or the active one could not be read.
    return screens.front();
}

}  // namespace corvane
