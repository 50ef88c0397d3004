#pragma once

// Proof, captured at one moment, that a Desktop is the one shown on its
// display: the Space, the Space snapshot it was found in, the display's
// geometry, the two generations and the Desktop's management lease. It is
// re-proved before every presentation; equality has no tolerance anywhere.

#include <cstdint>
#include <vector>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

struct VisibleDesktopTargetEvidence {
    NativeSpaceInfo space{};
    // The snapshot's lists, in snapshot order.
    std::vector<NativeSpaceInfo> allSpaces{};
    std::vector<NativeSpaceInfo> currentSpaces{};
    DisplayGeometry displayGeometry{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;
    DesktopManagementLease managementLease{};

    friend bool operator==(const VisibleDesktopTargetEvidence&, const VisibleDesktopTargetEvidence&) = default;
};

}  // namespace corvane
