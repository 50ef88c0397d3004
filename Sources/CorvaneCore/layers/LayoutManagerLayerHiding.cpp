#include "CorvaneCore/layers/LayoutManagerLayerHiding.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutManagerState.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

void LayoutManagerLayerHiding::reconcileLayerHiding() {
    if (const auto manager = layoutManager_.lock()) manager->reconcileLayerHiding();
}

void LayoutManagerLayerHiding::stopLayerHiding() {
    const auto manager = layoutManager_.lock();
    if (!manager) return;
    manager->state_->layerHidingStopped.withLock([](bool& stopped) { stopped = true; });
    manager->collaborators_.log.trace("layer.hiding.stopped");
}

void LayoutManagerLayerHiding::restoreHiddenLayerWindows(const std::optional<std::set<std::uint64_t>>& nativeSpaceIDs, std::optional<double> waitingUpTo,
                                                         const std::string& cause) {
    const auto manager = layoutManager_.lock();
    if (!manager) return;
    std::optional<std::set<std::string>> keys;
    if (nativeSpaceIDs) {
        keys.emplace();
        for (const auto& space : manager->spaceSnapshot().allSpaces) {
            if (nativeSpaceIDs->contains(space.managedSpaceID)) keys->insert(space.key());
        }
    }
    manager->restoreHiddenLayerWindows(keys, waitingUpTo, cause);
}

void LayoutManagerLayerHiding::restoreHiddenLayerWindows(const std::set<std::string>& nativeSpaceIDs, const std::optional<double>& waitingUpTo,
                                                         const std::string& cause) {
    if (const auto manager = layoutManager_.lock()) manager->restoreHiddenLayerWindows(nativeSpaceIDs, waitingUpTo, cause);
}

}  // namespace corvane
