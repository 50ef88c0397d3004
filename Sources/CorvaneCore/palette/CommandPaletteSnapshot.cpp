#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"

#include <algorithm>

namespace corvane {

std::optional<CommandPaletteLayer> CommandPaletteSnapshot::activeLayer() const {
    const auto found = std::find_if(layers.begin(), layers.end(), [](const CommandPaletteLayer& layer) { return layer.isActive; });
    if (found == layers.end()) return std::nullopt;
    return *found;
}

std::optional<CommandPaletteSnapshot> CommandPaletteSnapshot::refreshing(const CommandPaletteSnapshot& newer) const {
    if (desktop.nativeSpaceID != newer.desktop.nativeSpaceID) return std::nullopt;
    if (session.has_value() != newer.session.has_value()) return std::nullopt;
    // The focused window is not compared: the merge keeps the older
    // snapshot's window, so a command still acts on what was captured.
    if (session && (session->nativeSpaceID != newer.session->nativeSpaceID || session->activeWorkAreaID != newer.session->activeWorkAreaID ||
                    session->activeLayerID != newer.session->activeLayerID)) {
        return std::nullopt;
    }
    CommandPaletteSnapshot merged = newer;
    merged.session = session;
    merged.ruleWindow = ruleWindow;
    merged.excludableApplication = excludableApplication;
    merged.movableWindow = movableWindow;
    // The same window under its new title.
    if (movableWindow && newer.movableWindow && newer.movableWindow->trackingID == movableWindow->trackingID) merged.movableWindow = newer.movableWindow;
    merged.isLoading = false;
    return merged;
}

}  // namespace corvane
