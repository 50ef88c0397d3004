#pragma once

// The screen facts the overlay windows are placed by, read anew on each
// call: the first screen's maxY, at which top-left coordinates flip, and
// the pointer in screen coordinates (origin bottom-left), and the visible
// frame of the screen under a point.

#include <functional>
#include <memory>
#include <optional>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class Screens;
class WindowServer;

// 0 without screens.
std::function<double()> firstScreenMaxYReader(std::shared_ptr<Screens> screens);
// None when the window server cannot tell.
std::function<std::optional<Point>()> overlayPointerLocationReader(std::shared_ptr<WindowServer> windowServer, std::function<double()> firstScreenMaxY);
// The visible frame of the screen whose frame holds a point; none off every screen.
std::function<std::optional<Rect>(Point)> overlayVisibleFrameReader(std::shared_ptr<Screens> screens);

}  // namespace corvane
