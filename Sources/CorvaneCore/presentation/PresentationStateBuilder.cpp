#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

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
    const auto windowCount = static_cast<std::int64_t>(state.windows.size());
    // Only positions of the stack are ever asked about.
    std::vector<bool> visible(state.windows.size(), false);
    std::size_t visibleCount = 0;
    for (const std::int64_t index : state.visibleWindowIndices) {
        if (index < 0 || index >= windowCount || visible[static_cast<std::size_t>(index)]) continue;
        visible[static_cast<std::size_t>(index)] = true;
        ++visibleCount;
    }
    OverlayWorkAreaContent content{.id = state.id,
                                   .frame = state.frame,
                                   .hasPresentableWindows = presentationBuilderHasPresentableWindows(state),
                                   .isModelEmpty = state.windows.empty(),
                                   .stackItems = {},
                                   .focusedTrackingID = std::nullopt};
    content.stackItems.reserve(visibleCount);
    for (std::int64_t index = 0; index < windowCount; ++index) {
        if (visible[static_cast<std::size_t>(index)]) content.stackItems.push_back(state.windows[static_cast<std::size_t>(index)]);
    }
    if (state.focusedIndex >= 0 && state.focusedIndex < windowCount && visible[static_cast<std::size_t>(state.focusedIndex)]) {
        content.focusedTrackingID = state.windows[static_cast<std::size_t>(state.focusedIndex)].trackingID;
    }
    return content;
}

}  // namespace

std::optional<WorkspaceOverlayContent> PresentationStateBuilder::workspaceContent(const WorkspacePresentationSnapshot& snapshot) const {
    if (snapshot.workAreas.empty()) return std::nullopt;
    // Ordered through pointers: the snapshot's states, windows and all, are
    // only read.
    std::vector<const WorkspacePresentationSnapshot::WorkAreaState*> states;
    states.reserve(snapshot.workAreas.size());
    for (const auto& state : snapshot.workAreas) states.push_back(&state);
    std::stable_sort(states.begin(), states.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    WorkspaceOverlayContent content{.selectedWorkAreaID = snapshot.selectedWorkAreaID,
                                    .workAreas = {},
                                    .activeLayerName = snapshot.activeLayerName,
                                    .layerCount = std::max<std::int64_t>(snapshot.layerCount, 1),
                                    .managedWindowIDs = snapshot.managedWindowIDs};
    content.workAreas.reserve(states.size());
    for (const auto* state : states) content.workAreas.push_back(presentationBuilderWorkArea(*state));
    return content;
}

}  // namespace corvane
