#pragma once

// The window enrollment's operations that the layout engine calls.

#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class DesktopProfile;

class EnrollmentLayoutOperations {
public:
    virtual ~EnrollmentLayoutOperations() = default;

    // The WorkArea the window already sits in (a frame match within 18
    // points, else the WorkArea holding its centre), or none.
    virtual std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                 const std::vector<DebugWindowSnapshot>& snapshots,
                                                                 const std::optional<Rect>& observedFrame) = 0;
};

}  // namespace corvane
