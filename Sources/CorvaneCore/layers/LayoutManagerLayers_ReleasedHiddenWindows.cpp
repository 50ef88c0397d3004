// Windows that leave management while a layer or a parked stack keeps them
// minimised. Once Corvane no longer manages a window nothing would ever show
// it again (no layer switch, no stack cycle, not the quit, which shows only
// the windows it still manages), so it is shown as it leaves and the hidden
// set forgets it.

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

LayoutManagerLayers::Windows LayoutManagerLayers::layerHiddenAmong(const Windows& windows) const {
    Windows hidden;
    for (const auto& window : windows) {
        if (collaborators_.runtime->isLayerHidden(window->trackingID())) hidden.push_back(window);
    }
    return hidden;
}

void LayoutManagerLayers::showReleasedLayerHiddenWindows(const Windows& released, const std::string& cause) {
    if (released.empty()) return;
    static_cast<void>(setLayerHidden(false, released, cause));
    // One that would not come back (closed meanwhile, or its application
    // refused) is no longer Corvane's to show either.
    collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
        for (const auto& window : released) state.layerHiddenTrackingIDs.erase(window->trackingID());
    });
    persistLayerHiddenWindows();
}

}  // namespace corvane
