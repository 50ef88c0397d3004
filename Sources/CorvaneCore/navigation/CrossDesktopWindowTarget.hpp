#pragma once

// A window-search result on another Desktop, resolved against the live
// model: which Desktop (its key and the number the user knows it by), which
// window, layer and WorkArea, and how the Desktop stands right now.

#include <cstdint>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct CrossDesktopWindowTarget {
    std::string nativeSpaceID;
    std::int64_t desktopNumber = 0;
    Uuid trackingID{};
    std::int32_t pid = 0;
    Uuid layerID{};
    std::int64_t workAreaID = 0;
    bool isInActiveLayer = false;
    // Not the active Space, but shown on some display.
    bool isVisibleOnAnotherDisplay = false;

    friend bool operator==(const CrossDesktopWindowTarget&, const CrossDesktopWindowTarget&) = default;
};

}  // namespace corvane
