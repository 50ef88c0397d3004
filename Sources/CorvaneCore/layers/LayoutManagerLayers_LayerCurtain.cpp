// The model side of the layer curtain and the window covers: whether a
// switch needs a curtain and what it shows, what the switch moves, and the
// covers over single windows brought back from the minimised state.

#include <algorithm>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layers/LayerWindowNumbers.hpp"
#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The window a card shows: the one being focused, else the stack's focused one.
std::shared_ptr<ManagedWindow> layerCurtainCardWindow(const WorkArea& workArea, const std::optional<Uuid>& focusing) {
    // A focusing id that is not in this stack is no error: the search falls through to the stack's
    // own focused index. That is the usual case for the other work areas when one window is being
    // focused.
    const auto stack = workArea.windows();
    if (focusing) {
        const auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& window) { return window->trackingID() == *focusing; });
        if (found != stack.end()) return *found;
    }
    const int focused = workArea.focusedIndex();
    // The index is checked at both ends before use. In a stack of three, -1 and 3 both give no
    // window, and the card is then drawn from its frame alone.
    if (focused >= 0 && static_cast<std::size_t>(focused) < stack.size()) return stack[static_cast<std::size_t>(focused)];
    return nullptr;
}

std::vector<std::shared_ptr<WorkArea>> layerCurtainSortedWorkAreas(const DesktopLayer& layer) {
    std::vector<std::shared_ptr<WorkArea>> workAreas;
    // The map is ordered by id.
    for (const auto& [id, workArea] : layer.workAreas()) workAreas.push_back(workArea);
    return workAreas;
}

}  // namespace

// Without a window the card carries only its frame; pid, app name and title keep their defaults.
LayerCurtainCard LayoutManagerLayers::layerCurtainCard(const Rect& frame, const std::shared_ptr<ManagedWindow>& showing) const {
    LayerCurtainCard card{.frame = frame};
    if (!showing) return card;
    card.pid = showing->pid();
    card.appName = showing->appName();
    card.title = collaborators_.accessibility.shownTitle(*showing);
    return card;
}

// Where no settings store exists, default-constructed settings are used, so callers need not
// handle a missing store.
AppearanceSettings LayoutManagerLayers::currentAppearanceSettings() const {
    const auto& store = collaborators_.runtime->components().workspaceLayoutController->appearanceSettingsStore();
    return store ? store->settings() : AppearanceSettings{};
}

// Works out the curtain without showing it or changing any state. An empty result means no curtain
// is wanted: no Desktop could be found, it is not on screen, its display has no geometry, or the
// layers are not as the caller assumes. presentLayerCurtainIfNeeded runs this on the runtime's
// queue.
std::optional<LayerCurtain> LayoutManagerLayers::buildLayerCurtain(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                                                   const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                                                   const std::optional<std::string>& nativeSpaceID) const {
    auto& profiles = *collaborators_.runtime->components().profileStore;
    std::shared_ptr<DesktopProfile> profile;
    if (nativeSpaceID) {
        // A Space id without a profile in the store does not end the search; the selected Space is
        // used instead, just as when no id was given.
        const auto found = profiles.profilesBySpaceID().find(*nativeSpaceID);
        if (found != profiles.profilesBySpaceID().end()) profile = found->second;
    }
    if (!profile) {
        const auto selected = model_.selectedSpace();
        if (!selected) return std::nullopt;
        profile = profiles.profile(*selected);
    }
    const auto current = model_.spaceSnapshot().currentSpaces;
    // A curtain covers a display, so a Desktop that is not the current Space of any display gets
    // none.
    const bool onScreen =
        std::any_of(current.begin(), current.end(), [&](const NativeSpaceInfo& space) { return space.key() == profile->nativeSpaceID(); });
    if (!onScreen) return std::nullopt;
    const auto geometry = collaborators_.runtime->components().displayGeometryProvider->geometry(profile->displayIdentifier());
    if (!geometry) return std::nullopt;
    // The layer asked for is already the active one, so there is no switch to cover.
    if (showing == profile->activeLayerID()) return std::nullopt;
    // The caller may name the layer it expects to leave. If another layer has become active
    // meanwhile, the curtain would cover the wrong switch.
    if (requiringActive && *requiringActive != profile->activeLayerID()) return std::nullopt;

    // With no layer id, or one the profile does not have, the active layer supplies the work
    // areas.
    std::shared_ptr<DesktopLayer> layer = showing ? profile->layerWithID(*showing) : nullptr;
    if (!layer) layer = profile->activeLayer();

    LayerCurtain curtain;
    // The y axis points up in AppKit, so the curtain runs from the bottom of the whole display to
    // the top of its visible frame. With a display from 0 to 1000 and a visible top of 975 it is
    // 975 high: the menu bar strip stays free, while a Dock at the bottom is covered.
    curtain.frame = Rect(geometry->appKitFrame.minX(), geometry->appKitFrame.minY(), geometry->appKitFrame.width(),
                         geometry->appKitVisibleFrame.maxY() - geometry->appKitFrame.minY());
    curtain.render.selectedWorkAreaID = layer->selectedWorkAreaID();
    curtain.render.indicatorWorkAreaID = layer->selectedWorkAreaID();
    curtain.render.activeLayerName = named ? *named : layer->name();
    // A given name stands for a layer on top of those the profile holds, so two layers and a name
    // count as 3. The count never drops below 1.
    curtain.render.layerCount = std::max<std::int64_t>(1, static_cast<std::int64_t>(profile->layers().size()) + (named ? 1 : 0));
    const LayoutApplier& applier = model_.layoutApplier();
    for (const auto& workArea : layerCurtainSortedWorkAreas(*layer)) {
        const Rect frame = applier.appKitFrameForWorkArea(*workArea, profile->displayIdentifier());
        // Every area is marked as empty here, because the curtain shows windows through its cards.
        // An area and its card are added in the same pass, so both lists share one order and
        // index.
        curtain.render.workAreas.push_back(
            {.displayNumber = std::nullopt, .id = workArea->id(), .frame = frame, .hasPresentableWindows = false, .isModelEmpty = true});
        // Under a given name the cards stay without windows, since the windows found here belong
        // to the layer being left or kept, not to the named one.
        curtain.cards.push_back(layerCurtainCard(frame, named ? nullptr : layerCurtainCardWindow(*workArea, focusing)));
    }
    curtain.appearance = currentAppearanceSettings();
    return curtain;
}

// Returns true once the curtain state is set, and the caller then owes a dismissLayerCurtain.
// Without handlers or without a curtain to show it returns false and leaves the state untouched.
bool LayoutManagerLayers::presentLayerCurtainIfNeeded(const std::optional<Uuid>& showing, const std::optional<std::string>& named,
                                                      const std::optional<Uuid>& requiringActive, const std::optional<Uuid>& focusing,
                                                      const std::optional<std::string>& nativeSpaceID) {
    const auto handlers = collaborators_.runtime->layerCurtainHandlers();
    if (!handlers) return false;
    const auto curtain = collaborators_.runtime->queue()->syncResult(
        [&] { return buildLayerCurtain(showing, named, requiringActive, focusing, nativeSpaceID); });
    if (!curtain) return false;
    // The state is set before the handler is called, so presentLayerWindowCovers already sees the
    // curtain as covering. The fresh settle keeps windows noted for an earlier switch out of this
    // one.
    collaborators_.runtime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) {
        state.layerCurtainCovering = true;
        state.layerCurtainSettle = LayerCurtainSettle{};
    });
    if (handlers->present) handlers->present(*curtain);
    return true;
}

void LayoutManagerLayers::dismissLayerCurtain() {
    // The flag and the settle are taken and cleared under one lock, so of two dismissals only the
    // first gets a settle and the second returns without calling the handler. The handler itself
    // runs after the lock is released.
    const auto settle = collaborators_.runtime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) {
        std::optional<LayerCurtainSettle> taken;
        if (state.layerCurtainCovering) taken = state.layerCurtainSettle;
        state.layerCurtainCovering = false;
        state.layerCurtainSettle = LayerCurtainSettle{};
        return taken;
    });
    if (!settle) return;
    const auto handlers = collaborators_.runtime->layerCurtainHandlers();
    if (handlers && handlers->dismiss) handlers->dismiss(*settle);
}

// Collects by window number what the switch moves: a target frame for each appearing window and
// the bare number for each disappearing one. Windows without a number are left out, and if a
// number turns up twice the first frame stands.
void LayoutManagerLayers::noteLayerCurtainSettle(const std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>& appearing, const Windows& disappearing) {
    std::map<std::int64_t, Rect> frames;
    for (const auto& [window, frame] : appearing) {
        if (const auto number = layerWindowNumber(*window)) frames.emplace(*number, frame);
    }
    std::set<std::int64_t> gone;
    for (const auto& window : disappearing) {
        if (const auto number = layerWindowNumber(*window)) gone.insert(*number);
    }
    collaborators_.runtime->addLayerCurtainSettle(frames, gone);
}

// False means that no cover was requested. All the conditions are tested before the first cover
// goes up, so there is no case where only some targets are covered because a condition failed.
bool LayoutManagerLayers::presentLayerWindowCovers(const std::vector<LayerWindowCoverTarget>& targets, const DesktopProfile& profile) {
    if (targets.empty()) return false;
    // Handlers and flag are read under the same lock so that they belong to the same moment. While
    // a whole curtain is up, covers over single windows are not added.
    const auto [handlers, covering] = collaborators_.runtime->lifecycle().withLock([](const WorkspaceModelRuntime::LifecycleState& state) {
        return std::pair{state.layerCurtainHandlers, state.layerCurtainCovering};
    });
    if (!handlers || !handlers->presentWindow || covering) return false;
    const auto selected = model_.selectedSpace();
    if (!selected || selected->key() != profile.nativeSpaceID()) return false;
    const AppearanceSettings appearance = currentAppearanceSettings();
    const LayoutApplier& applier = model_.layoutApplier();
    for (const auto& target : targets) {
        const Rect frame = applier.appKitFrameForWorkArea(*target.area, profile.displayIdentifier());
        handlers->presentWindow({.card = layerCurtainCard(frame, target.window), .appearance = appearance});
    }
    return true;
}

}  // namespace corvane
