#pragma once

// The screens as the application framework reports them: frames in its own
// coordinates (origin at the bottom-left of the first screen, y upwards),
// visible frames without the menu bar and the Dock, and the display number.
// The first screen is the one with the menu bar; the window server's
// top-left rectangle (x, y, w, h) is (x, H - y - h, w, h) here, H being the
// first screen's frame maxY.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <optional>
#include <vector>

namespace corvane {

struct ScreenDescription {
    Rect frame;
    Rect visibleFrame;
    // The device description's display number; absent for a screen that has none.
    std::optional<DisplayID> displayNumber;
    // Device pixels per point; an X11 screen has one.
    double backingScaleFactor = 1.0;
    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

// A global top-left rectangle in the framework's bottom-left coordinates,
// flipped at the first screen's bottom edge (its frame's maxY).
inline Rect screenRectFromGlobal(const Rect& rect, double firstScreenMaxY) {
    return Rect(rect.minX(), firstScreenMaxY - rect.minY() - rect.height(), rect.width(), rect.height());
}

class Screens {
public:
    virtual ~Screens() = default;
    // The current screens, menu-bar screen first; read anew on every call.
    virtual std::vector<ScreenDescription> screens() = 0;
    // The screen with the keyboard focus; absent when there are no screens.
    virtual std::optional<ScreenDescription> mainScreen() = 0;
};

}  // namespace corvane
