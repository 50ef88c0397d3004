// The windows hidden by layers across launches: saving the hidden set,
// adopting what a previous run left minimised, and enrolling saved windows
// when a Desktop gets its first model.

#include <map>
#include <unordered_set>

#include "CorvaneCore/layers/LayerWindowNumbers.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

// The Desktop's own memory of the window comes before the placement saved by the previous run. A
// null result means this Desktop knows no layer for it, which says nothing about the others.
std::shared_ptr<DesktopLayer> hiddenEnrollmentLayer(const DesktopProfile& profile, const NativeWindowIdentity& identity,
                                                    const WindowPlacementStore* placements) {
    if (auto remembered = profile.rememberedLayer(identity)) return remembered;
    if (!placements) return nullptr;
    const auto previous = placements->previousLayer(identity, profile.nativeSpaceID());
    if (!previous) return nullptr;
    // When the saved placement has a layer id, that id alone decides and the main-layer mark is
    // not consulted. The mark only serves placements saved without an id, and it leads to the
    // first layer in the profile's list.
    if (previous->layerID) return profile.layerWithID(*previous->layerID);
    return previous->isMain ? profile.layers().front() : nullptr;
}

// Tries the saved work area, then the layer's selected one, then its primary one, and takes the
// first that the layer really has. Without a result the window is not enrolled.
std::optional<std::int64_t> hiddenEnrollmentWorkArea(const DesktopProfile& profile, const DesktopLayer& layer, const NativeWindowIdentity& identity,
                                                     const WindowPlacementStore* placements) {
    const auto& workAreas = layer.workAreas();
    if (placements) {
        const auto saved = placements->previousPlacement(identity, profile.nativeSpaceID(), SavedPlacementLayer::of(layer));
        // The layout may have changed since the placement was saved. If it names area 4 and the
        // layer now has only 1 to 3, the selected area is used instead.
        if (saved && workAreas.contains(saved->workAreaID)) return saved->workAreaID;
    }
    if (workAreas.contains(layer.selectedWorkAreaID())) return layer.selectedWorkAreaID();
    if (workAreas.contains(layer.primaryWorkAreaID())) return layer.primaryWorkAreaID();
    return std::nullopt;
}

// Whether any Desktop knows a layer for the window: one remembers it, or the
// previous run saved a placement of it.
bool hiddenEnrollmentLayerKnownAnywhere(const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const NativeWindowIdentity& identity,
                                        const WindowPlacementStore* placements) {
    for (const auto& profile : profiles) {
        if (profile->rememberedLayer(identity)) return true;
    }
    return placements && placements->holdsExactEntry(identity);
}

}  // namespace

LayoutManagerLayers::Windows LayoutManagerLayers::allLayerWindows() const {
    Windows windows;
    for (const auto& profile : collaborators_.runtime->components().profileStore->loadedProfiles()) {
        const auto ofProfile = profile->allRuntimeWindows();
        windows.insert(windows.end(), ofProfile.begin(), ofProfile.end());
    }
    return windows;
}

// The saved set joins three sources: keys from the previous run that are still unresolved, windows
// now recorded as hidden, and Desktops still owed a back-layer adoption. The last are written with
// a prefix that keeps them apart from window entries.
std::set<std::string> LayoutManagerLayers::layerHiddenWindowEntries(const Windows& modelWindows) const {
    const auto owed = collaborators_.runtime->backLayerAdoptionsOwed(collaborators_.runtime->components().profileStore->layeredNativeSpaceIDs());
    return collaborators_.runtime->lifecycle().withLock([&](const WorkspaceModelRuntime::LifecycleState& state) {
        // Starting from the unresolved keys keeps a save from dropping windows that no Desktop has
        // matched yet; they would otherwise be forgotten while still minimised.
        std::set<std::string> entries = state.unresolvedSavedHiddenWindowKeys;
        for (const auto& window : modelWindows) {
            if (!state.layerHiddenTrackingIDs.contains(window->trackingID())) continue;
            // An entry is made of process id and window number, so a hidden window without a
            // number cannot be saved.
            if (const auto number = layerWindowNumber(*window)) entries.insert(LayerHiddenWindowStore::entry(window->pid(), *number));
        }
        for (const auto& id : owed) entries.insert(LayerHiddenWindowStore::kOwedBackLayerAdoptionPrefix + id);
        return entries;
    });
}

void LayoutManagerLayers::saveLayerHiddenEntries(const std::set<std::string>& entries) const {
    const auto store = collaborators_.runtime->layerHiddenWindowStore();
    if (store && store->save) store->save(entries);
}

// Pruning works on the windows of all loaded profiles and happens even where there is no store to
// save to. It comes before the entries are built, so the save sees the pruned record.
void LayoutManagerLayers::persistLayerHiddenWindows() {
    const Windows windows = allLayerWindows();
    std::set<Uuid> inModel;
    for (const auto& window : windows) inModel.insert(window->trackingID());
    collaborators_.runtime->pruneLayerHidden(inModel);
    if (!collaborators_.runtime->layerHiddenWindowStore()) return;
    saveLayerHiddenEntries(layerHiddenWindowEntries(windows));
}

void LayoutManagerLayers::adoptSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) {
    // Tested before the claim, so a Desktop without its first model makes none.
    if (!profile->isInitialized()) return;
    const auto adoption = collaborators_.runtime->claimSavedHiddenWindowAdoption(profile->nativeSpaceID());
    if (!adoption) return;

    Windows candidates;
    // The claim comes in two forms. With saved keys, the candidates are the windows whose process
    // id and number match one of them; otherwise every window in a back layer is a candidate.
    if (const auto* saved = std::get_if<SavedHiddenWindowAdoption::Saved>(&adoption->value)) {
        for (const auto& window : profile->allRuntimeWindows()) {
            const auto number = layerWindowNumber(*window);
            if (number && saved->windowKeys.contains(LayerHiddenWindowStore::entry(window->pid(), *number))) candidates.push_back(window);
        }
    } else {
        for (const auto& layer : profile->layers()) {
            // The active layer's windows are meant to be on show, so a minimised one there is not
            // taken for one a layer hid.
            if (layer->id() == profile->activeLayerID()) continue;
            const auto windows = layer->allWindows();
            candidates.insert(candidates.end(), windows.begin(), windows.end());
        }
    }

    std::set<Uuid> adopted;
    std::set<std::string> resolved;
    for (const auto& window : candidates) {
        // Being a candidate is not enough: the window must be read as minimised right now. One
        // that is not, or cannot be read, is not recorded as hidden, and its key is not resolved
        // here.
        if (collaborators_.accessibility.readMinimized(*window).minimized != true) continue;
        adopted.insert(window->trackingID());
        if (const auto number = layerWindowNumber(*window)) resolved.insert(LayerHiddenWindowStore::entry(window->pid(), *number));
    }
    // The ids are recorded before the saved keys are resolved. layerHiddenWindowEntries joins both
    // sets, so a save falling between the two steps still includes these windows; in the reverse
    // order it could miss them.
    collaborators_.runtime->lifecycle().withLock([&](WorkspaceModelRuntime::LifecycleState& state) {
        state.layerHiddenTrackingIDs.insert(adopted.begin(), adopted.end());
    });
    collaborators_.runtime->resolveSavedHiddenWindowKeys(resolved);
    if (adopted.empty()) return;
    collaborators_.log.trace("layer.hidden.adopted", {},
                             {{"profileID", profile->nativeSpaceID()}, {"windowCount", std::to_string(adopted.size())}});
}

// Windows that refuse to come back keep their saved key, so a later enrolment can try them again.
// The hidden set is saved anew only if at least one window was shown.
void LayoutManagerLayers::showLayerlessSavedHiddenWindows(const Windows& windows) {
    // No Desktop would ever show such a window again: it comes back now
    // rather than stay minimised and untracked.
    const auto refused = setLayerHidden(false, windows, "saved-without-layer");
    std::set<std::string> shown;
    for (const auto& window : windows) {
        // Every window passed in must have a window id, since the key to resolve is built from it.
        if (!refused.contains(window->trackingID())) shown.insert(LayerHiddenWindowStore::entry(window->pid(), *window->windowID()));
    }
    collaborators_.runtime->resolveSavedHiddenWindowKeys(shown);
    if (!shown.empty()) persistLayerHiddenWindows();
}

// Looks up the minimised windows behind the unresolved keys and places each in the layer and work
// area this Desktop knows for it. It neither records them as hidden nor resolves their keys;
// adoptSavedHiddenWindows does both, finding them through the keys still open. The result is the
// number of windows placed.
int LayoutManagerLayers::enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) {
    const auto unresolved = collaborators_.runtime->lifecycle().withLock(
        [](const WorkspaceModelRuntime::LifecycleState& state) { return state.unresolvedSavedHiddenWindowKeys; });
    // Grouping by process lets each process be asked once for all its windows. Entries that give
    // no address are passed over.
    std::map<std::int32_t, std::unordered_set<std::int64_t>> windowIDsByProcess;
    for (const auto& entry : unresolved) {
        if (const auto address = LayerHiddenWindowStore::address(entry)) windowIDsByProcess[address->first].insert(address->second);
    }
    if (windowIDsByProcess.empty()) return 0;

    const auto profiles = collaborators_.runtime->components().profileStore->loadedProfiles();
    // Identities are gathered from every loaded Desktop, not just this one, so a window already
    // modelled elsewhere is not placed a second time.
    std::vector<NativeWindowIdentity> known;
    for (const auto& each : profiles) {
        for (const auto& window : each->allWindows()) {
            if (auto identity = window->nativeWindowIdentity()) known.push_back(*identity);
        }
    }
    const WindowPlacementStore* placements = model_.placementMemory().windowPlacementStore().get();
    const auto& stateStore = *collaborators_.runtime->components().workspaceStateStore;

    int enrolled = 0;
    Windows layerless;
    for (const auto& [pid, windowIDs] : windowIDsByProcess) {
        for (const auto& window : collaborators_.accessibility.minimizedWindows(pid, windowIDs)) {
            const auto identity = window->nativeWindowIdentity();
            if (!identity || std::find(known.begin(), known.end(), *identity) != known.end()) continue;
            const auto layer = hiddenEnrollmentLayer(*profile, *identity, placements);
            if (!layer) {
                // Two cases end here. If another Desktop remembers the window or a placement was
                // saved, it stays minimised for a later enrolment; if nobody knows a layer for it,
                // it is set aside to be shown after the loop.
                if (!hiddenEnrollmentLayerKnownAnywhere(profiles, *identity, placements)) layerless.push_back(window);
                continue;
            }
            const auto workAreaID = hiddenEnrollmentWorkArea(*profile, *layer, *identity, placements);
            if (!workAreaID) continue;

            // Read before the commit, as the revision to return to afterwards.
            const WorkspaceProfileRevision before = profile->revision();
            const bool intoActiveLayer = layer->id() == profile->activeLayerID();
            const AutomaticUpdateProposal proposal{
                .eventID = 0,
                .spaceDescriptor = profile->nativeSpaceID(),
                .mutations = {intoActiveLayer
                                  ? AutomaticMutation::place(pid, window->windowID(), profile->nativeSpaceID(), *workAreaID)
                                  : AutomaticMutation::placeInLayer(pid, window->windowID(), profile->nativeSpaceID(), layer->id(), *workAreaID)},
                .withholdingReason = std::nullopt,
            };
            // The window is handed over under the same process id and window id that the mutation
            // names, which is how the two are matched. A back layer needs the mutation that
            // carries a layer id; the plain one serves the active layer.
            stateStore.commit(proposal, profile, {{AutomaticWindowKey{pid, window->windowID()}, window}}, {}, {}, true, false);
            // Enrolment leaves the Desktop's revision where it was.
            if (profile->revision() != before) profile->restoreUnpublishedRevision(before);
            // Added at once, so that the same window turning up again later in these loops is
            // skipped.
            known.push_back(*identity);
            ++enrolled;
        }
    }
    // Runs even if no window was placed. With an empty list nothing is shown and nothing is saved.
    showLayerlessSavedHiddenWindows(layerless);
    if (enrolled > 0) {
        collaborators_.log.trace("layer.hidden.enrolled", {},
                                 {{"profileID", profile->nativeSpaceID()}, {"windowCount", std::to_string(enrolled)}});
    }
    return enrolled;
}

}  // namespace corvane
