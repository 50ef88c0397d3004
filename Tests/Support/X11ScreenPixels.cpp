/*
 * Copies the root window's picture into memory once, so that later lookups need no server and all
 * see the same moment, and works out WCAG luminance and contrast from the colours found.
 */
#include "Support/X11ScreenPixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace corvane::testing {

X11ScreenPixels::X11ScreenPixels(xcb_connection_t* connection, xcb_window_t root) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr), &std::free);
    if (!geometry) throw std::runtime_error("the screen has no geometry");
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, geometry->width, geometry->height, ~0u), nullptr),
        &std::free);
    width_ = geometry->width;
    height_ = geometry->height;
    // Four bytes a pixel: 1280 by 800 needs 4,096,000 bytes. A shorter reply is refused below, so
    // at() has only the coordinates to check.
    const auto size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    if (!image || image->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < size) {
        throw std::runtime_error("the screen gave no 24-bit picture");
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    bytes_.assign(data, data + size);
}

X11ScreenColor X11ScreenPixels::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("no such pixel on the screen");
    // Rows follow each other without padding: on a screen 100 pixels wide, (3, 2) starts at byte
    // (2 * 100 + 3) * 4 = 812.
    const std::uint8_t* pixel = bytes_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return {pixel[2], pixel[1], pixel[0]};
}

double relativeLuminance(const X11ScreenColor& color) {
    const auto linear = [](std::uint8_t channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const X11ScreenColor& first, const X11ScreenColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter colour is the dividend whichever argument it came in. Black and white give 1.05
    // / 0.05 = 21, two equal colours 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace corvane::testing
