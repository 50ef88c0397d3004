/*
 * Reads a Desktop's profile together with one window list and produces plain values for the
 * overlays: a full snapshot, the set of managed window ids, and a text token that can be compared
 * to notice a change in the placeholders. All three walk the active layer's WorkAreas in the same
 * id order, which keeps results stable between calls. The snapshot also has a side effect: it may
 * schedule the restoration of parked windows. The profile and the window list must describe the
 * same moment, since windows of one are looked up in the other.
 */
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/presentation/ParkedFrontRestorationScheduling.hpp"

namespace corvane {

namespace {

// The window server's whole-point bounds of a window tiled in a WorkArea
// lie within this of the WorkArea's frame.
constexpr double kPlacedRowTolerance = 2;

// Touching edges count as enclosed, so a rectangle encloses itself.
bool presentationSnapshotEncloses(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The active layer's WorkAreas by ascending id (the map's own order).
std::vector<std::shared_ptr<WorkArea>> presentationSnapshotWorkAreas(const DesktopProfile& profile) {
    std::vector<std::shared_ptr<WorkArea>> workAreas;
    for (const auto& [id, workArea] : profile.workAreas()) workAreas.push_back(workArea);
    std::stable_sort(workAreas.begin(), workAreas.end(), [](const auto& a, const auto& b) { return a->id() < b->id(); });
    return workAreas;
}

// With a registry, the stack is the one it holds for this WorkArea's id; without one, the
// WorkArea's own list is used.
std::vector<std::shared_ptr<ManagedWindow>> presentationSnapshotStack(const std::shared_ptr<ProfileWindowRegistry>& registry, const WorkArea& workArea) {
    return registry ? registry->windows(workArea.id()) : workArea.windows();
}

// The values are matched by position, so their order must follow that of OverlayStackItem.
OverlayStackItem presentationSnapshotWindow(const ManagedWindow& window) {
    return {window.trackingID(), window.pid(), window.bundleIdentifier(), window.appName(), window.title()};
}

}  // namespace

WorkspacePresentationSnapshot WorkspacePresentationSnapshots::snapshot(const DesktopProfile& profile, const Snapshots& snapshots,
                                                                       std::int64_t selectedWorkAreaID,
                                                                       std::optional<bool> suppressUnverifiedActiveFocus) const {
    // Candidates, listed rows and registry are fetched once and reused for every WorkArea, so all
    // of them are judged against the same data.
    const auto visibilityCandidates = profile.allWindows();
    const DebugWindows::ListedWindowRows listed(snapshots);
    const auto registry = profile.runtimeWindowRegistry();
    WorkspacePresentationSnapshot result;
    bool restoresParkedWindows = false;
    for (const auto& workArea : presentationSnapshotWorkAreas(profile)) {
        WorkspacePresentationSnapshot::WorkAreaState state;
        state.id = workArea->id();
        const auto stack = presentationSnapshotStack(registry, *workArea);
        state.windows.reserve(stack.size());
        for (const auto& window : stack) state.windows.push_back(presentationSnapshotWindow(*window));
        // The WorkArea's own stack, resolved once for both questions below;
        // a WorkArea attached to the layer's registry has just been resolved.
        const auto ownStack = workArea->registry() == registry ? stack : workArea->windows();
        std::set<std::int64_t> visible;
        // The set merges the two sources without duplicates and in ascending order: current
        // indices 2 and 0 with layer-hidden indices 1 and 2 give 0, 1, 2.
        for (int index : collaborators_.layoutApplier.currentDesktopStackIndices(ownStack, visibilityCandidates, snapshots, listed)) visible.insert(index);
        // Must be read before the layer-hidden windows are added below; afterwards the set could
        // no longer tell a WorkArea with a usable window from one with only parked windows.
        const bool anyActionable = !visible.empty();
        bool anyLayerHidden = false;
        for (std::size_t index = 0; index < ownStack.size(); ++index) {
            // An empty isLayerHidden callback means that no window counts as hidden by its layer.
            if (!collaborators_.isLayerHidden || !collaborators_.isLayerHidden(ownStack[index]->trackingID())) continue;
            visible.insert(static_cast<std::int64_t>(index));
            anyLayerHidden = true;
        }
        // One WorkArea is enough to ask for restoration. With a current window at index 0 and a
        // hidden one at 1 it does not ask; with only the hidden one it does.
        restoresParkedWindows = restoresParkedWindows || (!anyActionable && anyLayerHidden);
        state.visibleWindowIndices.assign(visible.begin(), visible.end());
        state.frame = collaborators_.layoutApplier.appKitFrameForWorkArea(*workArea, profile.displayIdentifier());
        state.focusedIndex = registry ? registry->focusedIndex(workArea->id()) : workArea->focusedIndex();
        state.restorationState = profile.restorationState(workArea->id());
        result.workAreas.push_back(std::move(state));
    }
    // Kept until after the loop so that several such WorkAreas lead to a single request.
    if (restoresParkedWindows) collaborators_.parkedFrontRestoration.scheduleParkedFrontRestoration();
    // An explicit value wins even when it is false; the closure focus side is asked only when the
    // caller passed none.
    result.suppressesUnverifiedActiveFocus =
        suppressUnverifiedActiveFocus ? *suppressUnverifiedActiveFocus : collaborators_.closureFocus.shouldSuppressFocusPresentation(profile.nativeSpaceID());
    result.selectedWorkAreaID = selectedWorkAreaID;
    result.activeLayerName = profile.activeLayer()->name();
    result.layerCount = static_cast<std::int64_t>(profile.layers().size());
    result.managedWindowIDs = managedWindowIDs(profile, snapshots, collaborators_.layoutApplier);
    return result;
}

// Starts from every runtime window that has an id, then removes those whose listed bounds reach
// outside their WorkArea. A window with no listed row stays in, as there is nothing to judge it
// by.
std::set<std::int64_t> WorkspacePresentationSnapshots::managedWindowIDs(const DesktopProfile& profile, const Snapshots& snapshots,
                                                                        const LayoutApplier& layoutApplier) {
    std::set<std::int64_t> ids;
    for (const auto& window : profile.allRuntimeWindows()) {
        if (const auto windowID = window->windowID()) ids.insert(*windowID);
    }
    // Each window's first row in list order, by owner and number.
    std::map<std::pair<std::int64_t, std::int64_t>, const DebugWindowSnapshot*> firstRows;
    // try_emplace keeps the first row and ignores later ones with the same key. The map points
    // into the window list, which must stay unchanged while it is used.
    for (const auto& row : snapshots) firstRows.try_emplace({row.ownerPID, row.windowID}, &row);
    for (const auto& workArea : presentationSnapshotWorkAreas(profile)) {
        // The accessibility frame is used here, not the AppKit one of the snapshot, because window
        // list bounds also have their origin at the top left.
        const Rect frame = layoutApplier.accessibilityFrameForWorkArea(*workArea, profile.displayIdentifier());
        // The origin moves out by the tolerance, so the size grows by twice that. A frame from 0
        // to 800 accepts edges from -2 to 802; a window ending at 803 is removed, while one
        // smaller than the frame is kept.
        const Rect placed(frame.minX() - kPlacedRowTolerance, frame.minY() - kPlacedRowTolerance, frame.width() + 2 * kPlacedRowTolerance,
                          frame.height() + 2 * kPlacedRowTolerance);
        for (const auto& window : workArea->windows()) {
            const auto windowID = window->windowID();
            if (!windowID) continue;
            const auto row = firstRows.find({window->pid(), *windowID});
            if (row != firstRows.end() && !presentationSnapshotEncloses(placed, row->second->bounds.rect())) ids.erase(*windowID);
        }
    }
    return ids;
}

// Equal tokens mean the same space, active WorkArea, ratios and visibility flags. For space "7"
// with active WorkArea 1 filling the left half and showing a window, the token is
// 7|1|1:0.0:0.0:0.5:1.0:1; further WorkAreas follow after commas.
std::string WorkspacePresentationSnapshots::placeholderVisibilityToken(const DesktopProfile& profile, const Snapshots& snapshots) const {
    const auto visibilityCandidates = profile.allWindows();
    const DebugWindows::ListedWindowRows listed(snapshots);
    std::string entries;
    for (const auto& workArea : presentationSnapshotWorkAreas(profile)) {
        const bool showsWindow = collaborators_.layoutApplier.showsCurrentDesktopWindow(*workArea, visibilityCandidates, snapshots, listed);
        if (!entries.empty()) entries += ',';
        entries += std::to_string(workArea->id()) + ':' + ratioText(workArea->xRatio()) + ':' + ratioText(workArea->yRatio()) + ':' +
                   ratioText(workArea->widthRatio()) + ':' + ratioText(workArea->heightRatio()) + ':' + (showsWindow ? '1' : '0');
    }
    return profile.nativeSpaceID() + '|' + std::to_string(profile.activeWorkAreaID()) + '|' + entries;
}

// Writes the shortest digits that read back as the same double, whatever the locale, so different
// ratios never share a text. 0.5 stays 0.5 and 1 becomes 1.0. The buffer holds the longest fixed
// form of a finite double, well over 300 characters.
std::string WorkspacePresentationSnapshots::ratioText(double ratio) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, ratio, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace corvane
