#pragma once

// What the edit mode shows after an edit: the configuration it would
// commit, the layout the Desktop would get, the selected WorkArea's frame
// within the display's visible frame (AppKit coordinates) and the moves
// left to it.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WorkAreaResizePreview {
    std::optional<std::int64_t> selectedWorkAreaID{};
    std::optional<DesktopProfileLayoutState> layoutState{};
    DesktopWorkAreaConfiguration configuration{};
    Rect activeWorkAreaFrame{};
    Rect referenceFrame{};
    WorkAreaAdjustmentMap availableAdjustments{};
    std::string message;
};

}  // namespace corvane
