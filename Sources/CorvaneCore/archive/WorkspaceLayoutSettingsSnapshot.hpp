#pragma once

// The workspace's layout settings as one unit: the custom layouts, each
// Desktop's layer set with the configuration of its Main layer, and the
// default layout.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"

namespace corvane {

struct WorkspaceLayoutSettingsSnapshot {
    // Ordered by id.
    std::vector<LayoutDefinition> customLayouts;
    // Each Desktop's Main layer configuration when derived from layer sets.
    std::map<std::string, DesktopWorkAreaConfiguration> desktopConfigurations;
    // Absent only for settings from an archive that carries one
    // configuration per Desktop and no layer sets.
    std::optional<std::map<std::string, DesktopLayerSet>> desktopLayers;
    std::string defaultLayoutID;

    friend bool operator==(const WorkspaceLayoutSettingsSnapshot&, const WorkspaceLayoutSettingsSnapshot&) = default;

    // Derives the configurations from the layer sets, each of which holds at
    // least its Main layer.
    static WorkspaceLayoutSettingsSnapshot fromLayers(std::vector<LayoutDefinition> customLayouts,
                                                      std::map<std::string, DesktopLayerSet> desktopLayers, std::string defaultLayoutID) {
        WorkspaceLayoutSettingsSnapshot snapshot{std::move(customLayouts), {}, std::move(desktopLayers), std::move(defaultLayoutID)};
        for (const auto& [key, set] : *snapshot.desktopLayers) snapshot.desktopConfigurations[key] = set.layers.front().configuration;
        return snapshot;
    }
};

}  // namespace corvane
