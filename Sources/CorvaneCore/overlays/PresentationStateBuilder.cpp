/*
 * Converts a workspace snapshot into the content the overlays draw. WorkAreas are ordered by id,
 * then each is reduced to its visible windows, its focused window and two separate emptiness
 * flags. It keeps no state between calls.
 */
#include "CorvaneCore/overlays/PresentationStateBuilder.hpp"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// The restoration state decides whether visible windows or all windows count. A WorkArea holding
// two windows, none visible, is not presentable under none but is under selectedUnfocused;
// isModelEmpty is false in both cases.
bool presentationBuilderHasPresentableWindows(const WorkspacePresentationSnapshot::WorkAreaState& state) {
    switch (state.restorationState) {
        case WorkAreaRestorationState::none:
        case WorkAreaRestorationState::verifiedFocused:
            return !state.visibleWindowIndices.empty();
        // A WorkArea whose focus is being restored still holds its windows,
        // even while none of them is shown.
        case WorkAreaRestorationState::canonicalSuccessorPending:
        case WorkAreaRestorationState::selectedUnfocused:
            return !state.windows.empty();
        case WorkAreaRestorationState::empty:
            return false;
    }
    return false;
}

OverlayWorkAreaContent presentationBuilderWorkArea(const WorkspacePresentationSnapshot::WorkAreaState& state) {
    const std::set<std::int64_t> visible(state.visibleWindowIndices.begin(), state.visibleWindowIndices.end());
    OverlayWorkAreaContent content{.id = state.id,
                                   .frame = state.frame,
                                   .hasPresentableWindows = presentationBuilderHasPresentableWindows(state),
                                   .isModelEmpty = state.windows.empty(),
                                   .stackItems = {},
                                   .focusedTrackingID = std::nullopt};
    const auto windowCount = static_cast<std::int64_t>(state.windows.size());
    for (std::int64_t index = 0; index < windowCount; ++index) {
        // Walking the windows rather than the indices keeps the stack in window order and drops
        // repeated or out-of-range indices: 2, 0, 2, 9 over three windows yields items 0 and 2.
        if (visible.contains(index)) content.stackItems.push_back(state.windows[static_cast<std::size_t>(index)]);
    }
    // The range check guards the array access, as with a focusedIndex of -1. A focused window that
    // is not visible is left out too, so the focused ID always belongs to a listed stack item.
    if (state.focusedIndex >= 0 && state.focusedIndex < windowCount && visible.contains(state.focusedIndex)) {
        content.focusedTrackingID = state.windows[static_cast<std::size_t>(state.focusedIndex)].trackingID;
    }
    return content;
}

}  // namespace

std::optional<WorkspaceOverlayContent> PresentationStateBuilder::workspaceContent(const WorkspacePresentationSnapshot& snapshot) const {
    // No WorkAreas means no content at all, which callers can tell apart from content whose
    // WorkAreas are empty.
    if (snapshot.workAreas.empty()) return std::nullopt;
    // Sorts a copy, since the snapshot is const; WorkAreas with equal ids keep their snapshot
    // order.
    auto states = snapshot.workAreas;
    std::stable_sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // The layer count is raised to at least 1, so a snapshot reporting 0 still yields one layer.
    WorkspaceOverlayContent content{.selectedWorkAreaID = snapshot.selectedWorkAreaID,
                                    .workAreas = {},
                                    .activeLayerName = snapshot.activeLayerName,
                                    .layerCount = std::max<std::int64_t>(snapshot.layerCount, 1),
                                    .managedWindowIDs = snapshot.managedWindowIDs};
    content.workAreas.reserve(states.size());
    for (const auto& state : states) content.workAreas.push_back(presentationBuilderWorkArea(state));
    return content;
}

}  // namespace corvane
