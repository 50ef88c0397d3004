/*
 * Builds overlay content from a Desktop snapshot in one pass, shared by a copying and a moving
 * entry point. The template parameter carries how the snapshot was passed down to the place where
 * each window is taken, so one body serves both. WorkAreas are ordered first, then each is reduced
 * to its visible windows and its focused window. Nothing is kept between calls.
 */
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The answer depends on the restoration state as well as the windows, so it can be true while the
// stack items built below are empty.
bool presentationBuilderHasPresentableWindows(const WorkspacePresentationSnapshot::WorkAreaState& state) {
    switch (state.restorationState) {
        case WorkAreaRestorationState::none:
        case WorkAreaRestorationState::verifiedFocused:
            return !state.visibleWindowIndices.empty();
        // A WorkArea whose focus is being restored still holds its windows,
        // even while none of them is shown.
        case WorkAreaRestorationState::canonicalSuccessorPending:
        // With two windows and no visible index this answers true, where none or verifiedFocused
        // would answer false.
        case WorkAreaRestorationState::selectedUnfocused:
            return !state.windows.empty();
        case WorkAreaRestorationState::empty:
            return false;
    }
    // Reached only by a value that has no case above; it counts as nothing to present.
    return false;
}

// A part of a snapshot: moved out of one handed over, copied from one only read.
template <typename Snapshot, typename Part>
decltype(auto) presentationBuilderPart(Part& part) {
    // Snapshot is a reference type only when the caller passed an lvalue, so the const branch
    // protects a snapshot that is still in use elsewhere.
    if constexpr (std::is_lvalue_reference_v<Snapshot>) {
        return static_cast<const Part&>(part);
    } else {
        return std::move(part);
    }
}

// Snapshot cannot be deduced from the argument and must be named by the caller; it decides whether
// the windows are copied or moved.
template <typename Snapshot, typename State>
OverlayWorkAreaContent presentationBuilderWorkArea(State& state) {
    const auto windowCount = static_cast<std::int64_t>(state.windows.size());
    // Only positions of the stack are ever asked about.
    std::vector<bool> visible(state.windows.size(), false);
    std::size_t visibleCount = 0;
    for (const std::int64_t index : state.visibleWindowIndices) {
        // Skips negative, past-the-end and repeated indices. With 3 windows and indices 2, 0, 2,
        // 5, only 2 and 0 are marked and visibleCount is 2.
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
    // Read before the windows may be moved from.
    if (state.focusedIndex >= 0 && state.focusedIndex < windowCount && visible[static_cast<std::size_t>(state.focusedIndex)]) {
        // A focused window that is not visible leaves the id unset, so the content never names a
        // focus missing from its stack items.
        content.focusedTrackingID = state.windows[static_cast<std::size_t>(state.focusedIndex)].trackingID;
    }
    content.stackItems.reserve(visibleCount);
    // Walks the stack rather than the index list, so items come out in stack order: indices 2, 0
    // give windows 0, 2.
    for (std::int64_t index = 0; index < windowCount; ++index) {
        if (visible[static_cast<std::size_t>(index)]) {
            content.stackItems.push_back(presentationBuilderPart<Snapshot>(state.windows[static_cast<std::size_t>(index)]));
        }
    }
    return content;
}

template <typename Snapshot>
std::optional<WorkspaceOverlayContent> presentationBuilderContent(Snapshot&& snapshot) {
    if (snapshot.workAreas.empty()) return std::nullopt;
    // Ordered through pointers: the states themselves stay where they are.
    using State = std::remove_reference_t<decltype(snapshot.workAreas.front())>;
    std::vector<State*> states;
    states.reserve(snapshot.workAreas.size());
    for (auto& state : snapshot.workAreas) states.push_back(&state);
    // Stable, so WorkAreas with equal ids would keep their snapshot order.
    std::stable_sort(states.begin(), states.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    // The layer count is raised to at least 1, so a snapshot reporting 0 layers yields 1.
    WorkspaceOverlayContent content{.selectedWorkAreaID = snapshot.selectedWorkAreaID,
                                    .workAreas = {},
                                    .activeLayerName = snapshot.activeLayerName,
                                    .layerCount = std::max<std::int64_t>(snapshot.layerCount, 1),
                                    .managedWindowIDs = presentationBuilderPart<Snapshot>(snapshot.managedWindowIDs)};
    content.workAreas.reserve(states.size());
    for (auto* state : states) content.workAreas.push_back(presentationBuilderWorkArea<Snapshot>(*state));
    return content;
}

}  // namespace

std::optional<WorkspaceOverlayContent> PresentationStateBuilder::workspaceContent(const WorkspacePresentationSnapshot& snapshot) const {
    return presentationBuilderContent(snapshot);
}

// The snapshot's windows and managed ids may be moved from afterwards, so the caller must not read
// them again.
std::optional<WorkspaceOverlayContent> PresentationStateBuilder::workspaceContent(WorkspacePresentationSnapshot&& snapshot) const {
    return presentationBuilderContent(std::move(snapshot));
}

}  // namespace corvane
