/*
 * Passes layer-hiding requests on to the layout manager's layers, holding the manager only for the
 * length of one call and doing nothing once it is gone. Restoring comes in two forms that meet in
 * the same call on the layers: one already has Space keys, the other has numeric ids that are
 * first looked up in the current Space snapshot.
 */
#include "CorvaneCore/layers/LayoutManagerLayerHiding.hpp"

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

void LayoutManagerLayerHiding::reconcileLayerHiding() {
    if (const auto manager = layoutManager_.lock()) manager->layers().reconcileLayerHiding();
}

void LayoutManagerLayerHiding::stopLayerHiding() {
    const auto manager = layoutManager_.lock();
    if (!manager) return;
    // Set directly under the flag's own lock, so stopping does not wait for the model queue.
    manager->layers().layerHidingStopped_.withLock([](bool& stopped) { stopped = true; });
    manager->collaborators().log.trace("layer.hiding.stopped");
}

void LayoutManagerLayerHiding::restoreHiddenLayerWindows(const std::optional<std::set<std::uint64_t>>& nativeSpaceIDs, std::optional<double> waitingUpTo,
                                                         const std::string& cause) {
    const auto manager = layoutManager_.lock();
    if (!manager) return;
    // Without ids this stays empty, which the layers take as every showing Desktop. Given ids
    // always produce a set, even an empty one, so ids that match nothing never widen the request
    // to all Desktops. With ids {7, 9} and only 7 listed, the set holds just the key of Space 7.
    std::optional<std::set<std::string>> keys;
    if (nativeSpaceIDs) {
        keys.emplace();
        for (const auto& space : manager->spaceSnapshot().allSpaces) {
            if (nativeSpaceIDs->contains(space.managedSpaceID)) keys->insert(space.key());
        }
    }
    manager->layers().restoreHiddenLayerWindows(keys, waitingUpTo, cause);
}

void LayoutManagerLayerHiding::restoreHiddenLayerWindows(const std::set<std::string>& nativeSpaceIDs, const std::optional<double>& waitingUpTo,
                                                         const std::string& cause) {
    if (const auto manager = layoutManager_.lock()) manager->layers().restoreHiddenLayerWindows(nativeSpaceIDs, waitingUpTo, cause);
}

}  // namespace corvane
