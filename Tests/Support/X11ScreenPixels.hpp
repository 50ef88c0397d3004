#pragma once

// What an X screen shows, pixel by pixel: the root window's picture, read
// once, for tests that check what the user sees where they look.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace corvane::testing {

struct X11ScreenColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const X11ScreenColor&, const X11ScreenColor&) = default;
};

class X11ScreenPixels {
public:
    // Reads the whole screen; throws std::runtime_error when the server
    // gives no 24-bit picture.
    X11ScreenPixels(xcb_connection_t* connection, xcb_window_t root);

    int width() const { return width_; }
    int height() const { return height_; }
    // (x, y) from the screen's top left; must lie on the screen.
    X11ScreenColor at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    // Four bytes a pixel, blue first, as the server hands 24-bit depth.
    std::vector<std::uint8_t> bytes_;
};

// The WCAG relative luminance of an sRGB colour, and the contrast ratio of
// two colours (1 to 21).
double relativeLuminance(const X11ScreenColor& color);
double contrastRatio(const X11ScreenColor& first, const X11ScreenColor& second);

}  // namespace corvane::testing
