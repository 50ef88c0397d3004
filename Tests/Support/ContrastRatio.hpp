#pragma once

// How readable one colour is over another, as the WCAG measure it.

#include "Support/X11Screenshot.hpp"

namespace corvane::testing {

// The relative luminance of an sRGB colour (0 to 1).
double relativeLuminance(const X11Pixel& color);
// The contrast ratio of two colours (1 to 21), in either order.
double contrastRatio(const X11Pixel& first, const X11Pixel& second);

}  // namespace corvane::testing
