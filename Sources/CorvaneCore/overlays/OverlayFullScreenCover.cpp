/*
 * Flips the display's frame into the window server's coordinates, then looks through the windows
 * for one that fills it. The geometric test runs first, so the application callback is asked only
 * about windows that pass it.
 */
#include "CorvaneCore/overlays/OverlayFullScreenCover.hpp"

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane {

namespace {

constexpr double kCoverTopEdgeTolerance = 2;
constexpr double kCoverAreaRatio = 0.98;

bool coverHasPositiveSize(const Rect& rect) { return rect.width() > 0 && rect.height() > 0; }

bool coverWindowFillsDisplay(const DebugWindowSnapshot& window, const Rect& display, const OverlayFullScreenCoverContext& context) {
    if (context.managedWindowIDs.contains(window.windowID) || window.layer != 0 || window.ownerPID == context.ownProcessID) return false;
    const Rect bounds = window.bounds.rect();
    if (!coverHasPositiveSize(bounds) || !coverHasPositiveSize(display)) return false;
    const Rect shared = overlay_geometry::intersection(bounds, display);
    if (!coverHasPositiveSize(shared)) return false;
    // On a 1000 by 800 display at y 0, a full-width window at y 2 with height 798 passes both this
    // test and the area test; one at y 20 stops here.
    if (bounds.minY() > display.minY() + kCoverTopEdgeTolerance) return false;
    const double displayArea = overlay_geometry::area(display);
    return overlay_geometry::area(shared) >= kCoverAreaRatio * displayArea && overlay_geometry::area(bounds) >= kCoverAreaRatio * displayArea;
}

}  // namespace

bool isCoveredByApplicationWindow(const OverlayScreenResolution& resolution, const OverlayFullScreenCoverContext& context) {
    // With no screens listed, the display's own top edge is the anchor, as if it were the first.
    const double firstScreenMaxY = context.screens.empty() ? resolution.frame.maxY() : context.screens.front().frame.maxY();
    // The same flip turns bottom-left into the window server's top-left.
    const Rect display = screenRectFromGlobal(resolution.frame, firstScreenMaxY);
    for (const DebugWindowSnapshot& window : context.windows) {
        if (!coverWindowFillsDisplay(window, display, context)) continue;
        // A filling window of another kind of application does not end the search, so a regular
        // one behind it still counts. Without the callback nothing does.
        if (context.isRegularApplication && context.isRegularApplication(window.ownerPID)) return true;
    }
    return false;
}

}  // namespace corvane
