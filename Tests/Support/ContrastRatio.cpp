/*
 * Undoes the sRGB curve of each channel, weights the results into a luminance and compares two of
 * those.
 */
#include "Support/ContrastRatio.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::testing {

double relativeLuminance(const X11Pixel& color) {
    const auto linear = [](std::uint8_t channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const X11Pixel& first, const X11Pixel& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The larger luminance goes on top, so white with black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace corvane::testing
