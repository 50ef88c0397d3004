/*
 * Turns the live Desktop profiles into the flat records that a save writes. It walks each
 * initialised profile layer by layer, gathers a layer's windows into one sorted list, and keeps
 * only layers and Desktops whose list is not empty. The records are copies, so the result no
 * longer depends on the model once returned.
 */
#include <algorithm>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/retirement/SavedWindowPlacements.hpp"

namespace corvane {

namespace {

std::vector<SavedWindowPlacement> savedPlacementsOfLayer(const DesktopLayer& layer) {
    std::vector<SavedWindowPlacement> placements;
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        const auto stack = workArea->windows();
        const int front = workArea->focusedIndex();
        for (std::size_t index = 0; index < stack.size(); ++index) {
            const auto identity = stack[index]->nativeWindowIdentity();
            // The index still advances: in a stack of three whose middle window has no identity,
            // positions 0 and 2 are saved.
            if (!identity) continue;
            placements.push_back({*identity, workArea->id(), static_cast<std::int64_t>(index), static_cast<int>(index) == front});
        }
    }
    // A fixed order gives equal models equal bytes, which lets the store skip the write.
    std::ranges::stable_sort(placements, [](const SavedWindowPlacement& a, const SavedWindowPlacement& b) {
        return std::pair(a.workAreaID, a.stackIndex) < std::pair(b.workAreaID, b.stackIndex);
    });
    return placements;
}

}  // namespace

WindowPlacementSnapshot windowPlacementSnapshot(const std::map<std::string, std::shared_ptr<DesktopProfile>>& profilesBySpaceID) {
    WindowPlacementSnapshot snapshot;
    for (const auto& [key, profile] : profilesBySpaceID) {
        if (!profile->isInitialized()) continue;
        // Recorded before the windows are looked at, so an emptied Desktop is still listed and its
        // old entry is not carried over.
        snapshot.initializedDesktopIDs.insert(profile->nativeSpaceID());
        SavedDesktopPlacements desktop;
        for (const auto& layer : profile->layers()) {
            auto windows = savedPlacementsOfLayer(*layer);
            if (windows.empty()) continue;
            desktop.layers.push_back({layer->id(), layer->isMain(), layer->selectedWorkAreaID(), std::move(windows)});
        }
        if (!desktop.layers.empty()) snapshot.desktops.emplace(profile->nativeSpaceID(), std::move(desktop));
    }
    return snapshot;
}

}  // namespace corvane
