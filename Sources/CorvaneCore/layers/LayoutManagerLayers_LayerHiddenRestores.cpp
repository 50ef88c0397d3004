// Windows a layer hid come back where management lets go of them: at quit,
// on a pause, on a Desktop switched to unmanaged (each on the Desktops the
// user can see), and on a Desktop whose Space the system stopped listing
// for 3.0 s. Hidden windows of other Desktops stay minimised; the saved set
// brings them back after the next launch.

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

constexpr double kVanishedLayerDesktopGrace = 3.0;
// Slightly longer than the grace on purpose. A Desktop first missed at 100.0 is looked at again at
// about 103.1, when 3.1 s have passed and the 3.0 s test holds; a recheck at exactly 3.0 could
// come a touch early and need another round.
constexpr double kVanishedLayerDesktopRecheck = 3.1;

}  // namespace

// The work runs on the runtime's queue. With waitingUpTo the caller blocks until it is done or
// that time is up, and the work goes on even if the wait ends first; without it the call returns
// at once.
void LayoutManagerLayers::restoreHiddenLayerWindows(const std::optional<std::set<std::string>>& nativeSpaceIDs, std::optional<double> waitingUpTo,
                                                    const std::string& cause) {
    auto finished = collaborators_.dispatch.makeSemaphore(0);
    collaborators_.runtime->queue()->async([this, weakModel = model_.weakModelAccess(), nativeSpaceIDs, cause, finished] {
        // The raw this pointer is used only while the model could be locked, and the lock keeps
        // the model alive during the restore.
        if (const auto model = weakModel.lock()) restoreHiddenLayerWindowsOnShowingDesktops(nativeSpaceIDs, cause);
        // Signalled even when the model is gone, so a waiting caller is not held for its full time
        // over work that will not happen.
        finished->signal();
    });
    if (waitingUpTo) finished->wait(*waitingUpTo);
}

// Desktops that count are those now showing on a display and those that vanished from the system's
// list. The vanished ones are taken here without the 3.0 s grace.
void LayoutManagerLayers::restoreHiddenLayerWindowsOnShowingDesktops(const std::optional<std::set<std::string>>& nativeSpaceIDs, const std::string& cause) {
    std::set<std::string> eligible = vanishedLayerDesktopIDs();
    for (const auto& space : model_.spaceSnapshot().currentSpaces) eligible.insert(space.key());
    std::size_t restored = 0;
    std::size_t leftOnOtherDesktops = 0;
    for (const auto& profile : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        // No set of ids means every loaded Desktop is considered; an empty set would let none
        // through.
        if (nativeSpaceIDs && !nativeSpaceIDs->contains(profile->nativeSpaceID())) continue;
        Windows hidden;
        for (const auto& window : profile->allWindows()) {
            if (collaborators_.runtime->isLayerHidden(window->trackingID())) hidden.push_back(window);
        }
        if (hidden.empty()) continue;
        // Windows on a Desktop out of sight are only counted for the log. Bringing them back would
        // change a Desktop the user is not looking at.
        if (!eligible.contains(profile->nativeSpaceID())) {
            leftOnOtherDesktops += hidden.size();
            continue;
        }
        // The user may have brought some back already; an unreadable one is left alone.
        Windows minimised;
        for (const auto& window : hidden) {
            if (collaborators_.accessibility.readMinimized(*window).minimized == true) minimised.push_back(window);
        }
        if (minimised.empty()) continue;
        collaborators_.log.trace("layer.hidden.restoring-desktop", {},
                                 {{"cause", cause}, {"nativeSpaceID", profile->nativeSpaceID()}, {"windowCount", std::to_string(minimised.size())}});
        // setLayerHidden returns the ids it could not change, so they are subtracted: five
        // minimised windows with two refused add 3.
        restored += minimised.size() - setLayerHidden(false, minimised, cause).size();
    }
    collaborators_.log.trace("layer.hidden.restored", {},
                             {{"cause", cause}, {"windowCount", std::to_string(restored)}, {"leftOnOtherDesktops", std::to_string(leftOnOtherDesktops)}});
}

// A Desktop counts as vanished when its profile is loaded, its Space is missing from the list of
// all Spaces, and at least one of its windows is recorded as hidden by a layer. Without the last
// condition, Desktops with nothing to bring back would be timed too.
std::set<std::string> LayoutManagerLayers::vanishedLayerDesktopIDs() const {
    const NativeSpaceSnapshot snapshot = model_.spaceSnapshot();
    // Without a list to compare with, no Desktop counts as gone.
    if (snapshot.allSpaces.empty()) return {};
    std::set<std::string> known;
    for (const auto& space : snapshot.allSpaces) known.insert(space.key());
    std::set<std::string> vanished;
    for (const auto& profile : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        if (known.contains(profile->nativeSpaceID())) continue;
        const auto windows = profile->allWindows();
        if (std::ranges::any_of(windows, [&](const auto& window) { return collaborators_.runtime->isLayerHidden(window->trackingID()); })) {
            vanished.insert(profile->nativeSpaceID());
        }
    }
    return vanished;
}

// Keeps a first-seen time for each vanished Desktop between calls and restores its windows once
// that time is 3.0 s old. A Space missing from the list only briefly therefore causes no restore.
void LayoutManagerLayers::restoreHiddenWindowsOfVanishedDesktops() {
    const std::set<std::string> vanished = vanishedLayerDesktopIDs();
    const double now = collaborators_.automaticOwnershipUptimeProvider();
    const std::set<std::string> due = vanishedLayerDesktopsFirstSeen_.withLock([&](std::map<std::string, double>& firstSeen) {
        // A Desktop that is listed again loses its first-seen time, so a later disappearance
        // starts a full new grace.
        std::erase_if(firstSeen, [&](const auto& entry) { return !vanished.contains(entry.first); });
        std::set<std::string> ready;
        for (const auto& id : vanished) {
            // try_emplace keeps an existing time. A Desktop first missed at 50.0 still has 50.0 at
            // a call at 52.0, which is 2.0 s and too early; at 53.1 it is ready.
            const double seen = firstSeen.try_emplace(id, now).first->second;
            if (now - seen >= kVanishedLayerDesktopGrace) ready.insert(id);
        }
        return ready;
    });
    // Some Desktops are still within their grace, so another look is scheduled and the restore
    // does not depend on some other event arriving.
    if (due.size() < vanished.size()) scheduleLayerHidingReconciliation(kVanishedLayerDesktopRecheck);

    for (const auto& profile : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        if (!due.contains(profile->nativeSpaceID())) continue;
        Windows minimised;
        for (const auto& window : profile->allWindows()) {
            if (collaborators_.runtime->isLayerHidden(window->trackingID()) && collaborators_.accessibility.readMinimized(*window).minimized == true) {
                minimised.push_back(window);
            }
        }
        if (minimised.empty()) continue;
        const std::set<Uuid> refused = setLayerHidden(false, minimised, "desktop-vanished");
        // No window of a Desktop that is gone stays recorded as hidden.
        collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
            // Once the id is erased, layerHiddenWindowEntries no longer writes this window as one
            // hidden by a layer.
            for (const auto& id : refused) state.layerHiddenTrackingIDs.erase(id);
        });
        collaborators_.log.trace("layer.hidden.vanished-desktop-restored", {},
                                 {{"nativeSpaceID", profile->nativeSpaceID()}, {"windowCount", std::to_string(minimised.size() - refused.size())}});
    }
    if (due.empty()) return;
    // The times of all handled Desktops go, including those that had no minimised window. One that
    // still counts as vanished at the next call begins a new grace rather than being handled again
    // at once.
    vanishedLayerDesktopsFirstSeen_.withLock([&](std::map<std::string, double>& firstSeen) {
        for (const auto& id : due) firstSeen.erase(id);
    });
}

}  // namespace corvane
