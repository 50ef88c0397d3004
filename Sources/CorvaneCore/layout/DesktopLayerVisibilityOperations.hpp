#pragma once

// The Desktop layers' operation the layout engine calls when a Desktop
// stops being managed: the windows its layers hid come back.

#include <optional>
#include <set>
#include <string>

namespace corvane {

class DesktopLayerVisibilityOperations {
public:
    virtual ~DesktopLayerVisibilityOperations() = default;

    // Un-minimises the layer-hidden windows of those Desktops (native Space
    // ids) asynchronously on the model queue; with a wait, the caller waits
    // up to that many seconds for it.
    virtual void restoreHiddenLayerWindows(const std::set<std::string>& nativeSpaceIDs, const std::optional<double>& waitingUpTo,
                                           const std::string& cause) = 0;
};

}  // namespace corvane
