#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {

std::shared_ptr<WorkArea> LayoutManagerPlacementMemory::savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                                               const std::shared_ptr<DesktopLayer>& layer) const {
    const auto manager = manager_.lock();
    return manager ? manager->savedPlacementWorkArea(window, profile, layer) : nullptr;
}

std::optional<std::int64_t> LayoutManagerPlacementMemory::savedSelectedWorkAreaID(const DesktopProfile& profile) const {
    const auto manager = manager_.lock();
    return manager ? manager->savedSelectedWorkAreaID(profile) : std::nullopt;
}

std::shared_ptr<DesktopLayer> LayoutManagerPlacementMemory::startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const {
    const auto manager = manager_.lock();
    return manager ? manager->startupRecoveryLayer(window, profile) : nullptr;
}

std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> LayoutManagerPlacementMemory::backLayerDestination(
    const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const Rect& frame) const {
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return manager->backLayerDestination(window, profile, layer, frame);
}

void LayoutManagerPlacementMemory::restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile) {
    const auto manager = manager_.lock();
    if (manager && layer && profile) manager->restoreSavedStackOrder(*layer, *profile);
}

}  // namespace corvane
