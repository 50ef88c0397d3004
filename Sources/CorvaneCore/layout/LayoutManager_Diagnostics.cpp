/*
 * Writes the tracked windows of all loaded profiles as indented JSON. The model is read in one
 * pass on the model queue into plain value structs, so that the document shows a single moment and
 * the encoding needs no model object. Windows are gathered layer by layer for each profile.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "CorvaneCore/layout/CachedTrackedDiagnostics.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Leaves the WorkArea and the stack position at their defaults; only the loop over stacks fills
// them in.
CachedDiagnosticWindow diagnosticsWindow(const ManagedWindow& window, const Uuid& layerID) {
    return {.trackingID = window.trackingID(), .pid = window.pid(), .windowID = window.windowID(), .layerID = layerID};
}

// The layer's stacks in WorkArea order, then its unassigned windows; a stack
// entry without a window takes no position.
void appendDiagnosticsWindows(const DesktopLayer& layer, std::vector<CachedDiagnosticWindow>& windows) {
    const auto& registry = *layer.runtimeWindowRegistry();
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        // Counted anew for each WorkArea: two WorkAreas with two windows each give 0, 1 and 0, 1,
        // not 0 to 3.
        int stackIndex = 0;
        for (const auto& window : registry.windows(workAreaID)) {
            auto entry = diagnosticsWindow(*window, layer.id());
            entry.workAreaID = workAreaID;
            entry.stackIndex = stackIndex++;
            windows.push_back(std::move(entry));
        }
    }
    // These entries keep the default WorkArea and stack position, which is how a reader tells them
    // from stacked ones.
    for (const auto& window : registry.unassignedWindows()) windows.push_back(diagnosticsWindow(*window, layer.id()));
}

CachedDiagnosticProfile diagnosticsProfile(const DesktopProfile& profile) {
    CachedDiagnosticProfile entry{.nativeSpaceID = profile.nativeSpaceID(),
                                  .selectedWorkAreaID = profile.activeWorkAreaID(),
                                  .focusedWorkAreaID = profile.focusedWorkAreaID(),
                                  .focusedWindowTrackingID = profile.focusedWindowTrackingID(),
                                  .activeLayerID = profile.activeLayerID(),
                                  .windows = {}};
    // Every layer is included, not only the active one; the layer ID on each window can be
    // compared with the profile's active layer ID.
    for (const auto& layer : profile.layers()) appendDiagnosticsWindows(*layer, entry.windows);
    return entry;
}

}  // namespace

Bytes LayoutManager::diagnosticsTrackedWindowsData() {
    const auto& runtime = *collaborators_.runtime;
    // The capture time is taken in the same hop as the windows, so the two belong together.
    const CachedTrackedDiagnostics document = runtime.queue()->syncResult([&] {
        // A local list, so the sort below leaves the store's own order alone.
        auto profiles = runtime.components().profileStore->loadedProfiles();
        // Plain text order: "10" before "9".
        std::sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a->nativeSpaceID() < b->nativeSpaceID(); });
        CachedTrackedDiagnostics diagnostics{.capturedAt = Date::fromSecondsSince1970(runtime.clock().wallClockSeconds()), .profiles = {}};
        for (const auto& profile : profiles) diagnostics.profiles.push_back(diagnosticsProfile(*profile));
        return diagnostics;
    });
    // Encoded off the model queue; nlohmann's objects keep their keys sorted.
    return bytesOf(document.toJSON().dump(2));
}

}  // namespace corvane
