#pragma once

// The _NET_MOVERESIZE_WINDOW request that gives a managed window a frame,
// as the window is seen (X11WindowSnapshot::outerFrame).

#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11RequestSequence.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"

#include <optional>

namespace corvane {

// Source 2 of EWMH requests: a tool acting for the user.
inline constexpr std::uint32_t kX11UserSource = 2;

// With north-west gravity the position names the decoration's corner and
// the size is the client's, so the client's shadow is added to both and
// the decoration taken off the size. illegalArgument for a size that leaves
// no client area.
AXError x11MoveResize(X11Connection& connection, const X11WindowSnapshot& snapshot, std::optional<Point> position, std::optional<Size> size,
                      const X11RequestIssued& issued = {});

}  // namespace corvane
