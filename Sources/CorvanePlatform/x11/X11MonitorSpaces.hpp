#pragma once

// Every RandR monitor is a display with Spaces of its own, as displays with
// separate Spaces are: each EWMH desktop is a Space on every monitor, and
// the window manager switches the monitors' desktops together. The primary
// monitor's Spaces keep the ids the desktops have always had (desktop index
// + 1, X11DesktopSpaces.hpp); each further monitor's lie a stride above the
// one before, so that no two monitors' Spaces share an id.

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

// The monitor and desktop of a desktop's Space; none for an id no desktop has.
std::optional<X11MonitorDesktop> x11DesktopOfSpace(SpaceID space);

}  // namespace corvane
