#pragma once

// A picture of an X screen as a PNG file, for test artefacts and the demo.

#include <xcb/xcb.h>

#include "CorvanePlatform/Geometry.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

struct X11Pixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const X11Pixel&, const X11Pixel&) = default;
};

// "rgb(r,g,b)", for failure messages.
std::string describe(const X11Pixel& pixel);

// What the root window shows, as a person would see it.
class X11ScreenImage {
public:
    X11ScreenImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // Outside the screen: black.
    X11Pixel pixel(int x, int y) const;
    // Rows of 32-bit pixels, blue first, as the server hands a 24-bit screen.
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

// Throws std::runtime_error when the server gives no picture.
X11ScreenImage readX11Screen(xcb_connection_t* connection, xcb_window_t root);

// Writes what the root window shows; throws std::runtime_error when the
// server gives no picture or the file cannot be written.
void writeX11Screenshot(xcb_connection_t* connection, xcb_window_t root, const std::filesystem::path& file);
void writeX11Screenshot(const X11ScreenImage& image, const std::filesystem::path& file);

// "test-artefacts" beside the running test program, made if missing.
std::filesystem::path testArtefactsFolder();

// The pixel at a point of the screen, in whole pixels.
inline X11Pixel pixelAt(const X11ScreenImage& image, Point point) { return image.pixel(static_cast<int>(point.x), static_cast<int>(point.y)); }

// The first of the points that does not show the colour; none when all do.
std::optional<Point> firstPointNotShowing(const X11ScreenImage& image, const std::vector<Point>& points, const X11Pixel& colour);

}  // namespace corvane::testing
