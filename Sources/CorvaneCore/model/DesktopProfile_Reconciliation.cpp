// Bringing a Desktop's runtime layers in line with its stored layer set, and
// moving the windows of one layer into another, without losing a window.

#include <algorithm>
#include <set>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {
namespace {

// The stored order of ids, restricted to the merged windows that entered the
// stack and with each id once at its latest occurrence, oldest first.
std::vector<Uuid> incomingHistory(const std::vector<Uuid>& history, const std::set<Uuid>& incoming) {
    std::vector<Uuid> result;
    std::set<Uuid> kept;
    // Walking from newest to oldest makes the first hit of an id its latest occurrence, and the
    // final reverse restores oldest first. History A, B, A, C with A and B incoming collects A,
    // then B, and returns B, A.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (incoming.contains(*entry) && kept.insert(*entry).second) result.push_back(*entry);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace

// Builds newLayers in step with set.layers, index for index, and installs it only at the end, so
// layers_ stays readable as the old state throughout. Returns false, leaving layers_ uninstalled,
// when nothing differed.
bool DesktopProfile::reconcileLayers(const DesktopLayerSet& storedSet) {
    const DesktopLayerSet set = usableLayerSet(storedSet);
    const auto& main = layers_.front();
    // The runtime Main layer may stand in for a stored Main with another id only while the set
    // doesn't use its id. Otherwise one runtime layer could answer for two stored ones.
    const bool mainIsReusable = !set.layerWithID(main->id()).has_value();

    std::vector<std::shared_ptr<DesktopLayer>> matched;
    for (const auto& configuration : set.layers) {
        const auto existing = layerWithID(configuration.id);
        // An id match counts only if both sides agree on being Main. A layer whose role differs
        // gets no match by id.
        if (existing && existing->isMain() == configuration.isMain) {
            matched.push_back(existing);
        } else {
            matched.push_back(configuration.isMain && mainIsReusable ? main : nullptr);
        }
    }
    // Matching is by pointer, so a Main layer reused under a new id is not counted as removed.
    // With runtime layers M, A, B and a set naming M and B, only A lands here.
    std::vector<std::shared_ptr<DesktopLayer>> removed;
    std::copy_if(layers_.begin(), layers_.end(), std::back_inserter(removed),
                 [&matched](const auto& layer) { return std::find(matched.begin(), matched.end(), layer) == matched.end(); });

    const auto active = activeLayer();
    // The first stored layer becomes active unless the loop finds the old active layer among the
    // matches. Reading front() needs a set with at least one layer.
    Uuid newActiveLayerID = set.layers.front().id;
    bool activeKept = false;
    bool changed = false;
    std::vector<std::shared_ptr<DesktopLayer>> newLayers;
    for (std::size_t index = 0; index < set.layers.size(); ++index) {
        const auto& configuration = set.layers[index];
        const auto& match = matched[index];
        std::shared_ptr<DesktopLayer> layer;
        if (match && match->id() == configuration.id) {
            if (match->name() != configuration.name) {
                match->setName(configuration.name);
                changed = true;
            }
            layer = match;
        } else if (match) {
            // The stored Main layer has another id (after an import, say):
            // a Main layer under the stored id takes over everything.
            layer = makeFreshLayer(configuration.id, configuration.name, configuration.isMain);
            // The old Main is in matched, so the merge loop below passes over it and its windows
            // arrive only through this captured state.
            layer->restoreLayoutState(match->captureLayoutState(std::nullopt));
            changed = true;
        } else {
            layer = materializeLayer(configuration);
            changed = true;
        }
        if (match && match == active) {
            // Takes the stored id, not the id of the old layer, because the two differ when a Main
            // layer was replaced.
            newActiveLayerID = configuration.id;
            activeKept = true;
        }
        newLayers.push_back(std::move(layer));
    }

    // Runs after newLayers is complete, since its front layer receives the windows, and before
    // reshaping, so that an inactive receiver is captured with them. An empty layer needs no
    // merge; its absence is noticed by the comparison below.
    for (const auto& layer : removed) {
        if (layer->runtimeWindowRegistry()->windowsByID().empty()) continue;
        mergeWindows(*layer, *newLayers.front());
        rememberedLayers_.forgetLayer(layer->id());
        changed = true;
    }
    // Compares layer pointers in order, so a mere reordering from M, A, B to M, B, A counts as a
    // change too.
    if (newLayers != layers_ || newActiveLayerID != activeLayerID_) changed = true;
    reshapeInactiveLayers(set, newLayers, newActiveLayerID, changed);
    if (!changed) return false;

    installLayers(std::move(newLayers), newActiveLayerID);
    // The focus belonged to a layer that was not carried over. This must follow installLayers, so
    // that activeLayer() is looked up in the new set.
    if (!activeKept) {
        setFocusedWindowTrackingID(std::nullopt);
        activeLayer()->setFocusedWorkAreaID(std::nullopt);
    }
    return true;
}

// The active layer is never re-shaped here: its WorkAreas change only
// through the Desktop's layout operations.
void DesktopProfile::reshapeInactiveLayers(const DesktopLayerSet& set, const std::vector<std::shared_ptr<DesktopLayer>>& newLayers,
                                           const Uuid& newActiveLayerID, bool& changed) const {
    for (std::size_t index = 0; index < set.layers.size(); ++index) {
        const auto& configuration = set.layers[index].configuration;
        const auto& layer = newLayers[index];
        if (layer->id() == newActiveLayerID || layer->desktopConfiguration() == configuration) continue;
        if (auto shaped = transitionedLayoutState(layer->captureLayoutState(std::nullopt), configuration, std::nullopt)) {
            layer->restoreLayoutState(*shaped);
        }
        changed = true;
    }
}

// Projects the source's stacks onto the destination's configuration, empties the source, fills the
// destination's stacks, then places the leftovers. The result maps each window that entered a
// stack to its WorkArea; windows left unassigned or already held there are not in it.
std::map<Uuid, std::int64_t> DesktopProfile::mergeWindows(DesktopLayer& source, DesktopLayer& destination) {
    CORVANE_PRECONDITION(&source != &destination, "merging a layer's windows into itself");
    // Has to be captured before the removal loop, which takes the windows out of the source
    // registry.
    const auto projected = transitionedLayoutState(source.captureLayoutState(std::nullopt), destination.desktopConfiguration(), std::nullopt);

    const auto& sourceRegistry = *source.runtimeWindowRegistry();
    // Both maps are copies: the loop below removes entries from the registry while walking this
    // one, and the placements are needed again at the end.
    const ProfileWindowRegistry::WindowMap departing = sourceRegistry.windowsByID();
    const ProfileWindowRegistry::PlacementMap departingPlacements = sourceRegistry.placementsByID();
    for (const auto& [trackingID, window] : departing) source.runtimeWindowRegistry()->removeWindow(trackingID);

    auto& registry = *destination.runtimeWindowRegistry();
    std::map<Uuid, std::int64_t> entered;
    if (projected) {
        for (const auto& [workAreaID, area] : projected->workAreas) {
            const auto target = destination.workAreas().find(workAreaID);
            // Windows of an area the destination lacks are not lost; they reach the last loop
            // without an entry in entered.
            if (target == destination.workAreas().end()) continue;
            const auto existing = target->second->windows();
            std::set<Uuid> existingIDs;
            for (const auto& window : existing) existingIDs.insert(window->trackingID());

            std::vector<std::shared_ptr<ManagedWindow>> incoming;
            std::set<Uuid> incomingIDs;
            for (const auto& window : area.windows) {
                if (existingIDs.contains(window->trackingID())) continue;
                incoming.push_back(window);
                incomingIDs.insert(window->trackingID());
            }
            if (incoming.empty()) continue;

            // Existing windows go first so that the destination's focused index still points at
            // the same window. With X, Y focused at 1 and Z incoming, the stack is X, Y, Z and 1
            // is still Y.
            auto stack = existing;
            stack.insert(stack.end(), incoming.begin(), incoming.end());
            if (!existing.empty()) {
                // The destination keeps its own front window and history.
                registry.replaceStack(stack, target->second->focusedIndex(), std::nullopt, workAreaID, nativeSpaceID_);
            } else {
                // In an empty area the projected front window is looked up by identity among the
                // incoming ones. An index outside the projected stack, such as 5 for three
                // windows, falls back to 0.
                int focusedIndex = 0;
                if (area.focusedIndex >= 0 && area.focusedIndex < static_cast<int>(area.windows.size())) {
                    const auto& focused = area.windows[static_cast<std::size_t>(area.focusedIndex)];
                    const auto position = std::find(incoming.begin(), incoming.end(), focused);
                    if (position != incoming.end()) focusedIndex = static_cast<int>(position - incoming.begin());
                }
                registry.replaceStack(stack, focusedIndex, incomingHistory(area.activationHistory, incomingIDs), workAreaID, nativeSpaceID_);
            }
            destination.setRestorationState(WorkAreaRestorationState::none, workAreaID);
            for (const auto& window : incoming) entered.emplace(window->trackingID(), workAreaID);
        }
    }

    for (const auto& [trackingID, window] : departing) {
        if (entered.contains(trackingID)) continue;
        // A window the destination already shows in a stack stays there.
        const auto held = registry.placementsByID().find(trackingID);
        if (held != registry.placementsByID().end() && held->second.isAssigned()) continue;
        // An unassigned placement moves over as it was. An assigned or absent one becomes
        // unassigned with noDestination, because the window entered no stack here.
        const auto placement = departingPlacements.find(trackingID);
        const bool keepsPlacement = placement != departingPlacements.end() && !placement->second.isAssigned();
        registry.setPlacement(keepsPlacement ? placement->second : WindowPlacement::unassigned(UnassignedReason::noDestination), window);
    }
    return entered;
}

}  // namespace corvane
