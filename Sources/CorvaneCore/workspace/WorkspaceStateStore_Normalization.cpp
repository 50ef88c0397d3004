/*
 * Brings a profile's derived window state back in line with the windows its layers hold. normalize
 * walks the layers first, pulling front indexes into range and dropping outdated restoration
 * states from hidden layers; it then clears a focus pair that no longer fits and finally checks
 * the active layer's restoration states. That last check reads the focus pair, so it must come
 * after the clearing. The profile is changed in place.
 */
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

#include <algorithm>

namespace corvane {
namespace {

bool stackHolds(const std::vector<std::shared_ptr<ManagedWindow>>& stack, const Uuid& trackingID) {
    return std::ranges::any_of(stack, [&](const auto& window) { return window->trackingID() == trackingID; });
}

// A front window that is missing or not in the stack gives way to the first
// window; an emptied WorkArea loses its front-window entry.
void clampFrontWindows(const DesktopLayer& layer) {
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        const auto registry = workArea->registry();
        if (!registry) continue;
        const int count = static_cast<int>(workArea->windows().size());
        // Three windows allow indexes up to 2, so a focused index of 5 becomes 2 while 1 stays.
        // With no windows the inner max turns -1 into 0, and the registry is still called.
        registry->setFocusedIndex(std::min(std::max(count - 1, 0), workArea->focusedIndex()), workAreaID);
    }
}

// A hidden layer keeps only the restoration states that still describe
// windows it holds, and its `empty` marks.
void dropStaleHiddenRestorationStates(DesktopLayer& layer) {
    // Works on a copy, written back below only if an entry was dropped, so an unaffected layer
    // sees no setter call.
    auto states = layer.restorationStateByWorkAreaID();
    const auto& registry = *layer.runtimeWindowRegistry();
    const auto removed = std::erase_if(states, [&](const auto& entry) {
        return entry.second != WorkAreaRestorationState::empty && registry.windows(entry.first).empty();
    });
    if (removed > 0) layer.setRestorationStateByWorkAreaID(std::move(states));
}

// The two ids stand or fall together: a pair with one half missing is cleared just like a pair
// whose WorkArea is gone or does not hold the window.
void clearInconsistentFocusPair(DesktopProfile& profile) {
    const auto& focusedWindow = profile.focusedWindowTrackingID();
    const auto& focusedWorkArea = profile.focusedWorkAreaID();
    if (!focusedWindow && !focusedWorkArea) return;
    if (focusedWindow && focusedWorkArea) {
        const auto workArea = profile.workAreas().find(*focusedWorkArea);
        if (workArea != profile.workAreas().end() && stackHolds(workArea->second->windows(), *focusedWindow)) return;
    }
    profile.setFocusedWindowTrackingID(std::nullopt);
    profile.setFocusedWorkAreaID(std::nullopt);
}

bool keepsRestorationState(WorkAreaRestorationState state, std::int64_t workAreaID, const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                           const DesktopProfile& profile) {
    switch (state) {
        case WorkAreaRestorationState::none:
            return true;
        case WorkAreaRestorationState::canonicalSuccessorPending:
        case WorkAreaRestorationState::selectedUnfocused:
            return !windows.empty();
        // An absent focused WorkArea compares unequal to any id, so a cleared pair ends this
        // state.
        case WorkAreaRestorationState::verifiedFocused:
            return profile.focusedWorkAreaID() == workAreaID && profile.focusedWindowTrackingID() &&
                   stackHolds(windows, *profile.focusedWindowTrackingID());
        case WorkAreaRestorationState::empty:
            return windows.empty();
    }
    return true;
}

}  // namespace

void WorkspaceStateStore::normalize(DesktopProfile& profile) {
    const auto& active = profile.activeLayer();
    for (const auto& layer : profile.layers()) {
        clampFrontWindows(*layer);
        if (layer != active) dropStaleHiddenRestorationStates(*layer);
    }
    // Example: window A is focused in WorkArea 3 but has left its stack. The pair is cleared here,
    // so the next call finds verifiedFocused on 3 unsupported and resets it to none.
    clearInconsistentFocusPair(profile);
    normalizeRestorationStates(profile);
}

void WorkspaceStateStore::normalizeRestorationStates(DesktopProfile& profile) {
    const auto& active = profile.activeLayer();
    const auto& registry = *active->runtimeWindowRegistry();
    for (const auto& [workAreaID, workArea] : active->workAreas()) {
        const auto state = active->restorationState(workAreaID);
        if (!keepsRestorationState(state, workAreaID, registry.windows(workAreaID), profile)) {
            active->setRestorationState(WorkAreaRestorationState::none, workAreaID);
        }
    }
}

}  // namespace corvane
