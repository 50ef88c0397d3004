#pragma once

// Resize mode's windows over top-level Qt windows: frameless tool windows
// that stay on top and on every Desktop, never take focus (the guide
// excepted), and keep the mode's stacking: outline, backdrop and tiles
// below the guide and handles, the dividers above all. The outline and the
// handles let the mouse through. While the display does not composite each
// window keeps to the pixels it paints. Frames arrive in screen coordinates
// (origin bottom left) and turn into Qt's here. Main thread only.

#include <functional>
#include <memory>

#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/palette/ResizeModeWindows.hpp"

namespace corvane {

class AccessibilityDisplayPreferences;

struct QtResizeModeWindowEnvironment {
    // The first screen's maxY, which turns screen coordinates into Qt's.
    std::function<double()> firstScreenMaxY;
    // The system's reduce-motion setting; absent: motion is not reduced.
    std::function<bool()> reducesMotion{};
    // Reduce transparency makes the edit tiles opaque; absent: never.
    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences{};
    // Whether the display composites; absent: it does.
    std::shared_ptr<QtCompositingState> compositing{};
};

ResizeModeWindowFactory makeQtResizeModeWindowFactory(QtResizeModeWindowEnvironment environment);

}  // namespace corvane
