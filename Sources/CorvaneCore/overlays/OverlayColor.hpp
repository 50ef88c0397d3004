#pragma once

// A colour as the overlay models hand it to the views: sRGB components and
// alpha in 0...1. The system's accent colour is read by the view and handed
// in; the models never guess it.

#include "CorvaneCore/layout/AppearanceSettings.hpp"

namespace corvane {

struct OverlayColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    OverlayColor withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }
    static OverlayColor white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static OverlayColor black(double alpha = 1) { return {0, 0, 0, alpha}; }
    // The system's accent where the platform reports none: its default blue.
    static OverlayColor defaultAccent() { return {0.0, 0.48, 1.0, 1.0}; }
    friend bool operator==(const OverlayColor&, const OverlayColor&) = default;
};

// The colour of the light bar and of other outlines: the custom border
// colour, opaque, or the accent.
inline OverlayColor borderColor(const AppearanceSettings& appearance, const OverlayColor& accent) {
    if (appearance.borderColorMode != WorkAreaBorderColorMode::custom) return accent;
    const WorkAreaBorderColor& custom = appearance.customBorderColor;
    return {custom.red, custom.green, custom.blue, 1.0};
}

}  // namespace corvane
