#pragma once

// What the live tests that run a whole Corvane inside the test program share:
// the environment its session starts in, the Settings window it opens, and a
// window's frame as Corvane's own platform layer reads it.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindowFactory.hpp"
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

// The session's Settings window is the Qt one, and `window` points at it
// once it is made.
inline void keepSettingsWindow(CorvaneAppServices& services, QtSettingsWindow*& window) {
    services.makeSettingsWindow = [&window](std::weak_ptr<SettingsWindowDelegate> delegate) {
        auto made = makeQtSettingsWindowFactory()(std::move(delegate));
        window = std::dynamic_pointer_cast<QtSettingsWindow>(made).get();
        return made;
    };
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
