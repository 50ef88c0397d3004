#pragma once

// The layers of every Desktop as the Layers settings pane lists them and
// the diagnostics document records them: one row per Desktop the system
// lists, with its layers in stored order. A Desktop whose model is loaded
// counts the windows in its layers' stacks; any other shows its saved set
// (or one "Main" layer), uncounted and read-only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopProfileStore;
struct NativeSpaceSnapshot;

struct LayerSettingsLayer {
    Uuid id{};
    std::string name;
    bool isMain = false;
    bool isActive = false;
    // Known only for a Desktop whose model is loaded.
    std::optional<std::int64_t> windowCount;

    friend bool operator==(const LayerSettingsLayer&, const LayerSettingsLayer&) = default;
};

struct LayerSettingsDesktop {
    std::string nativeSpaceID;
    std::string name;
    bool isCurrent = false;
    // Loaded, initialised and on screen: the pane may rename, remove and
    // activate its layers.
    bool isEditable = false;
    std::vector<LayerSettingsLayer> layers;

    friend bool operator==(const LayerSettingsDesktop&, const LayerSettingsDesktop&) = default;
};

// On the model queue. Full-screen Spaces and Spaces without a display or a
// UUID give no row.
std::vector<LayerSettingsDesktop> layerSettingsDesktops(const NativeSpaceSnapshot& snapshot, const DesktopProfileStore& profiles);
// Each row's key to its layers: "id", "name", "isMain", "isActive" and,
// when known, "windowCount".
nlohmann::json layerDiagnostics(const std::vector<LayerSettingsDesktop>& rows);

}  // namespace corvane
