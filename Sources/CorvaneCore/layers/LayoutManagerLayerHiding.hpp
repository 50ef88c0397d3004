#pragma once

// The layer hiding of the layout manager's Desktop layers facet as the
// management runtime, the quit path and the Desktop management mode reach it.

#include <memory>

#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layout/DesktopLayerVisibilityOperations.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerLayerHiding final : public DesktopLayerHiding, public DesktopLayerVisibilityOperations {
public:
    explicit LayoutManagerLayerHiding(std::weak_ptr<LayoutModelAccess> layoutManager) : layoutManager_(std::move(layoutManager)) {}

    void reconcileLayerHiding() override;
    // Numeric Space ids are turned into the keys of the Spaces the system
    // lists under them.
    void restoreHiddenLayerWindows(const std::optional<std::set<std::uint64_t>>& nativeSpaceIDs, std::optional<double> waitingUpTo,
                                   const std::string& cause) override;
    void stopLayerHiding() override;
    void restoreHiddenLayerWindows(const std::set<std::string>& nativeSpaceIDs, const std::optional<double>& waitingUpTo,
                                   const std::string& cause) override;

private:
    std::weak_ptr<LayoutModelAccess> layoutManager_;
};

}  // namespace corvane
