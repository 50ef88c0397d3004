/*
 * Reads the root window's picture from an X server and writes it as a PNG file with no library but
 * zlib. A picture passes through readX11Screen, is turned into scanlines, compressed as one block
 * and wrapped in chunks in memory, and reaches the file in a single write. Once read, an image can
 * be probed point by point without the server.
 */
#include "Support/X11Screenshot.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

std::string describe(const X11Pixel& pixel) {
    return "rgb(" + std::to_string(pixel.red) + "," + std::to_string(pixel.green) + "," + std::to_string(pixel.blue) + ")";
}

namespace {

using ScreenshotBytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG stores its numbers: 640 is 0x00000280 and goes out as 00 00
// 02 80.
void screenshotAppendBigEndian(ScreenshotBytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One PNG chunk: length, type, data and the CRC of type and data.
void screenshotAppendChunk(ScreenshotBytes& file, const char (&type)[5], const ScreenshotBytes& data) {
    screenshotAppendBigEndian(file, static_cast<std::uint32_t>(data.size()));
    // Taken after the length went in, because the CRC leaves the length out. It is an offset and
    // not a pointer, since the inserts below may move the buffer.
    const std::size_t typeStart = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const auto crc = crc32(0, file.data() + typeStart, static_cast<uInt>(file.size() - typeStart));
    screenshotAppendBigEndian(file, static_cast<std::uint32_t>(crc));
}

// The image's rows as PNG scanlines of 8-bit RGB, each led by filter 0.
// The server hands 24-bit depth as 32 bits per pixel, blue first. Written
// byte by byte into a buffer of the final size: a call per pixel costs
// minutes for one large screen in the thread sanitizer's build.
ScreenshotBytes screenshotScanlines(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
    // One filter byte a row and three colour bytes a pixel: 2 by 2 pixels take 2 * (1 + 6) = 14
    // bytes. The loop writes through a bare pointer, so this size and the bytes it writes must
    // stay equal.
    ScreenshotBytes lines(static_cast<std::size_t>(height) * (1 + std::size_t{width} * 3));
    std::uint8_t* out = lines.data();
    const std::uint8_t* pixel = pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        *out++ = 0;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            *out++ = pixel[2];
            *out++ = pixel[1];
            *out++ = pixel[0];
        }
    }
    return lines;
}

}  // namespace

X11Pixel X11ScreenImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= width_ || static_cast<std::uint32_t>(y) >= height_) return {};
    const std::uint8_t* bytes = pixels_.data() + (static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)) * 4;
    return {bytes[2], bytes[1], bytes[0]};
}

std::optional<Point> firstPointNotShowing(const X11ScreenImage& image, const std::vector<Point>& points, const X11Pixel& colour) {
    for (const Point point : points) {
        // A point off the screen reads as black, so it counts as showing the colour when that
        // colour is black.
        if (pixelAt(image, point) != colour) return point;
    }
    return std::nullopt;
}

X11ScreenImage readX11Screen(xcb_connection_t* connection, xcb_window_t root) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr), &std::free);
    if (!geometry) throw std::runtime_error("the screen has no geometry");
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, geometry->width, geometry->height, ~0u), nullptr),
        &std::free);
    const std::uint32_t width = geometry->width;
    const std::uint32_t height = geometry->height;
    // Widened from the first factor on, so the product is not worked out in 32 bits.
    const std::size_t size = std::size_t{width} * height * 4;
    if (!image || image->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < size) {
        throw std::runtime_error("the screen gave no 24-bit picture");
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    // The data lies inside the reply, which is freed on return, so the image gets a copy.
    return X11ScreenImage(width, height, std::vector<std::uint8_t>(data, data + size));
}

void writeX11Screenshot(xcb_connection_t* connection, xcb_window_t root, const std::filesystem::path& file) {
    writeX11Screenshot(readX11Screen(connection, root), file);
}

void writeX11Screenshot(const X11ScreenImage& image, const std::filesystem::path& file) {
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    const ScreenshotBytes lines = screenshotScanlines(image.bytes().data(), width, height);
    // The worst case for this input, so the buffer cannot prove too small. The variable goes into
    // compress as the room available and comes out as the bytes used; the resize then drops the
    // rest.
    uLongf compressedSize = compressBound(static_cast<uLong>(lines.size()));
    ScreenshotBytes compressed(compressedSize);
    if (compress(compressed.data(), &compressedSize, lines.data(), static_cast<uLong>(lines.size())) != Z_OK) {
        throw std::runtime_error("the picture could not be compressed");
    }
    compressed.resize(compressedSize);

    ScreenshotBytes header;
    screenshotAppendBigEndian(header, width);
    screenshotAppendBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per channel, RGB, deflate, no filter choice, no interlace
    ScreenshotBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    screenshotAppendChunk(png, "IHDR", header);
    screenshotAppendChunk(png, "IDAT", compressed);
    screenshotAppendChunk(png, "IEND", {});

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A file that did not open is caught here too, since writing to an unopened stream fails as
    // well.
    if (!out) throw std::runtime_error("could not write " + file.string());
}

std::filesystem::path testArtefactsFolder() {
    // Found through the running program's own path, so the working directory makes no difference.
    const auto folder = std::filesystem::canonical("/proc/self/exe").parent_path() / "test-artefacts";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace corvane::testing
