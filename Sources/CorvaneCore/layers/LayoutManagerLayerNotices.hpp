#pragma once

// The read-only views of the layers that other parts of the system ask
// for: the Layers pane's rows, the diagnostics entry, and the short notices
// over the active Desktop's active layer (its name after a switch, or a
// failed layer command's error). Every call enters the model queue
// synchronously, so none may be made on it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/layers/LayerNotices.hpp"
#include "CorvaneCore/layers/LayerSettingsRows.hpp"

namespace corvane {

class LayoutModelAccess;
class WorkspaceModelRuntime;

class LayoutManagerLayerNotices {
public:
    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::weak_ptr<WorkspaceModelRuntime> runtime;
    };

    explicit LayoutManagerLayerNotices(Services services) : services_(std::move(services)) {}

    std::vector<LayerSettingsDesktop> layerSettingsDesktops() const;
    nlohmann::json layerDiagnostics() const;

    // The layer's name (the active layer's when none is given) over the
    // active Desktop; none when a Desktop key is given that is not the
    // active Desktop's.
    std::optional<LayerFlash> layerFlash(const std::optional<std::string>& name, const std::optional<std::string>& nativeSpaceID) const;
    // The error's description over the active Desktop, whatever its number of layers.
    std::optional<LayerFlash> layerErrorNotice(const std::string& description) const;
    // The active layer's name flashed on that Desktop when it is the active one.
    void publishLayerFlash(const std::optional<std::string>& nativeSpaceID) const;

private:
    using NoticeBuilder = std::function<std::optional<LayerFlash>(const LayerNoticeContext&)>;
    std::optional<LayerFlash> layerNotice(const std::optional<std::string>& nativeSpaceID, const NoticeBuilder& build) const;

    Services services_;
};

}  // namespace corvane
