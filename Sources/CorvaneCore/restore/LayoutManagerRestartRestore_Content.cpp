// The journal's content from the model: the Desktop Spaces, each
// initialised Desktop's active layer and selected WorkAreas, and one slot
// per window of every WorkArea stack of every layer.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Walks the model from profiles through layers and WorkAreas to windows and flattens it into
// sorted slots for the journal. Frames are rounded to whole points first, so 10.4 is saved as 10
// and 10.5 as 11. The second result names the initialised Desktops, and the journal's save and
// seal calls receive it beside the content. The walk takes no lock and makes no queue hop, so it
// has to run on the model queue.
Rect roundedToWholePoints(const Rect& frame) {
    return Rect(std::round(frame.minX()), std::round(frame.minY()), std::round(frame.width()), std::round(frame.height()));
}

}  // namespace

std::pair<RestartRestoreContent, std::set<std::string>> LayoutManagerRestartRestore::restartRestoreContentOnModelQueue() const {
    RestartRestoreContent content;
    std::set<std::string> initialized;
    const auto manager = manager_.lock();
    // With the engine gone both parts are empty.
    if (!manager) return {content, initialized};
    const WorkspaceModelRuntime& model = *manager->collaborators().runtime;
    const DesktopProfileStore& profiles = *model.components().profileStore;

    // Taken from the Space snapshot and not from the profiles, so a Desktop whose profile is not
    // initialised is still listed here.
    for (const auto& space : profiles.spaceProvider().spaceSnapshot().allSpaces) {
        if (!space.kind.isDesktop()) continue;
        content.spaces.push_back({space.key(), space.displayIdentifier, space.desktopIndex});
    }

    const LayoutApplier& applier = manager->layoutApplier();
    for (const auto& [key, profile] : profiles.profilesBySpaceID()) {
        if (!profile->isInitialized()) continue;
        initialized.insert(profile->nativeSpaceID());
        const auto active = profile->activeLayer();
        RestartRestoreSavedDesktop desktop;
        // The main layer is saved as no id, here and in each slot's layerID;
        // selectedWorkAreaByLayerID does list it under its own id.
        if (!active->isMain()) desktop.activeLayerID = active->id();
        for (const auto& layer : profile->layers()) desktop.selectedWorkAreaByLayerID[layer->id()] = layer->selectedWorkAreaID();
        content.desktops[profile->nativeSpaceID()] = std::move(desktop);

        for (const auto& layer : profile->layers()) {
            for (const auto& [workAreaID, workArea] : layer->workAreas()) {
                // This is the WorkArea's frame, computed once and shared by each slot of its
                // stack; the windows' own frames are not saved.
                const Rect frame = roundedToWholePoints(applier.accessibilityFrameForWorkArea(*workArea, profile->displayIdentifier()));
                const auto stack = workArea->windows();
                const int front = workArea->focusedIndex();
                // With bundles "a", "" and "c" the slots get stackIndex 0 and 2. A focused index
                // that points at the skipped window, or outside the stack, leaves no slot marked
                // as front.
                for (std::size_t index = 0; index < stack.size(); ++index) {
                    const auto& window = stack[index];
                    std::string bundle = window->bundleIdentifier();
                    // Without a bundle nothing can match the slot; its
                    // position still counts, so indices keep their gaps.
                    if (bundle.empty()) continue;
                    content.windows.push_back({.desktopKey = profile->nativeSpaceID(),
                                               .layerID = layer->isMain() ? std::nullopt : std::optional(layer->id()),
                                               .workAreaID = workArea->id(),
                                               .stackIndex = static_cast<std::int64_t>(index),
                                               .isFront = static_cast<int>(index) == front,
                                               .bundleIdentifier = std::move(bundle),
                                               .frame = frame,
                                               .wasHiddenByLayer = model.isLayerHidden(window->trackingID())});
                }
            }
        }
    }
    // The key leaves out the layer, so slots of two layers can tie on Desktop, WorkArea and index.
    // The stable sort keeps those in the order the layers were walked.
    std::ranges::stable_sort(content.windows, [](const RestartRestoreSlot& a, const RestartRestoreSlot& b) {
        return std::tie(a.desktopKey, a.workAreaID, a.stackIndex) < std::tie(b.desktopKey, b.workAreaID, b.stackIndex);
    });
    return {std::move(content), std::move(initialized)};
}

}  // namespace corvane
