#pragma once

// What the rule editor and the command palette start a rule from: one open
// window's application, title, Desktop and place in the Desktop model.

#include "CorvaneCore/shell/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct WindowRuleSeed {
    std::string applicationName{};
    // Never empty: windows without one get no seed.
    std::string bundleIdentifier{};
    // As tracked; no fresh Accessibility read.
    std::string title{};
    // "display:any|space-uuid:" + UUID; absent when the Space is unknown or
    // not a Desktop.
    std::optional<std::string> desktopID{};
    // "Desktop " + the Desktop's number; absent when the Space is unknown.
    std::optional<std::string> desktopName{};
    // Present together: where the Desktop model holds the window.
    std::optional<std::int64_t> workAreaID{};
    std::optional<int> workAreaNumber{};
    std::optional<Uuid> layerID{};

    friend bool operator==(const WindowRuleSeed&, const WindowRuleSeed&) = default;
};

}  // namespace corvane
