#pragma once

// The Layers pane's value model: the Desktops with their layers, the
// Desktop and layer selected in the pane, and the rules the pane asks
// before it offers an action (what is enabled, where a layer moves, the
// default name of a new layer, what a removal says, why a Desktop cannot be
// edited). A plain value without side effects.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layers/LayerSettingsRows.hpp"

namespace corvane {

struct LayerSettingsModel {
    std::vector<LayerSettingsDesktop> desktops;
    std::optional<std::string> selectedDesktopID;
    std::optional<Uuid> selectedLayerID;

    LayerSettingsModel() = default;
    // The requested Desktop, else the current one, else the first; within
    // it the requested layer, else its first active layer, else none.
    LayerSettingsModel(std::vector<LayerSettingsDesktop> desktops, const std::optional<std::string>& requestedDesktopID,
                       const std::optional<Uuid>& requestedLayerID);

    friend bool operator==(const LayerSettingsModel&, const LayerSettingsModel&) = default;

    const LayerSettingsDesktop* desktop() const;
    const LayerSettingsLayer* selectedLayer() const;
    // None unless the layer is on the selected Desktop.
    void selectLayer(const std::optional<Uuid>& layerID);

    bool canRename() const;
    bool canRemove() const;
    bool canActivate() const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    // The Desktop's layer ids with the selected layer swapped with its
    // neighbour `step` away; none when either would be the main layer's place.
    std::optional<std::vector<Uuid>> order(int step) const;
    std::string newLayerDefaultName() const;
    std::string removalExplanation(const LayerSettingsLayer& layer) const;
    std::optional<std::string> note() const;

private:
    std::optional<std::size_t> selectedIndex() const;
    bool isEditable() const;
};

}  // namespace corvane
