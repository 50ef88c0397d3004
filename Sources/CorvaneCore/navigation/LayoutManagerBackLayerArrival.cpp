/*
 * Stages a chosen window so that its Desktop presents it on arrival. An active-layer target is
 * committed as focus at once, while a back-layer target is stored in the runtime with a deadline
 * and later taken by the Space change. Each stored arrival also schedules a check on the model
 * queue that may hide the window again. Deadlines and lookups use the same runtime uptime clock.
 */
#include "CorvaneCore/navigation/LayoutManagerBackLayerArrival.hpp"

#include <algorithm>

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

// The constructor is private, so it is called here directly. The object must be owned by a shared
// pointer, because the delayed check relies on weak_from_this.
std::shared_ptr<LayoutManagerBackLayerArrival> LayoutManagerBackLayerArrival::make(Services services) {
    return std::shared_ptr<LayoutManagerBackLayerArrival>(new LayoutManagerBackLayerArrival(std::move(services)));
}

double LayoutManagerBackLayerArrival::now() const { return services_.runtime->clock().uptime(); }

void LayoutManagerBackLayerArrival::stageDesktopArrival(const CrossDesktopWindowTarget& target) {
    services_.runtime->queue()->sync([&] { stageOnModelQueue(target); });
}

void LayoutManagerBackLayerArrival::stageOnModelQueue(const CrossDesktopWindowTarget& target) {
    const auto& profiles = services_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(target.nativeSpaceID);
    if (found == profiles.end()) return;
    const auto& profile = found->second;

    // The arrival's deadline is set from the current uptime: staged at 100.0 it ends at 103.5, and
    // the check is due at about 103.7. The check gets its own copy, so it can still run after the
    // arrival has been consumed or replaced.
    if (!target.isInActiveLayer) {
        const PendingBackLayerArrival arrival{target.nativeSpaceID, target.layerID, target.trackingID, target.pid, now() + kArrivalLifetime};
        services_.runtime->setPendingBackLayerArrival(arrival);
        scheduleUnarrivedBackLayerTargetCheck(arrival);
        return;
    }

    const auto& workAreas = profile->activeLayer()->workAreas();
    const auto workArea = workAreas.find(target.workAreaID);
    if (workArea == workAreas.end()) return;
    const auto stack = workArea->second->windows();
    // The target was resolved earlier, so the window is looked up again in its WorkArea. It may
    // have closed or moved since.
    const auto window = std::ranges::find_if(stack, [&](const auto& candidate) { return candidate->trackingID() == target.trackingID; });
    if (window == stack.end()) return;
    // Selection and focused entry in one committed change, so revision
    // checks of an open palette or a running command see it.
    const auto& store = *services_.runtime->components().workspaceStateStore;
    if (!store.commitFocus(**window, target.workAreaID, profile, /*updateSelection=*/true, /*recordsActivation=*/false, /*publishesRevision=*/true)) return;
    // Dropped only after the commit succeeded. An older back-layer arrival left in place could
    // switch layers on arrival and override the focus just staged.
    services_.runtime->setPendingBackLayerArrival(std::nullopt);
    services_.log.trace("find-windows.arrival-staged", {}, {{"nativeSpaceID", target.nativeSpaceID}, {"workArea", std::to_string(target.workAreaID)}},
                        services_.log.desktop());
}

bool LayoutManagerBackLayerArrival::hasPendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) const {
    if (!nativeSpaceID) return false;
    return services_.runtime->pendingBackLayerArrival(*nativeSpaceID, now()).has_value();
}

void LayoutManagerBackLayerArrival::consumePendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) {
    if (!nativeSpaceID) return;
    // Taken out before the switch starts, so a second notice of the same Space change finds
    // nothing and does not start another switch.
    const auto arrival = services_.runtime->takePendingBackLayerArrival(*nativeSpaceID, now());
    if (!arrival) return;
    services_.activateBackLayer(arrival->layerID, arrival->nativeSpaceID, arrival->trackingID, "find-windows.back-layer-arrival-failed");
}

void LayoutManagerBackLayerArrival::scheduleUnarrivedBackLayerTargetCheck(const PendingBackLayerArrival& arrival) {
    // Runs whether or not the arrival was consumed meanwhile: it acts only
    // on a Desktop still not shown with the layer still in the back.
    services_.runtime->queue()->asyncAfter(kUnarrivedCheckDelay, [weak = weak_from_this(), manager = services_.layoutManager, arrival] {
        const auto self = weak.lock();
        if (self && manager.lock()) self->hideUnarrivedBackLayerTarget(arrival);
    });
}

// Repeats its tests against the current model, since more than three seconds have passed. Any sign
// that the Desktop was reached or the layer changed leaves the window as it is.
void LayoutManagerBackLayerArrival::hideUnarrivedBackLayerTarget(const PendingBackLayerArrival& arrival) {
    const auto layout = services_.layoutManager.lock();
    if (!layout || services_.managementState->isPaused()) return;
    const auto& profiles = services_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(arrival.nativeSpaceID);
    if (found == profiles.end()) return;
    const auto& profile = *found->second;
    if (layout->layers().isLayerHidingDesktopShowing(profile)) return;
    const auto layer = profile.layerWithID(arrival.layerID);
    // A layer that was removed, or has become the active one, no longer calls for hiding.
    if (!layer || layer->id() == profile.activeLayerID()) return;
    const auto windows = layer->allWindows();
    const auto window = std::ranges::find_if(windows, [&](const auto& candidate) { return candidate->trackingID() == arrival.trackingID; });
    // Only a window still recorded as hidden by its layer qualifies; one that was never hidden
    // that way is left to the user.
    if (window == windows.end() || !services_.runtime->isLayerHidden(arrival.trackingID)) return;
    // Goes on only when the window is definitely not minimized. One still in the Dock needs no
    // hiding.
    if (services_.accessibility.readMinimized(**window).minimized != false) return;
    static_cast<void>(layout->layers().setLayerHidden(true, {*window}, "find-windows-unarrived"));
}

}  // namespace corvane
