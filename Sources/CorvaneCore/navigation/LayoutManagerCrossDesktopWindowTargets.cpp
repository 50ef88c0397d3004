/*
 * Resolves a search result to the place its window has now, then carries out the steps that lead
 * there. Resolution runs on the model queue and checks the Desktop, the profile and finally the
 * window, throwing when one is gone. The resulting target is what the staging, activation and
 * layer-switch calls take. Staging goes to the arrival object, and switching a visible Desktop's
 * layer goes to the selection object.
 */
#include "CorvaneCore/navigation/LayoutManagerCrossDesktopWindowTargets.hpp"

#include <algorithm>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/navigation/LayoutManagerBackLayerArrival.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearchSelection.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {
namespace {

// Managed Desktop keys are this prefix followed by the Space's uuid, so uuid "AB12" gives
// "display:any|space-uuid:AB12". They name no particular display.
constexpr const char* kManagedSpaceKeyPrefix = "display:any|space-uuid:";

// The listed Desktop whose management key is the item's.
std::optional<NativeSpaceInfo> listedDesktop(const NativeSpaceSnapshot& snapshot, const std::string& nativeSpaceID) {
    const auto found = std::ranges::find_if(snapshot.allSpaces, [&](const NativeSpaceInfo& space) {
        // Spaces without a display or uuid are passed over; an empty uuid would otherwise produce
        // the bare prefix as a key.
        return space.kind.isDesktop() && !space.displayIdentifier.empty() && !space.uuid.empty() && kManagedSpaceKeyPrefix + space.uuid == nativeSpaceID;
    });
    if (found == snapshot.allSpaces.end()) return std::nullopt;
    return *found;
}

}  // namespace

CrossDesktopWindowTarget LayoutManagerCrossDesktopWindowTargets::crossDesktopWindowTarget(const DesktopWindowSearchItem& item) {
    return services_.runtime->queue()->syncResult([&] { return resolveOnModelQueue(item); });
}

// The item may be older than the model, so its layer and WorkArea are not relied on: only its
// Desktop, tracking id and pid are used for the lookup. A missing or uninitialized Desktop and a
// missing window raise different errors.
CrossDesktopWindowTarget LayoutManagerCrossDesktopWindowTargets::resolveOnModelQueue(const DesktopWindowSearchItem& item) const {
    auto& store = *services_.runtime->components().profileStore;
    const auto spaces = store.spaceProvider().spaceSnapshot();
    const auto space = listedDesktop(spaces, item.nativeSpaceID);
    if (!space) throw CommandPaletteSessionError::desktopChanged();
    const auto profile = store.profilesBySpaceID().find(item.nativeSpaceID);
    if (profile == store.profilesBySpaceID().end() || !profile->second->isInitialized()) throw CommandPaletteSessionError::desktopChanged();

    std::optional<CrossDesktopWindowTarget> target;
    for (const auto& layer : profile->second->layers()) {
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            const auto stack = workArea->windows();
            const bool holds = std::ranges::any_of(stack, [&](const auto& window) {
                // The pid must match along with the tracking id, so an entry that now belongs to
                // another process is not accepted.
                return window->trackingID() == item.window.trackingID && window->pid() == item.window.pid;
            });
            if (!holds) continue;
            // Built from the layer and WorkArea where the window was found, so a window moved
            // since the search is still reached. The first match ends both loops.
            target = CrossDesktopWindowTarget{.nativeSpaceID = profile->second->nativeSpaceID(),
                                              .desktopNumber = space->desktopIndex,
                                              .trackingID = item.window.trackingID,
                                              .pid = item.window.pid,
                                              .layerID = layer->id(),
                                              .workAreaID = workAreaID,
                                              .isInActiveLayer = layer->id() == profile->second->activeLayerID()};
            break;
        }
        if (target) break;
    }
    if (!target) throw WindowError::ambiguousFocusedWindow("selected window is no longer available");

    const auto activeKey = store.spaceProvider().activeSpaceInfo();
    const bool isActive = activeKey && activeKey->key() == target->nativeSpaceID;
    // True for a Desktop that is shown but not active. With A active on one display and B shown on
    // another, B gives true, while A and a Desktop not shown give false. If no active Space is
    // known, a shown Desktop counts as being elsewhere.
    target->isVisibleOnAnotherDisplay =
        !isActive && std::ranges::any_of(spaces.currentSpaces, [&](const NativeSpaceInfo& shown) { return shown.key() == target->nativeSpaceID; });
    return *target;
}

void LayoutManagerCrossDesktopWindowTargets::stageDesktopArrival(const CrossDesktopWindowTarget& target) { services_.arrival->stageDesktopArrival(target); }

// Only the lookup runs on the model queue. The accessibility call comes after it, so the queue is
// not held meanwhile, and the shared pointer keeps the window alive. A window that is gone is
// silently skipped.
void LayoutManagerCrossDesktopWindowTargets::prepareActivation(const CrossDesktopWindowTarget& target) {
    const auto window = services_.runtime->queue()->syncResult([&]() -> std::shared_ptr<ManagedWindow> {
        const auto& profiles = services_.runtime->components().profileStore->profilesBySpaceID();
        const auto profile = profiles.find(target.nativeSpaceID);
        if (profile == profiles.end()) return nullptr;
        // Searches the profile's runtime windows and not just the target's WorkArea, so a window
        // that changed layer or WorkArea after resolution is still prepared.
        for (const auto& candidate : profile->second->allRuntimeWindows()) {
            if (candidate->trackingID() == target.trackingID && candidate->pid() == target.pid) return candidate;
        }
        return nullptr;
    });
    if (window) services_.accessibility.prepareActivation(*window);
}

// For a Desktop already on screen no Space change will come to consume an arrival, so the layer
// switch is requested directly. The text describes the request, not its outcome; the event name
// passed along is for a failure.
std::string LayoutManagerCrossDesktopWindowTargets::focusBackLayerWindowOnVisibleDesktop(const CrossDesktopWindowTarget& target) {
    services_.selection->activateFindWindowsBackLayer(target.layerID, target.nativeSpaceID, target.trackingID, "find-windows.back-layer-switch-failed");
    return "Switching to the window's layer.";
}

}  // namespace corvane
