// The layout manager's side of the placement memory: the snapshot of the
// model the placement store saves, when it is saved (about a second after
// the model changes, coalesced, and once more at quit), and the questions
// enrollment asks of the saved placements.

#include <algorithm>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A save this long after the first change takes every change published meanwhile.
constexpr double kPlacementSnapshotDelay = 1.0;

}  // namespace

void LayoutManager::startWindowPlacementMemory(std::shared_ptr<WindowPlacementStore> store) {
    windowPlacementStore_ = std::move(store);
    std::weak_ptr<LayoutManager> weakSelf = weak_from_this();
    DesktopProfileStore& profiles = *collaborators_.runtime->components().profileStore;
    profiles.setProfileMutationObserver([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->scheduleWindowPlacementSnapshot();
            self->scheduleWorkAreaFrontRaise();
        }
    });
    profiles.setSavedPlacementRestorer([weakSelf](DesktopProfile& profile) {
        if (auto self = weakSelf.lock()) self->restoreSavedStackOrders(profile);
    });
}

WindowPlacementSnapshot LayoutManager::windowPlacementSnapshotOnModelQueue() const {
    return windowPlacementSnapshot(collaborators_.runtime->components().profileStore->profilesBySpaceID());
}

void LayoutManager::scheduleWindowPlacementSnapshot() {
    if (!windowPlacementStore_) return;
    // A save already on its way sees this change too.
    if (windowPlacementSnapshotPending_.withLock([](bool& pending) { return std::exchange(pending, true); })) return;
    std::weak_ptr<LayoutManager> weakSelf = weak_from_this();
    collaborators_.runtime->queue()->asyncAfter(kPlacementSnapshotDelay, [weakSelf] {
        auto self = weakSelf.lock();
        // The quit's own save was the last: nothing is saved from a model
        // that is shutting down and about to be released.
        if (!self || self->collaborators_.runtime->isShuttingDown()) return;
        // From here on a new change schedules a new save.
        self->windowPlacementSnapshotPending_.withLock([](bool& pending) { pending = false; });
        self->windowPlacementStore_->save(self->windowPlacementSnapshotOnModelQueue());
        if (const auto follower = self->windowPlacementSaveFollower_.snapshot()) follower(false);
    });
}

void LayoutManager::persistWindowPlacementsForTermination(double timeout) {
    if (!windowPlacementStore_) return;
    auto saved = collaborators_.dispatch.makeSemaphore(0);
    std::weak_ptr<LayoutManager> weakSelf = weak_from_this();
    collaborators_.runtime->queue()->async([weakSelf, saved] {
        if (auto self = weakSelf.lock()) {
            self->windowPlacementStore_->saveSynchronously(self->windowPlacementSnapshotOnModelQueue());
            if (const auto follower = self->windowPlacementSaveFollower_.snapshot()) follower(true);
        }
        saved->signal();
    });
    // A model queue still busy when the time is up does not hold up the quit.
    saved->wait(timeout);
}

void LayoutManager::setWindowPlacementSaveFollower(std::function<void(bool forTermination)> follower) {
    windowPlacementSaveFollower_.withLock([&](auto& current) { current = std::move(follower); });
}

// Lookups.

std::shared_ptr<WorkArea> LayoutManager::savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                                const std::shared_ptr<DesktopLayer>& layer) const {
    const auto& asked = layer ? layer : profile.activeLayer();
    const auto identity = window.nativeWindowIdentity();
    if (!windowPlacementStore_ || !identity || !asked) return nullptr;
    const auto placement = windowPlacementStore_->previousPlacement(*identity, profile.nativeSpaceID(), SavedPlacementLayer::of(*asked));
    if (!placement) return nullptr;
    const auto found = asked->workAreas().find(placement->workAreaID);
    return found == asked->workAreas().end() ? nullptr : found->second;
}

std::optional<std::int64_t> LayoutManager::savedSelectedWorkAreaID(const DesktopProfile& profile) const {
    if (!windowPlacementStore_) return std::nullopt;
    const auto layer = profile.activeLayer();
    const auto saved = windowPlacementStore_->savedSelectedWorkAreaID(profile.nativeSpaceID(), SavedPlacementLayer::of(*layer));
    if (!saved || !layer->workAreas().contains(*saved)) return std::nullopt;
    return saved;
}

std::shared_ptr<DesktopLayer> LayoutManager::startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const {
    const auto identity = window.nativeWindowIdentity();
    if (!identity) return nullptr;
    if (auto remembered = profile.rememberedLayer(identity)) return remembered;
    if (!windowPlacementStore_) return nullptr;
    const auto saved = windowPlacementStore_->previousLayer(*identity, profile.nativeSpaceID());
    if (!saved) return nullptr;
    if (!saved->layerID) return saved->isMain && !profile.layers().empty() ? profile.layers().front() : nullptr;
    return profile.layerWithID(*saved->layerID);
}

std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> LayoutManager::backLayerDestination(
    const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const std::optional<Rect>& frame) const {
    if (!layer) return std::nullopt;
    if (auto saved = savedPlacementWorkArea(window, profile, layer)) return std::pair{layer, saved};
    if (frame) {
        std::vector<std::shared_ptr<WorkArea>> workAreas;
        for (const auto& [id, workArea] : layer->workAreas()) workAreas.push_back(workArea);
        std::ranges::sort(workAreas, {}, &WorkArea::id);
        if (auto spatial = workArea(*frame, workAreas, profile.displayIdentifier())) return std::pair{layer, spatial};
    }
    for (const std::int64_t id : {layer->selectedWorkAreaID(), layer->primaryWorkAreaID()}) {
        const auto found = layer->workAreas().find(id);
        if (found != layer->workAreas().end()) return std::pair{layer, found->second};
    }
    return std::nullopt;
}

}  // namespace corvane
