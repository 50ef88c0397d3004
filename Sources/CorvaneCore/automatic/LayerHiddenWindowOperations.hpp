#pragma once

// What the subsystems below the layers ask of a Desktop's layer-hidden
// windows: the parked windows of a stack that a stack cycle brings back, the
// layer-hiding pass that follows a focus change, and the hidden windows a
// change of the model lets go of. The Desktop layers facet answers it; on
// the model queue unless noted.

#include <memory>
#include <string>
#include <vector>

namespace corvane {

class DesktopProfile;
class ManagedWindow;
class WorkArea;

class LayerHiddenWindowOperations {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    virtual ~LayerHiddenWindowOperations() = default;

    // The stack positions (from 0) of the windows a layer hid inside a
    // stack of the shown layer.
    virtual std::vector<int> parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) const = 0;
    // Brings a parked window back before a stack cycle focuses it; true when
    // it came back. Its cover lifts at `finishParkedStackWindowRestore()`.
    virtual bool restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                          const DesktopProfile& profile) = 0;
    virtual void finishParkedStackWindowRestore() = 0;
    // Any thread: arms one layer-hiding pass after the delay.
    virtual void scheduleLayerHidingReconciliation(double afterSeconds) = 0;
    // Whether a pass left a focused back-layer window shown since the last
    // call; clears it.
    virtual bool takeLayerHidingKeptFocusedWindow() = 0;
    // The windows of the list that a layer or a parked stack hid.
    virtual Windows layerHiddenAmong(const Windows& windows) const = 0;
    // Shows hidden windows that no longer belong to the model and forgets them.
    virtual void showReleasedLayerHiddenWindows(const Windows& released, const std::string& cause) = 0;
};

}  // namespace corvane
