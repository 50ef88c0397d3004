// Once a Desktop's windows are enrolled after a launch, each WorkArea stack
// goes back to the order it had when placements were saved, and the window
// that was in front takes the front again. Runs inside the model operation
// that enrolled the windows: it changes the layers' registries directly,
// with no transaction, revision, frame write or trace of its own.

#include <algorithm>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"

namespace corvane {

namespace {

struct StackEntry {
    std::shared_ptr<ManagedWindow> window;
    std::optional<SavedWindowPlacement> saved;
};

// The new front index: the first window saved in front, else the window
// that had the front, else the first.
int restoredFrontIndex(const std::vector<StackEntry>& ordered, const std::shared_ptr<ManagedWindow>& previouslyFocused) {
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        if (ordered[index].saved && ordered[index].saved->isFront) return static_cast<int>(index);
    }
    if (previouslyFocused) {
        for (std::size_t index = 0; index < ordered.size(); ++index) {
            if (ordered[index].window->trackingID() == previouslyFocused->trackingID()) return static_cast<int>(index);
        }
    }
    return 0;
}

}  // namespace

void LayoutManager::restoreSavedStackOrders(const DesktopProfile& profile) {
    if (!windowPlacementStore_) return;
    for (const auto& layer : profile.layers()) restoreSavedStackOrder(*layer, profile);
}

void LayoutManager::restoreSavedStackOrder(const DesktopLayer& layer, const DesktopProfile& profile) {
    if (!windowPlacementStore_) return;
    const WindowPlacementStore& store = *windowPlacementStore_;
    const SavedPlacementLayer asked = SavedPlacementLayer::of(layer);
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        std::vector<StackEntry> entries;
        for (const auto& window : workArea->windows()) {
            StackEntry entry{window, std::nullopt};
            if (const auto identity = window->nativeWindowIdentity()) {
                entry.saved = store.previousPlacement(*identity, profile.nativeSpaceID(), asked);
                if (entry.saved && entry.saved->workAreaID != workArea->id()) entry.saved.reset();
            }
            entries.push_back(std::move(entry));
        }
        if (std::ranges::none_of(entries, [](const StackEntry& entry) { return entry.saved.has_value(); })) continue;

        const int focusedIndex = workArea->focusedIndex();
        const bool focusInStack = focusedIndex >= 0 && static_cast<std::size_t>(focusedIndex) < entries.size();
        const std::shared_ptr<ManagedWindow> previouslyFocused = focusInStack ? entries[static_cast<std::size_t>(focusedIndex)].window : nullptr;
        const std::vector<Uuid> history = workArea->activationHistory();

        std::ranges::stable_sort(entries, [](const StackEntry& a, const StackEntry& b) {
            if (a.saved.has_value() != b.saved.has_value()) return a.saved.has_value();
            return a.saved && a.saved->stackIndex < b.saved->stackIndex;
        });
        std::vector<std::shared_ptr<ManagedWindow>> windows;
        for (const auto& entry : entries) windows.push_back(entry.window);
        layer.runtimeWindowRegistry()->replaceStack(windows, restoredFrontIndex(entries, previouslyFocused), history, workArea->id(),
                                                    profile.nativeSpaceID());
    }
}

}  // namespace corvane
