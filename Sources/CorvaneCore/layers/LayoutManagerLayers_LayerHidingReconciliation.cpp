// The layer-hiding reconciliation pass: brings the real windows of every
// showing Desktop in line with its layers. Back layers' windows are
// minimised, each WorkArea of the active layer gets its hidden front back
// behind a cover, windows a previous run hid are adopted and those of
// vanished Desktops shown again; a window a rule opened in a back layer
// brings its layer forward instead of being hidden. Nothing is read back
// after a write: the next pass reads again and corrects what did not take.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/layers/LayerWindowNumbers.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

constexpr double kLayerHidingDeferral = 0.1;
constexpr double kLayerHidingCoverHold = 0.15;

}  // namespace

struct LayoutManagerLayers::LayerHidingPass {
    struct Front {
        std::shared_ptr<ManagedWindow> window;
        std::shared_ptr<WorkArea> area;
        Rect frame;
    };

    std::optional<NativeWindowIdentity> focusedIdentity;
    // Processes that answered "cannot complete" during this pass: none of
    // their windows is read again.
    std::set<std::int32_t> unresponsive;
    // The minimised state of this WorkArea's windows, unreadable ones too.
    std::map<Uuid, std::optional<bool>> workAreaMinimized;
    Windows toHide;
    std::vector<Front> frontsToShow;
    Windows unassignedToShow;
    std::vector<LayerWindowCoverTarget> covers;
    std::vector<CrossLayerActivationRequest> follows;
    int unreadable = 0;
    int keptFocused = 0;
    bool frontUnreadable = false;
    bool coversPresented = false;
};

void LayoutManagerLayers::setRuleLayerFollower(std::function<void(const CrossLayerActivationRequest&)> follower) {
    ruleLayerFollower_.withLock([&](auto& stored) { stored = std::move(follower); });
}

bool LayoutManagerLayers::takeLayerHidingKeptFocusedWindow() {
    return layerHidingKeptFocusedWindow_.withLock([](bool& kept) { return std::exchange(kept, false); });
}

std::optional<bool> LayoutManagerLayers::layerHidingPassMinimized(LayerHidingPass& pass, const ManagedWindow& window) const {
    // Stopped for the quit: a pass under way ends without waiting on more
    // applications, and an unread window is left as it is.
    if (pass.unresponsive.contains(window.pid()) || isLayerHidingStopped()) return std::nullopt;
    const MinimizedReading reading = collaborators_.accessibility.readMinimized(window);
    if (reading.appUnresponsive) pass.unresponsive.insert(window.pid());
    return reading.minimized;
}

void LayoutManagerLayers::runLayerHidingReconciliationPass() {
    collaborators_.runtime->lifecycle().withLock([](WorkspaceModelRuntime::LifecycleState& state) { state.layerHidingReconciliationPending = false; });
    // Queued before the quit stopped layer hiding: the quit shows every
    // hidden window, which this pass would hide again.
    if (isLayerHidingStopped()) {
        collaborators_.log.trace("layer.hiding.cancelled");
        return;
    }
    const auto& management = *collaborators_.managementState;
    if (management.isUserPaused() || management.currentSafetyPauseReason()) {
        restoreHiddenLayerWindowsOnShowingDesktops(std::nullopt, "paused-desktop-shown");
        return;
    }
    const auto deferred = [&](const std::string& reason) {
        collaborators_.log.trace("layer.hiding.deferred", {}, {{"reason", reason}});
        scheduleLayerHidingReconciliation(kLayerHidingDeferral);
    };
    if (collaborators_.runtime->lifecycle().withLock([](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerCurtainCovering; })) {
        return deferred("layer-change-covered");
    }
    if (!collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) return deferred("explicit-operation");
    restoreHiddenWindowsOfVanishedDesktops();

    LayerHidingPass pass;
    try {
        if (const auto focused = collaborators_.accessibility.focusedWindow()) pass.focusedIdentity = focused->nativeWindowIdentity();
    } catch (const std::exception&) {
        // An unreadable focus counts as none.
    }
    for (const auto& profile : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        if (!isLayerHidingDesktopShowing(*profile)) continue;
        adoptSavedHiddenWindows(profile);
        const auto active = profile->activeLayer();
        pass.covers.clear();
        for (const auto& layer : profile->layers()) {
            if (layer == active) {
                collectActiveLayerHiding(pass, *profile, *layer);
            } else {
                collectBackLayerHiding(pass, *profile, *active, *layer);
            }
        }
        if (!pass.covers.empty() && presentLayerWindowCovers(pass.covers, *profile)) pass.coversPresented = true;
    }
    applyLayerHidingPass(pass);
}

void LayoutManagerLayers::collectActiveLayerHiding(LayerHidingPass& pass, const DesktopProfile& profile, const DesktopLayer& active) {
    const auto isHidden = [&](const ManagedWindow& window) { return collaborators_.runtime->isLayerHidden(window.trackingID()); };
    const auto isMinimized = [&](const ManagedWindow& window) -> std::optional<bool> {
        if (const auto cached = pass.workAreaMinimized.find(window.trackingID()); cached != pass.workAreaMinimized.end()) return cached->second;
        return pass.workAreaMinimized[window.trackingID()] = layerHidingPassMinimized(pass, window);
    };
    // The map is ordered by WorkArea id.
    for (const auto& [id, area] : active.workAreas()) {
        const auto stack = area->windows();
        if (std::ranges::none_of(stack, [&](const auto& window) { return isHidden(*window); })) continue;
        pass.workAreaMinimized.clear();
        for (const auto& window : stack) {
            // Already shown again by the user: no longer held by a layer.
            if (isHidden(*window) && isMinimized(*window) == false) {
                collaborators_.runtime->lifecycle().withLock(
                    [&](WorkspaceModelRuntime::LifecycleState& state) { state.layerHiddenTrackingIDs.erase(window->trackingID()); });
            }
        }
        const auto front = layerSwitchFront(*area, isMinimized);
        if (!front || !isHidden(*front)) continue;
        const auto minimized = isMinimized(*front);
        if (!minimized) {
            pass.frontUnreadable = true;
        } else if (*minimized) {
            pass.frontsToShow.push_back({front, area, parkedWindowTargetFrame(*front, *area, profile)});
            pass.covers.push_back({front, area});
        }
    }
    for (const auto& window : active.runtimeWindowRegistry()->unassignedWindows()) {
        if (!isHidden(*window)) continue;
        if (layerHidingPassMinimized(pass, *window) == true) pass.unassignedToShow.push_back(window);
    }
}

void LayoutManagerLayers::collectBackLayerHiding(LayerHidingPass& pass, const DesktopProfile& profile, const DesktopLayer& active, const DesktopLayer& back) {
    for (const auto& [id, area] : back.workAreas()) {
        for (const auto& window : area->windows()) {
            const auto identity = window->nativeWindowIdentity();
            if (identity && model_.windowRules().hasPendingRuleLayerFollow(*identity, true)) {
                pass.follows.push_back({.nativeSpaceID = profile.nativeSpaceID(),
                                        .profileRevision = profile.revision(),
                                        .fromLayerID = active.id(),
                                        .toLayerID = back.id(),
                                        .trackingID = window->trackingID(),
                                        .nativeIdentity = *identity});
                continue;
            }
            const auto minimized = layerHidingPassMinimized(pass, *window);
            if (!minimized) {
                ++pass.unreadable;
                continue;
            }
            if (*minimized) continue;
            const bool focused = pass.focusedIdentity && identity == pass.focusedIdentity;
            // A focused window the user brought back stays; the automatic
            // layer switch decides what its focus means.
            if (focused && collaborators_.runtime->isLayerHidden(window->trackingID())) {
                ++pass.keptFocused;
                continue;
            }
            pass.toHide.push_back(window);
        }
    }
}

void LayoutManagerLayers::applyLayerHidingPass(LayerHidingPass& pass) {
    Windows fronts;
    for (const auto& front : pass.frontsToShow) fronts.push_back(front.window);
    std::set<Uuid> refusedShow = setLayerHidden(false, fronts, "reconcile-show");
    refusedShow.merge(setLayerHidden(false, pass.unassignedToShow, "reconcile-show-unassigned"));
    const bool allShown = refusedShow.empty() && !pass.frontUnreadable;
    collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
        // A window that would not come back is no longer held by a layer.
        for (const auto& id : refusedShow) state.layerHiddenTrackingIDs.erase(id);
        if (allShown) state.lastParkedFrontRestorationUptime.reset();
    });
    persistLayerHiddenWindows();
    // Nothing is hidden, nor a layer brought forward, once the quit began
    // showing every hidden window.
    if (isLayerHidingStopped()) {
        pass.toHide.clear();
        pass.follows.clear();
    }
    const std::set<Uuid> refusedHide = setLayerHidden(true, pass.toHide, "reconcile-hide");

    if (pass.coversPresented) {
        LayerCurtainSettle settle{.appearingFrames = {}, .disappearingWindowIDs = {}, .holdAfterSettle = kLayerHidingCoverHold};
        for (const auto& front : pass.frontsToShow) {
            if (refusedShow.contains(front.window->trackingID())) continue;
            if (const auto number = layerWindowNumber(*front.window)) settle.appearingFrames.emplace(*number, front.frame);
        }
        dismissWindowCovers(settle);
    }
    collaborators_.log.trace("layer.hiding.reconciled", {},
                             {{"hidden", std::to_string(pass.toHide.size())},
                              {"shown", std::to_string(pass.frontsToShow.size())},
                              {"refused", std::to_string(refusedHide.size() + refusedShow.size())},
                              {"unreadable", std::to_string(pass.unreadable)},
                              {"followed", std::to_string(pass.follows.size())},
                              {"keptFocused", std::to_string(pass.keptFocused)},
                              {"unresponsiveApps", std::to_string(pass.unresponsive.size())}});
    if (pass.keptFocused > 0) layerHidingKeptFocusedWindow_.withLock([](bool& kept) { kept = true; });
    const auto follower = ruleLayerFollower_.withLock([](const auto& stored) { return stored; });
    if (follower) {
        for (const auto& request : pass.follows) follower(request);
    }
    if (model_.windowRules().hasLivePendingRuleLayerFollows()) scheduleLayerHidingReconciliation(kLayerHidingDeferral);
}

}  // namespace corvane
