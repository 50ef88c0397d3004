/*
 * Turns a Desktop's layers into the value the status menu draws. The active layer supplies the
 * WorkAreas and the selection, the definitions supply the title, and every layer goes into the
 * layer list in the order given.
 */
#include "CorvaneCore/menubar/MenuDesktopLayoutSnapshot.hpp"

#include <algorithm>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"

namespace corvane {

std::optional<MenuDesktopLayoutSnapshot> makeMenuDesktopLayoutSnapshot(const std::vector<MenuDesktopLayerState>& layers, const Uuid& activeLayerID,
                                                                       const std::optional<std::string>& presetID,
                                                                       const std::vector<LayoutDefinition>& definitions) {
    const auto active = std::find_if(layers.begin(), layers.end(), [&](const MenuDesktopLayerState& layer) { return layer.id == activeLayerID; });
    if (active == layers.end()) return std::nullopt;
    MenuDesktopLayoutSnapshot snapshot;
    snapshot.presetID = presetID;
    snapshot.title = "Custom Layout";
    // An id without a matching definition leaves the title at "Custom Layout", yet presetID still
    // carries that id to the caller.
    if (presetID) {
        const auto definition =
            std::find_if(definitions.begin(), definitions.end(), [&](const LayoutDefinition& candidate) { return candidate.id == *presetID; });
        if (definition != definitions.end()) snapshot.title = definition->title;
    }
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(active->workAreas);
    for (const WorkAreaDefinition& area : active->workAreas) {
        const auto number = numbers.find(area.id);
        // An area the numbering leaves out goes by its own id, and the sort below places it among
        // the others by that number.
        snapshot.workAreas.push_back({number == numbers.end() ? area.id : number->second, area.id == active->selectedWorkAreaID, area.xRatio, area.yRatio,
                                      area.widthRatio, area.heightRatio});
    }
    // Stable, so areas that end up with equal numbers keep the order the layer holds them in.
    std::stable_sort(snapshot.workAreas.begin(), snapshot.workAreas.end(),
                     [](const DesktopMenuSummaryArea& a, const DesktopMenuSummaryArea& b) { return a.number < b.number; });
    if (layers.size() >= 2) snapshot.layerName = active->name;
    for (const MenuDesktopLayerState& layer : layers) snapshot.layers.push_back({layer.id, layer.name, layer.id == activeLayerID});
    return snapshot;
}

}  // namespace corvane
