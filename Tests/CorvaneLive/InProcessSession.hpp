#pragma once

// What the live tests that run a whole Corvane inside the test program share:
// the environment its session starts in, and a window's frame as Corvane's
// own platform layer reads it.

#include <filesystem>
#include <map>
#include <string>

#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "Support/X11TestDisplay.hpp"

namespace corvane::testing {

// The display under test and a home of its own, with the settings folders
// inside it.
inline std::map<std::string, std::string> inProcessSessionEnvironment(const std::string& displayName, const std::filesystem::path& home) {
    return {{"DISPLAY", displayName},
            {"HOME", home.string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()}};
}

// An empty rectangle when the window cannot be read.
inline Rect accessibleFrameOf(const CorvaneAppServices& services, const X11TestWindow& window) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto position = services.platform.accessibility->copyAttributeValue(element, ax_attribute::kPosition);
    const auto size = services.platform.accessibility->copyAttributeValue(element, ax_attribute::kSize);
    if (!position || !size || !position->pointValue() || !size->sizeValue()) return Rect{};
    return Rect(*position->pointValue(), *size->sizeValue());
}

}  // namespace corvane::testing
