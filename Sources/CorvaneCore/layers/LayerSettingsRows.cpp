/*
 * Lists each manageable Desktop with its layers as settings rows, and turns such rows into JSON
 * for diagnostics. A Desktop whose profile is loaded is described from the live profile, any other
 * from its saved layer set. Both helpers fill the same row type, so later steps tell them apart
 * only by the window count and the editable flag.
 */
#include "CorvaneCore/layers/LayerSettingsRows.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

namespace {

std::vector<LayerSettingsLayer> loadedLayerRows(const DesktopProfile& profile) {
    std::vector<LayerSettingsLayer> rows;
    for (const auto& layer : profile.layers()) {
        std::int64_t windows = 0;
        // Windows are summed over all WorkAreas of the layer: areas holding 2 and 3 windows give
        // 5.
        for (const auto& [id, workArea] : layer->workAreas()) windows += static_cast<std::int64_t>(workArea->windows().size());
        rows.push_back({.id = layer->id(),
                        .name = layer->name(),
                        .isMain = layer->isMain(),
                        .isActive = layer->id() == profile.activeLayerID(),
                        .windowCount = windows});
    }
    return rows;
}

std::vector<LayerSettingsLayer> savedLayerRows(const DesktopLayerSet& set) {
    std::vector<LayerSettingsLayer> rows;
    for (const auto& layer : set.layers) {
        // A saved set is listed without a window count, which is left absent because 0 would claim
        // an empty layer.
        rows.push_back({.id = layer.id, .name = layer.name, .isMain = layer.isMain, .isActive = layer.id == set.activeLayerID, .windowCount = std::nullopt});
    }
    return rows;
}

}  // namespace

std::vector<LayerSettingsDesktop> layerSettingsDesktops(const NativeSpaceSnapshot& snapshot, const DesktopProfileStore& profiles) {
    // Without a selected Space this stays empty, and since every row below has a key, no row is
    // then marked as current.
    const auto currentKey = snapshot.selectedSpace ? std::optional(snapshot.selectedSpace->key()) : std::nullopt;
    std::vector<LayerSettingsDesktop> rows;
    for (const auto& space : snapshot.allSpaces) {
        // Only a Desktop with a display and a UUID has a key of this form.
        const auto key = space.desktopManagementKey();
        if (!key) continue;
        LayerSettingsDesktop row{.nativeSpaceID = *key, .name = "Desktop " + std::to_string(space.desktopIndex), .isCurrent = key == currentKey, .isEditable = false, .layers = {}};
        const auto& loaded = profiles.profilesBySpaceID();
        if (const auto found = loaded.find(*key); found != loaded.end()) {
            const DesktopProfile& profile = *found->second;
            row.layers = loadedLayerRows(profile);
            // A profile can be loaded while its Space is not among the current ones; its layers
            // are then listed but cannot be edited. The profile must also be initialized.
            const bool onScreen = std::ranges::any_of(snapshot.currentSpaces, [&](const NativeSpaceInfo& shown) { return shown.key() == *key; });
            row.isEditable = profile.isInitialized() && onScreen;
        } else {
            // isEditable keeps its initial false on this path.
            row.layers = savedLayerRows(profiles.layerSet(*key));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

nlohmann::json layerDiagnostics(const std::vector<LayerSettingsDesktop>& rows) {
    // Created as an object explicitly, so that no rows give {} and not null; the array below does
    // the same for a Desktop without layers.
    nlohmann::json desktops = nlohmann::json::object();
    for (const auto& row : rows) {
        nlohmann::json layers = nlohmann::json::array();
        for (const auto& layer : row.layers) {
            nlohmann::json entry{{"id", layer.id.uuidString()}, {"name", layer.name}, {"isMain", layer.isMain}, {"isActive", layer.isActive}};
            // The key is left out when the count is unknown, which keeps that case apart from a
            // count of 0.
            if (layer.windowCount) entry["windowCount"] = *layer.windowCount;
            layers.push_back(std::move(entry));
        }
        // Desktops are keyed by their Space id, so the order of the rows is not kept, while the
        // layers stay in order in their array.
        desktops[row.nativeSpaceID] = std::move(layers);
    }
    return desktops;
}

}  // namespace corvane
