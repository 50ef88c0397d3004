#pragma once

// One display in both coordinate systems the system works in: the
// application framework's (origin at the bottom-left of the menu-bar screen,
// y upwards), in which overlays are drawn, and the Accessibility one (origin
// at the top-left of that screen, y downwards), in which window frames are
// read and written. WorkArea ratios are fractions of the visible frame.

#include <optional>
#include <string>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct DisplayGeometry {
    // The display's UUID as upper-case text, or its display number in
    // decimal when the window server gives no UUID; the same identifier the
    // native Space records carry.
    std::string identifier;
    Rect appKitFrame;
    Rect appKitVisibleFrame;
    Rect accessibilityFrame;
    Rect accessibilityVisibleFrame;

    // Identifiers compare exactly here; lookups ignore case.
    friend bool operator==(const DisplayGeometry&, const DisplayGeometry&) = default;
};

class DisplayGeometryProviding {
public:
    virtual ~DisplayGeometryProviding() = default;

    // The display with that identifier (ignoring case); when the identifier
    // is absent, empty or matches no display, the main screen's, else the
    // first screen's. None only when there is no screen.
    virtual std::optional<DisplayGeometry> geometry(const std::optional<std::string>& displayIdentifier) const = 0;
    // The display with that identifier (ignoring case), or none. For callers
    // that must not act on another display than the one they named.
    virtual std::optional<DisplayGeometry> exactGeometry(const std::optional<std::string>& displayIdentifier) const = 0;
};

}  // namespace corvane
