// Which monitor a window belongs to and the Space ids of each monitor's
// desktops: the primary monitor's are the desktops' ids of old, every
// monitor's differ from every other's.

#include "CorvanePlatform/x11/X11DesktopSpaces.hpp"
#include "CorvanePlatform/x11/X11MonitorSpaces.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

TEST(X11MonitorSpaces, aWindowBelongsToTheMonitorHoldingMostOfIt) {
    const std::vector<X11Monitor> monitors{{.id = 1, .uuid = "left", .bounds = Rect(0, 0, 800, 600), .isPrimary = true},
                                           {.id = 2, .uuid = "right", .bounds = Rect(800, 0, 800, 600)}};
    struct Case {
        const char* what;
        Rect frame;
        std::size_t monitor;
    };
    const std::vector<Case> cases{
        {"wholly on the right one", Rect(900, 100, 300, 200), 1},
        {"mostly on the right one, its centre too", Rect(700, 100, 400, 200), 1},
        {"mostly on the left one", Rect(500, 100, 400, 200), 0},
        {"its left edge on the boundary", Rect(800, 0, 100, 100), 1},
        {"on neither: the primary", Rect(2000, 2000, 100, 100), 0},
        {"of no size: the primary", Rect(900, 100, 0, 0), 0},
    };
    for (const Case& each : cases) EXPECT_EQ(x11MonitorHolding(monitors, each.frame), each.monitor) << each.what;
}

TEST(X11MonitorSpaces, eachMonitorsDesktopsHaveIdsOfTheirOwnThatNameThemAgain) {
    std::set<SpaceID> seen;
    for (std::size_t monitor = 0; monitor < 3; ++monitor) {
        for (const std::uint32_t desktop : {0u, 1u, 7u, kX11AllDesktops - 1}) {
            const SpaceID space = x11SpaceOfDesktop(monitor, desktop);
            if (monitor == 0) EXPECT_EQ(space, x11SpaceOfDesktop(desktop));
            EXPECT_TRUE(seen.insert(space).second) << monitor << "/" << desktop;
            EXPECT_EQ(x11DesktopOfSpace(space), (X11MonitorDesktop{monitor, desktop}));
        }
    }
    // An id no desktop has names none: no move is made to it.
    for (const SpaceID other : {SpaceID{0}, SpaceID{kX11AllDesktops} + 1}) {
        EXPECT_EQ(x11DesktopOfSpace(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace corvane
