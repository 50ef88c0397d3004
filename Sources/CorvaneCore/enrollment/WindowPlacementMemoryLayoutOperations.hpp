#pragma once

// The placement memory's operations that window enrollment calls: where a
// window's saved placement puts it, which layer a window rejoins at
// start-up, and the saved stack order and selection of a layer. Exists only
// while placement memory is on (a placement store was given).

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class DesktopProfile;

class WindowPlacementMemoryLayoutOperations {
public:
    virtual ~WindowPlacementMemoryLayoutOperations() = default;

    // The WorkArea of the layer (the active one when none is given) that
    // the window's saved placement names on this Desktop; none without one.
    virtual std::shared_ptr<WorkArea> savedPlacementWorkArea(const ManagedWindow& window, const DesktopProfile& profile,
                                                             const std::shared_ptr<DesktopLayer>& layer) const = 0;
    // The WorkArea id saved as selected for the profile's active layer.
    virtual std::optional<std::int64_t> savedSelectedWorkAreaID(const DesktopProfile& profile) const = 0;
    // At start-up, the layer the window should rejoin: remembered by the
    // profile, else saved with the window's placement.
    virtual std::shared_ptr<DesktopLayer> startupRecoveryLayer(const ManagedWindow& window, const DesktopProfile& profile) const = 0;
    // The WorkArea inside the layer that the saved placement names, else
    // the one containing the frame; none when neither fits.
    virtual std::optional<std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>> backLayerDestination(
        const ManagedWindow& window, const DesktopProfile& profile, const std::shared_ptr<DesktopLayer>& layer, const Rect& frame) const = 0;
    // Reorders each WorkArea stack of the layer to the saved positions.
    virtual void restoreSavedStackOrder(const std::shared_ptr<DesktopLayer>& layer, const std::shared_ptr<DesktopProfile>& profile) = 0;
};

}  // namespace corvane
