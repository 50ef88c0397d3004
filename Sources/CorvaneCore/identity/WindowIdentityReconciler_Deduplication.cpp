// Duplicate cleanup of one profile. Survivorship follows scan order: the
// other layers' windows beat the active layer's, a WorkArea with a lower id
// beats a higher one, an earlier stack position beats a later one, and any
// WorkArea beats the unassigned list.

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"

namespace corvane {
namespace {

using WindowList = std::vector<std::shared_ptr<ManagedWindow>>;

// The kept window that the candidate duplicates, if any. A wrapper whose
// window-number witnesses disagree is never a duplicate and never makes
// another one a duplicate.
// Windows of another process are never the same window, so they are passed
// over before any of their state is read under their locks; a keeper's
// mismatch is read only once it is the same window, as most keepers are not.
std::shared_ptr<ManagedWindow> survivorOf(const ManagedWindow& candidate, const WindowList& kept) {
    if (candidate.cgIdentityMismatch()) return nullptr;
    for (const auto& keeper : kept) {
        if (keeper->pid() != candidate.pid()) continue;
        const bool sameWindow = keeper.get() == &candidate || keeper->isSameWindow(candidate);
        if (sameWindow && !keeper->cgIdentityMismatch()) return keeper;
    }
    return nullptr;
}

struct FilteredStack {
    WindowList survivors;
    // Per position of the original stack: the window that survived for it
    // (itself when kept).
    WindowList survivorByPosition;
    int dropped = 0;
};

FilteredStack filter(const WindowList& stack, WindowList& kept) {
    FilteredStack result;
    result.survivors.reserve(stack.size());
    result.survivorByPosition.reserve(stack.size());
    for (const auto& window : stack) {
        if (auto survivor = survivorOf(*window, kept)) {
            ++result.dropped;
            result.survivorByPosition.push_back(std::move(survivor));
            continue;
        }
        kept.push_back(window);
        result.survivors.push_back(window);
        result.survivorByPosition.push_back(window);
    }
    return result;
}

// The WorkArea's focused window after the cleanup. A WorkArea without a
// focused window stays without one; a focused wrapper that was dropped
// hands its focus to the surviving wrapper of the same window when that
// one stands in the same stack.
std::optional<Uuid> focusAfterCleanup(const std::optional<Uuid>& focused, const WindowList& stack, const FilteredStack& filtered) {
    if (!focused) return std::nullopt;
    const auto position = std::find_if(stack.begin(), stack.end(), [&](const auto& window) { return window->trackingID() == *focused; });
    if (position == stack.end()) return std::nullopt;
    const auto& survivor = filtered.survivorByPosition[static_cast<std::size_t>(position - stack.begin())];
    const bool inStack = std::any_of(filtered.survivors.begin(), filtered.survivors.end(), [&](const auto& window) { return window == survivor; });
    if (!inStack) return std::nullopt;
    return survivor->trackingID();
}

// The focused window of a WorkArea before the cleanup: the registry's entry
// while attached, else the window at the WorkArea's own front index.
std::optional<Uuid> focusedTrackingID(const WorkArea& area, const WindowList& stack) {
    if (const auto registry = area.registry()) return registry->focusedTrackingID(area.id());
    const int index = area.focusedIndex();
    if (index < 0 || index >= static_cast<int>(stack.size())) return std::nullopt;
    return stack[static_cast<std::size_t>(index)]->trackingID();
}

}  // namespace

int WindowIdentityReconciler::deduplicateTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision,
                                                        const CaptureIdentity& captureIdentity) const {
    const auto activeLayer = profile->activeLayer();
    WindowList kept;
    for (const auto& layer : profile->layers()) {
        if (layer->id() == activeLayer->id()) continue;
        const auto windows = layer->allWindows();
        kept.insert(kept.end(), windows.begin(), windows.end());
    }

    int dropped = 0;
    std::map<std::int64_t, WindowList> workAreaWindows;
    std::map<std::int64_t, std::optional<Uuid>> focusedTrackingIDs;
    for (const auto& [workAreaID, area] : activeLayer->workAreas()) {
        const WindowList stack = area->windows();
        const auto focused = focusedTrackingID(*area, stack);
        for (const auto& window : stack) captureIdentity(window);
        const auto filtered = filter(stack, kept);
        dropped += filtered.dropped;
        workAreaWindows[workAreaID] = filtered.survivors;
        if (const auto focus = focusAfterCleanup(focused, stack, filtered)) focusedTrackingIDs[workAreaID] = focus;
    }
    const auto unassigned = filter(activeLayer->runtimeWindowRegistry()->unassignedWindows(), kept);
    dropped += unassigned.dropped;

    try {
        workspaceStateStore_->commitProjection(workAreaWindows, focusedTrackingIDs, unassigned.survivors, publishesRevision, profile);
    } catch (const std::exception& error) {
        log_->desktop().error(std::string("[identity] Duplicate cleanup projection failed: ") + error.what());
        return 0;
    }
    return dropped;
}

}  // namespace corvane
