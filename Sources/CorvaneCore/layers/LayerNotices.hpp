#pragma once

// The short notices shown over the active layer: its name after a layer
// switch ("Layer · Work"), or an error's description. Both cover the union
// of the active layer's WorkAreas and carry the active Desktop's
// presentation authorization.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/presentation/LayerFlash.hpp"

namespace corvane {

// What the notices read of the active Desktop.
struct LayerNoticeContext {
    DesktopPresentationAuthorization authorization;
    std::size_t layerCount = 1;
    std::string activeLayerName;
    // The active layer's WorkArea frames, in screen coordinates (origin bottom-left).
    std::vector<Rect> workAreaFrames;
};

// The layer's name as a notice: only with two layers or more and a name
// (the active layer's when none is given) that is not blank.
std::optional<LayerFlash> layerFlash(const std::optional<std::string>& name, const LayerNoticeContext& context);
// The error's description over the active layer; none without WorkAreas.
std::optional<LayerFlash> layerErrorNotice(const std::string& description, const LayerNoticeContext& context);

}  // namespace corvane
