/*
 * Links the window model to the placement store in both directions. Model changes lead to a
 * delayed, coalesced snapshot that is saved on the model queue, after which the save follower is
 * told. In the other direction, enrollment asks where a window was saved, and the stack restorer
 * reorders the windows it finds. The saved answers are checked against the layers and WorkAreas
 * that exist now, because either may have gone since the save. Installing the store comes first,
 * since the saves and the lookups in it depend on it.
 */
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"

#include <algorithm>

#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A save this long after the first change takes every change published meanwhile.
constexpr double kPlacementSnapshotDelay = 1.0;

// Pairs a window with its saved place in this very WorkArea; `saved` is empty when there is none,
// and such windows sort behind the others.
struct StackEntry {
    std::shared_ptr<ManagedWindow> window;
    std::optional<SavedWindowPlacement> saved;
};

// The new front index: the first window saved in front, else the window
// that had the front, else the first.
int restoredFrontIndex(const std::vector<StackEntry>& ordered, const std::shared_ptr<ManagedWindow>& previouslyFocused) {
    // Indexes refer to the order after sorting, so this must be called with the sorted entries.
    // With C, A, B where A was saved in front, the answer is 1, whichever window had the front
    // before.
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

void LayoutManagerPlacementMemory::startWindowPlacementMemory(std::shared_ptr<WindowPlacementStore> store) {
    // Set before the two callbacks are installed, so that neither can run without a store.
    store_ = std::move(store);
    // The engine owns this facet: while it lives, so does the facet.
    DesktopProfileStore& profiles = *model_.collaborators().runtime->components().profileStore;
    profiles.setProfileMutationObserver([this, weakModel = model_.weakModelAccess()] {
        if (const auto model = weakModel.lock()) {
            scheduleWindowPlacementSnapshot();
            model->scheduleWorkAreaFrontRaise();
        }
    });
    profiles.setSavedPlacementRestorer([this, weakModel = model_.weakModelAccess()](DesktopProfile& profile) {
        if (const auto model = weakModel.lock()) restoreSavedStackOrders(profile);
    });
}

WindowPlacementSnapshot LayoutManagerPlacementMemory::windowPlacementSnapshotOnModelQueue() const {
    return windowPlacementSnapshot(model_.collaborators().runtime->components().profileStore->profilesBySpaceID());
}

void LayoutManagerPlacementMemory::scheduleWindowPlacementSnapshot() {
    // Tested before the pending flag is raised; otherwise the flag would stay up with no save
    // under way to lower it.
    if (!store_) return;
    // A save already on its way sees this change too.
    if (snapshotPending_.withLock([](bool& pending) { return std::exchange(pending, true); })) return;
    model_.collaborators().runtime->queue()->asyncAfter(kPlacementSnapshotDelay, [this, weakModel = model_.weakModelAccess()] {
        const auto model = weakModel.lock();
        // The quit's own save was the last: nothing is saved from a model
        // that is shutting down and about to be released.
        if (!model || model->collaborators().runtime->isShuttingDown()) return;
        // From here on a new change schedules a new save.
        snapshotPending_.withLock([](bool& pending) { pending = false; });
        // The snapshot is taken when the delay ends, not when the save was scheduled. Changes at
        // 0, 0.3 and 0.9 seconds thus share the one save at about 1.0, and a change after it
        // starts another delay.
        store_->save(windowPlacementSnapshotOnModelQueue());
        if (const auto follower = saveFollower_.snapshot()) follower(false);
    });
}

void LayoutManagerPlacementMemory::persistWindowPlacementsForTermination(double timeout) {
    if (!store_) return;
    // Starts at zero, so the wait below lasts until the queued block signals or the time-out ends
    // it.
    auto saved = model_.collaborators().dispatch.makeSemaphore(0);
    model_.collaborators().runtime->queue()->async([this, weakModel = model_.weakModelAccess(), saved] {
        if (const auto model = weakModel.lock()) {
            // Uses the store's synchronous save, unlike the delayed path, because the signal that
            // lets the quit go on follows it.
            store_->saveSynchronously(windowPlacementSnapshotOnModelQueue());
            if (const auto follower = saveFollower_.snapshot()) follower(true);
        }
        // Signalled even when the model is gone, so that the caller does not sit out the whole
        // time-out for a save that cannot happen.
        saved->signal();
    });
    // A model queue still busy when the time is up does not hold up the quit.
    saved->wait(timeout);
}

void LayoutManagerPlacementMemory::setWindowPlacementSaveFollower(std::function<void(bool forTermination)> follower) {
    // Replaced under the lock, while the save paths take a snapshot and call that, so the follower
    // does not run with the lock held.
    saveFollower_.withLock([&](auto& current) { current = std::move(follower); });
}

// Lookups.

std::shared_ptr<WorkArea> LayoutManagerPlacementMemory::savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                                const std::shared_ptr<DesktopLayer>& layer) const {
    const auto& asked = layer ? layer : profile.activeLayer();
    const auto identity = window.nativeWindowIdentity();
    if (!store_ || !identity || !asked) return nullptr;
    // The lookup is keyed by window, Desktop and layer together, so a placement saved for another
    // layer is not used for the one asked about.
    const auto placement = store_->previousPlacement(*identity, profile.nativeSpaceID(), SavedPlacementLayer::of(*asked));
    if (!placement) return nullptr;
    // The saved id may name a WorkArea that has since been removed; that counts as no saved
    // placement.
    const auto found = asked->workAreas().find(placement->workAreaID);
    return found == asked->workAreas().end() ? nullptr : found->second;
}

std::optional<std::int64_t> LayoutManagerPlacementMemory::savedSelectedWorkAreaID(const DesktopProfile& profile) const {
    if (!store_) return std::nullopt;
    const auto layer = profile.activeLayer();
    const auto saved = store_->savedSelectedWorkAreaID(profile.nativeSpaceID(), SavedPlacementLayer::of(*layer));
    // A saved selection is passed on only while the active layer still has that WorkArea, so
    // callers can look the id up there.
    if (!saved || !layer->workAreas().contains(*saved)) return std::nullopt;
    return saved;
}

std::shared_ptr<DesktopLayer> LayoutManagerPlacementMemory::startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return nullptr;
    // What the profile itself remembers goes before the store, and it also works when no store was
    // installed.
    if (auto remembered = profile.rememberedLayer(identity)) return remembered;
    if (!store_) return nullptr;
    const auto saved = store_->previousLayer(*identity, profile.nativeSpaceID());
    if (!saved) return nullptr;
    // A saved layer without an id can still be the main one, which is taken to be the first in the
    // profile's list. Without that mark there is nothing to find it by.
    if (!saved->layerID) return saved->isMain && !profile.layers().empty() ? profile.layers().front() : nullptr;
    return profile.layerWithID(*saved->layerID);
}

std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> LayoutManagerPlacementMemory::backLayerDestination(
    const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const std::optional<Rect>& frame) const {
    if (!layer) return std::nullopt;
    // Each step returns at once, so a saved placement wins even when the window's frame now lies
    // over a different WorkArea.
    if (auto saved = savedPlacementWorkArea(window, profile, layer)) return std::pair{layer, saved};
    if (frame) {
        std::vector<std::shared_ptr<WorkArea>> workAreas;
        for (const auto& [id, workArea] : layer->workAreas()) workAreas.push_back(workArea);
        // Sorted by id so that the spatial search gets its candidates in a fixed order, whatever
        // order the layer's container yields.
        std::ranges::sort(workAreas, {}, &WorkArea::id);
        if (auto spatial = model_.workArea(*frame, workAreas, profile.displayIdentifier())) return std::pair{layer, spatial};
    }
    // The selected id may name a WorkArea the layer no longer has, so both ids are looked up; the
    // answer is empty when neither exists.
    for (const std::int64_t id : {layer->selectedWorkAreaID(), layer->primaryWorkAreaID()}) {
        const auto found = layer->workAreas().find(id);
        if (found != layer->workAreas().end()) return std::pair{layer, found->second};
    }
    return std::nullopt;
}

std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> LayoutManagerPlacementMemory::backLayerDestination(
    const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const Rect& frame) const {
    return backLayerDestination(window, profile, layer, std::optional<Rect>(frame));
}

// Stacks.
//
// Once a Desktop's windows are enrolled after a launch, each WorkArea stack
// goes back to the order it had when placements were saved, and the window
// that was in front takes the front again. Runs inside the model operation
// that enrolled the windows: it changes the layers' registries directly,
// with no transaction, revision, frame write or trace of its own.

void LayoutManagerPlacementMemory::restoreSavedStackOrders(const DesktopProfile& profile) {
    if (!store_) return;
    for (const auto& layer : profile.layers()) restoreSavedStackOrder(*layer, profile);
}

void LayoutManagerPlacementMemory::restoreSavedStackOrder(const DesktopLayer& layer, const DesktopProfile& profile) {
    if (!store_) return;
    const WindowPlacementStore& store = *store_;
    const SavedPlacementLayer asked = SavedPlacementLayer::of(layer);
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        std::vector<StackEntry> entries;
        for (const auto& window : workArea->windows()) {
            StackEntry entry{window, std::nullopt};
            if (const auto identity = window->nativeWindowIdentity()) {
                entry.saved = store.previousPlacement(*identity, profile.nativeSpaceID(), asked);
                // A stack index saved in another WorkArea says nothing about the order in this
                // one, so the window is treated as unsaved here.
                if (entry.saved && entry.saved->workAreaID != workArea->id()) entry.saved.reset();
            }
            entries.push_back(std::move(entry));
        }
        // With nothing saved for this stack, its present order and front stay untouched.
        if (std::ranges::none_of(entries, [](const StackEntry& entry) { return entry.saved.has_value(); })) continue;

        // The focused window is noted before the sort, since the index means nothing afterwards.
        // An index outside the stack, as in an empty one, gives no previous front.
        const int focusedIndex = workArea->focusedIndex();
        const bool focusInStack = focusedIndex >= 0 && static_cast<std::size_t>(focusedIndex) < entries.size();
        const std::shared_ptr<ManagedWindow> previouslyFocused = focusInStack ? entries[static_cast<std::size_t>(focusedIndex)].window : nullptr;
        const std::vector<Uuid> history = workArea->activationHistory();

        // Saved windows come first by stack index, and the stable sort leaves the unsaved ones in
        // their present order behind them. A with index 2, B unsaved and C with index 0 become C,
        // A, B.
        std::ranges::stable_sort(entries, [](const StackEntry& a, const StackEntry& b) {
            if (a.saved.has_value() != b.saved.has_value()) return a.saved.has_value();
            return a.saved && a.saved->stackIndex < b.saved->stackIndex;
        });
        std::vector<std::shared_ptr<ManagedWindow>> windows;
        for (const auto& entry : entries) windows.push_back(entry.window);
        // Order, front and activation history go in together, so the reordering itself does not
        // count as an activation.
        layer.runtimeWindowRegistry()->replaceStack(windows, restoredFrontIndex(entries, previouslyFocused), history, workArea->id(),
                                                    profile.nativeSpaceID());
    }
}

void LayoutManagerPlacementMemory::restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile) {
    if (layer && profile) restoreSavedStackOrder(*layer, *profile);
}

}  // namespace corvane
