#pragma once

// Reads a test window's frame through the live backend the program itself
// uses, with a platform of its own on the test display: the frame as the
// program reads and writes it, decoration included.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/X11TestDisplay.hpp"

#include <optional>
#include <string>

namespace corvane::testing {

class X11FrameReader {
public:
    // Throws when no X server answers on the display.
    explicit X11FrameReader(const std::string& displayName);

    std::optional<Rect> frame(const X11TestWindow& window);

protected:
    PlatformServices& services() { return services_; }

private:
    ProductionRuntime runtime_;
    PlatformServices services_;
};

}  // namespace corvane::testing
