#include "CorvanePlatform/x11/X11MonitorSpaces.hpp"

#include "CorvanePlatform/x11/X11DesktopSpaces.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

namespace corvane {

namespace {

// Far above any desktop's id of the primary monitor.
constexpr SpaceID kX11MonitorSpaceStride = SpaceID{1} << 33;

}  // namespace

SpaceID x11SpaceOfDesktop(std::size_t monitor, std::uint32_t desktop) {
    return kX11MonitorSpaceStride * monitor + x11SpaceOfDesktop(desktop);
}

std::optional<X11MonitorDesktop> x11DesktopOfSpace(SpaceID space) {
    const SpaceID withinMonitor = space % kX11MonitorSpaceStride;
    // Desktop numbers stop below kX11AllDesktops, which means every desktop.
    if (withinMonitor == 0 || withinMonitor > kX11AllDesktops) return std::nullopt;
    return X11MonitorDesktop{static_cast<std::size_t>(space / kX11MonitorSpaceStride), static_cast<std::uint32_t>(withinMonitor - 1)};
}

}  // namespace corvane
