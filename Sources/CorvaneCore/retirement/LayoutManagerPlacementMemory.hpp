#pragma once

// The placement memory's operations as window enrollment reaches them: each
// forwards to the layout manager's placement concern. Holds the manager
// weakly (the manager holds this object); once it is gone every operation
// answers none.

#include <memory>

#include "CorvaneCore/retirement/WindowPlacementMemoryLayoutOperations.hpp"

namespace corvane {

class LayoutManager;

class LayoutManagerPlacementMemory final : public WindowPlacementMemoryLayoutOperations {
public:
    explicit LayoutManagerPlacementMemory(std::weak_ptr<LayoutManager> manager) : manager_(std::move(manager)) {}

    std::shared_ptr<WorkArea> savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                     const std::shared_ptr<DesktopLayer>& layer) const override;
    std::optional<std::int64_t> savedSelectedWorkAreaID(const DesktopProfile& profile) const override;
    std::shared_ptr<DesktopLayer> startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const override;
    std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> backLayerDestination(
        const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const Rect& frame) const override;
    void restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile) override;

private:
    std::weak_ptr<LayoutManager> manager_;
};

}  // namespace corvane
