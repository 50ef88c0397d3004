#pragma once

// What the user-interface side draws while the layers of a Desktop switch:
// an opaque curtain over the display with one card per WorkArea, or a small
// cover over the WorkArea of a single window brought back from the
// minimised state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// One card for one WorkArea, with the window it shows when there is one.
struct LayerCurtainCard {
    // AppKit screen coordinates (origin bottom-left).
    Rect frame{};
    std::optional<std::int32_t> pid{};
    std::optional<std::string> appName{};
    std::optional<std::string> title{};

    friend bool operator==(const LayerCurtainCard&, const LayerCurtainCard&) = default;
};

struct LayerCurtain {
    // The display's full frame up to the top of its visible frame: the menu
    // bar strip stays uncovered. AppKit screen coordinates.
    Rect frame{};
    OverlayRenderSnapshot render{};
    AppearanceSettings appearance{};
    // One per WorkArea of the layer shown, ascending ids.
    std::vector<LayerCurtainCard> cards{};

    std::vector<Rect> workAreaFrames() const {
        std::vector<Rect> frames;
        for (const auto& workArea : render.workAreas) frames.push_back(workArea.frame);
        return frames;
    }
    friend bool operator==(const LayerCurtain&, const LayerCurtain&) = default;
};

struct LayerWindowCover {
    // Its frame is the cover's.
    LayerCurtainCard card{};
    AppearanceSettings appearance{};

    friend bool operator==(const LayerWindowCover&, const LayerWindowCover&) = default;
};

}  // namespace corvane
