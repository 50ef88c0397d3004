#pragma once

// The displays of an X11 screen: its RandR monitors (the primary one first),
// or the whole screen when the server has no RandR monitors.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct X11Monitor {
    // The monitor's first output, or its name atom when it has no output.
    DisplayID id = 0;
    // Derived from the output's name and EDID, so the same panel on the same
    // connector keeps its UUID across restarts.
    std::string uuid;
    Rect bounds;
    bool isPrimary = false;
    friend bool operator==(const X11Monitor&, const X11Monitor&) = default;
};

std::vector<X11Monitor> x11Monitors(X11Connection& connection);
// Whether `frame` covers the whole of one of the monitors, as the window
// manager's frame of a window in full screen does.
bool x11CoversAMonitor(const std::vector<X11Monitor>& monitors, const Rect& frame);
using X11SharedMonitors = std::shared_ptr<const std::vector<X11Monitor>>;
// The monitor that holds the most of `frame`: its index in `monitors`, or
// the first one's (the primary) when none holds any of it.
std::size_t x11MonitorHolding(const std::vector<X11Monitor>& monitors, const Rect& frame);
// The work area of `desktop` (the screen less panels' struts) in the root's
// _NET_WORKAREA; absent when the window manager publishes none.
std::optional<Rect> x11WorkArea(const xcb_get_property_reply_t* workAreas, std::uint32_t desktop);
// The bounds within the work area.
Rect x11VisibleFrame(const Rect& bounds, const std::optional<Rect>& workArea);

}  // namespace corvane
