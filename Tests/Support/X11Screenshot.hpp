#pragma once

// A picture of an X screen as a PNG file, for test artefacts and the demo.

#include <xcb/xcb.h>

#include <filesystem>

namespace corvane::testing {

// Writes what the root window shows; throws std::runtime_error when the
// server gives no picture or the file cannot be written.
void writeX11Screenshot(xcb_connection_t* connection, xcb_window_t root, const std::filesystem::path& file);

}  // namespace corvane::testing
