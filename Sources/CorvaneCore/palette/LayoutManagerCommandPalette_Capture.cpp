// The palette's capture of the model: the logical-focus target, the target
// Space, the Desktop-management snapshot and the workspace snapshot, each
// on the model queue, and the capture that gathers them.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"

#include <algorithm>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/CommandPaletteModelEdits.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {
namespace {

// The one current Space with that key (and display, when given); none when
// there is none or more than one.
std::optional<NativeSpaceInfo> paletteUniqueCurrentSpace(const NativeSpaceSnapshot& snapshot, const std::string& key,
                                                         const std::optional<std::string>& displayIdentifier) {
    // Overwritten by each match, so it holds the last one; only the count below tells whether that
    // match can be used.
    std::optional<NativeSpaceInfo> found;
    int matches = 0;
    for (const auto& space : snapshot.currentSpaces) {
        if (space.key() != key) continue;
        // Without a display the key alone has to be unique: the same key current on two displays
        // counts as 2 matches and gives none, while naming one of the displays brings it back to
        // 1.
        if (displayIdentifier && !sameDisplayIdentifier(space.displayIdentifier, *displayIdentifier)) continue;
        found = space;
        ++matches;
    }
    return matches == 1 ? found : std::nullopt;
}

// Adds up the window stacks of every WorkArea in the layer, shown or not: stacks of 2, 0 and 3
// windows give 5.
std::int64_t paletteLayerWindowCount(const DesktopLayer& layer) {
    std::int64_t count = 0;
    for (const auto& [id, workArea] : layer.workAreas()) count += static_cast<std::int64_t>(workArea->windows().size());
    return count;
}

}  // namespace

LayoutManagerCommandPalette::LayoutManagerCommandPalette(Services services) : services_(std::move(services)) {
    // With the model already gone no queue is made, captureQueue_ stays null and
    // commandPaletteCaptureAsync returns without ever calling its completion.
    if (const auto layout = services_.layoutManager.lock()) {
        captureQueue_ = layout->collaborators().dispatch.makeConcurrentQueue("corvane.palette.capture", 4, QualityOfService::userInteractive);
    }
}

// A missing model is an error here, not an empty answer: the methods below that return an optional
// throw through this call when the model is gone, and return none only when there is no target.
LayoutModelAccess& LayoutManagerCommandPalette::model() const {
    const auto layout = services_.layoutManager.lock();
    if (!layout) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    return *layout;
}

// Trusts the stored focus only after a chain of checks, from the cheap generation numbers to the
// Space snapshot. The first that fails gives none, and the callers then fall back to the selected
// Space.
std::optional<LayoutManagerCommandPalette::LogicalFocusTarget> LayoutManagerCommandPalette::commandPaletteLogicalFocusTarget() const {
    LayoutModelAccess& layout = model();
    const auto& store = layout.collaborators().logicalWorkAreaFocus;
    const auto focus = store ? store->focus() : std::nullopt;
    if (!focus) return std::nullopt;
    // A focus from before a Space, wake or display change names what may no longer be there.
    const auto& spaceGenerations = layout.collaborators().desktopShortcutAuthority;
    // Both generations must still be equal: a focus stored at space generation 7 is dropped once
    // the authority reports 8, even if the geometry is unchanged. Without an authority there is
    // nothing to compare with, so the focus is dropped too.
    if (!spaceGenerations || focus->spaceGeneration != spaceGenerations->generation() ||
        focus->geometryGeneration != layout.collaborators().geometryGate.systemLayoutGeneration()) {
        return std::nullopt;
    }
    // Looks only among the profiles the store already has, so checking a stale focus never makes a
    // new profile.
    const auto& known = layout.collaborators().runtime->components().profileStore->profilesBySpaceID();
    const auto found = known.find(focus->nativeSpaceID);
    if (found == known.end()) return std::nullopt;
    const auto& profile = found->second;
    if (!sameDisplayIdentifier(profile->displayIdentifier(), focus->displayIdentifier)) return std::nullopt;
    // Only the active layer counts: a WorkArea that exists just in another layer fails here. An
    // empty WorkArea passes, because only its ID is looked up.
    if (!profile->activeLayer()->workAreas().contains(focus->workAreaID)) return std::nullopt;
    const auto geometries = layout.displayGeometryProvider();
    if (!geometries || !geometries->geometry(focus->displayIdentifier)) return std::nullopt;
    // A stored profile does not prove that its Space is showing. The Space must be current exactly
    // once on the focus's display.
    if (!paletteUniqueCurrentSpace(layout.spaceSnapshot(), focus->nativeSpaceID, focus->displayIdentifier)) return std::nullopt;
    return LogicalFocusTarget{profile, focus->workAreaID};
}

// With a target the Space is looked up again in a snapshot taken here, so the result can be none
// even though the target was valid; it does not fall back to the selected Space then.
std::optional<NativeSpaceInfo> LayoutManagerCommandPalette::targetSpace(const std::optional<LogicalFocusTarget>& target) const {
    const NativeSpaceSnapshot snapshot = model().spaceSnapshot();
    if (!target) return snapshot.selectedSpace;
    return paletteUniqueCurrentSpace(snapshot, target->profile->nativeSpaceID(), target->profile->displayIdentifier());
}

std::optional<NativeSpaceInfo> LayoutManagerCommandPalette::commandPaletteTargetSpaceInfoOnModelQueue() const {
    return targetSpace(commandPaletteLogicalFocusTarget());
}

std::optional<std::string> LayoutManagerCommandPalette::commandPaletteTargetDisplayIdentifier() const {
    const auto space = commandPaletteTargetSpaceInfoOnModelQueue();
    if (!space) return std::nullopt;
    return space->displayIdentifier;
}

std::shared_ptr<DesktopProfile> LayoutManagerCommandPalette::paletteProfile(const std::optional<LogicalFocusTarget>& target) const {
    // The target already carries its profile, so the store is asked, and may make a profile, only
    // when no logical focus holds.
    if (target) return target->profile;
    LayoutModelAccess& layout = model();
    const auto selected = layout.selectedSpace();
    if (!selected) return nullptr;
    return layout.collaborators().runtime->components().profileStore->profile(*selected);
}

DesktopManagementSnapshot LayoutManagerCommandPalette::commandPaletteDesktopManagementSnapshot(const std::optional<std::string>& nativeSpaceID) const {
    LayoutModelAccess& layout = model();
    // A given ID is matched without a display, so it must be current on exactly one. Without an ID
    // the Space comes from the logical focus or the selection. No Space gives a default snapshot,
    // not an error.
    const std::optional<NativeSpaceInfo> space =
        nativeSpaceID ? paletteUniqueCurrentSpace(layout.spaceSnapshot(), *nativeSpaceID, std::nullopt) : commandPaletteTargetSpaceInfoOnModelQueue();
    if (!space) return DesktopManagementSnapshot{};
    DesktopManagementSnapshot snapshot{space->desktopIndex, space->displayIdentifier, space->desktopManagementKey(), std::nullopt};
    // Without an ID the store is not asked and the mode is left unset, which differs from
    // unmanaged, the answer when there is an ID but no store.
    if (snapshot.nativeSpaceID) {
        const auto& store = layout.collaborators().managementStore;
        // An invalid key is never managed; the store answers so too.
        snapshot.mode = store ? store->mode(*snapshot.nativeSpaceID) : DesktopManagementMode::unmanaged;
    }
    return snapshot;
}

// Example with WorkArea 2 selected and the focused window in 5: the result is 5 while 2 holds
// windows, and 2 when it is empty. A target on 3 gives 3 in both cases.
std::int64_t LayoutManagerCommandPalette::activeWorkAreaID(const std::optional<LogicalFocusTarget>& target, const DesktopProfile& profile,
                                                           const std::optional<std::int64_t>& focusedWorkAreaID) const {
    if (target) return target->workAreaID;
    const auto layer = profile.activeLayer();
    const std::int64_t selected = layer->selectedWorkAreaID();
    if (!focusedWorkAreaID) return selected;
    // An empty selected WorkArea keeps the selection: the user chose it
    // while the window stayed focused elsewhere.
    const auto found = layer->workAreas().find(selected);
    // A selected ID that the layer does not contain is not treated as empty; the focused window's
    // WorkArea wins then.
    if (found != layer->workAreas().end() && found->second->windows().empty()) return selected;
    return *focusedWorkAreaID;
}

std::optional<CommandPaletteWorkspaceSnapshot> LayoutManagerCommandPalette::commandPaletteWorkspaceSnapshot() const {
    LayoutModelAccess& layout = model();
    const auto target = commandPaletteLogicalFocusTarget();
    const auto profile = paletteProfile(target);
    if (!profile) return std::nullopt;
    // One window list serves both the focus location and the presentation snapshot, so the two
    // describe the same set of windows.
    const std::vector<DebugWindowSnapshot> windowList = layout.currentSnapshots();
    const auto focused = commandPaletteFocusedWindow();
    // Stays none when no window is focused or when the window has no place in this profile; the
    // active WorkArea, the window identity and the movable window below all depend on it.
    const auto location = focused ? layout.focusLocation().workAreaLocation(*focused, *profile, windowList) : std::nullopt;
    const std::int64_t active = activeWorkAreaID(target, *profile, location ? std::optional(location->workAreaID) : std::nullopt);
    if (!profile->isInitialized() || !services_.presentationSnapshots) return std::nullopt;

    const auto layer = profile->activeLayer();
    // This takes the layer's selected WorkArea, not the active one computed above; the two can
    // differ. Only the WorkArea IDs and frames are read from the content.
    const auto content =
        PresentationStateBuilder{}.workspaceContent(services_.presentationSnapshots->snapshot(*profile, windowList, layer->selectedWorkAreaID()));
    if (!content) return std::nullopt;

    CommandPaletteWorkspaceSnapshot workspace;
    workspace.context.nativeSpaceID = profile->nativeSpaceID();
    workspace.context.activeWorkAreaID = active;
    // Under a logical focus, a window focused on another Desktop is not this palette's.
    if (focused && (!target || location)) workspace.context.focusedWindowIdentity = focused->nativeWindowIdentity();
    workspace.context.activeLayerID = profile->activeLayerID();
    for (const auto& workArea : content->workAreas) workspace.workAreas.push_back({workArea.id, workArea.frame});

    // The same Space snapshot is checked and then passed to the candidates, so the topology that
    // was validated is the one navigation is built from. If the check fails, navigation stays
    // unset and the rest is still filled in.
    const NativeSpaceSnapshot spaces = layout.spaceSnapshot();
    if (services_.visibleWorkAreaCandidates && LayoutManagerEnrollment::validVisibleSpaceTopology(spaces)) {
        workspace.navigation = VisibleWorkAreaNavigationSnapshot::make(profile->nativeSpaceID(), active, services_.visibleWorkAreaCandidates(spaces));
    }
    // The ID is empty when the profile matches no preset.
    workspace.activeLayoutID = layout.collaborators().runtime->components().profileStore->matchingPresetID(*profile).value_or("");
    for (const auto& each : profile->layers()) {
        workspace.layers.push_back(
            {each->id(), each->name(), each->isMain(), each->id() == profile->activeLayerID(), paletteLayerWindowCount(*each)});
    }
    if (location && location->workArea) {
        const auto stack = location->workArea->windows();
        // The index must lie inside the stack just read: index 2 in a stack of 2 leaves
        // movableWindow unset.
        if (location->index >= 0 && static_cast<std::size_t>(location->index) < stack.size()) {
            const auto& window = stack[static_cast<std::size_t>(location->index)];
            const std::string title = layout.collaborators().accessibility.shownTitle(*window);
            // An app name "Editor" with the title "Draft" gives "Editor - Draft"; without a title
            // the label is just "Editor", with no dangling dash.
            workspace.movableWindow = CommandPaletteMovableWindow{window->trackingID(), title.empty() ? window->appName() : window->appName() + " - " + title};
        }
    }
    return workspace;
}

std::shared_ptr<ManagedWindow> LayoutManagerCommandPalette::commandPaletteFocusedWindow() const { return model().paletteEdits().commandPaletteFocusedWindow(); }

CommandPaletteCapture LayoutManagerCommandPalette::commandPaletteCapture() {
    LayoutModelAccess& layout = model();
    const auto& queue = layout.collaborators().runtime->queue();
    CommandPaletteCapture capture;
    // Separate hops: other model work may run between them.
    capture.workspace = queue->syncResult([&] { return commandPaletteWorkspaceSnapshot(); });
    capture.definitions = layout.layoutDefinitions();
    capture.defaultLayoutID = layout.defaultLayoutID();
    capture.ruleWindow = layout.windowRules().focusedWindowRuleSeed();
    // Pins the Desktop snapshot to the Space the workspace was read from, so a focus change
    // between the hops cannot pair one Desktop's layers with another's mode. Without a workspace
    // the target Space is resolved afresh.
    const std::optional<std::string> workspaceSpace = capture.workspace ? std::optional(capture.workspace->context.nativeSpaceID) : std::nullopt;
    capture.desktop = queue->syncResult([&] { return commandPaletteDesktopManagementSnapshot(workspaceSpace); });
    capture.targetDisplayIdentifier = queue->syncResult([&] { return commandPaletteTargetDisplayIdentifier(); });
    return capture;
}

void LayoutManagerCommandPalette::commandPaletteCaptureAsync(std::function<void(CommandPaletteCapture)> completion) {
    if (!captureQueue_) return;
    // The weak pointer lets a queued capture lapse when the palette goes away. Once locked, the
    // palette stays alive until the completion has returned.
    captureQueue_->async([weak = weak_from_this(), completion = std::move(completion)] {
        if (const auto palette = weak.lock()) completion(palette->commandPaletteCapture());
    });
}

}  // namespace corvane
