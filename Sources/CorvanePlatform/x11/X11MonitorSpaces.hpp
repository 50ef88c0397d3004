#pragma once

// Every RandR monitor is a display with Spaces of its own, as displays with
// separate Spaces are: each EWMH desktop is a Space on every monitor, and
// the window manager switches the monitors' desktops together. The primary
// monitor's Spaces keep the ids the desktops have always had (desktop index
// + 1, X11FullScreenSpaces.hpp); each further monitor's lie a stride above
// the one before, past every full-screen Space, so that no two monitors'
// Spaces, and no full-screen Space, share an id.

#include "CorvanePlatform/SpaceFramework.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvane {

SpaceID x11SpaceOfDesktop(std::size_t monitor, std::uint32_t desktop);

struct X11MonitorDesktop {
    std::size_t monitor = 0;
    std::uint32_t desktop = 0;
    friend bool operator==(const X11MonitorDesktop&, const X11MonitorDesktop&) = default;
};

// The monitor and desktop of a desktop's Space; none for a full-screen
// Space or an id no desktop has.
std::optional<X11MonitorDesktop> x11DesktopOfSpace(SpaceID space);

}  // namespace corvane
