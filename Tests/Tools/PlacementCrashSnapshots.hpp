#pragma once

// The two placement snapshots the crash writer saves in turn: one Desktop
// of 500 windows, the second with every stack reversed, so that any mix of
// the two files reads as neither.

#include "CorvaneCore/retirement/SavedWindowPlacements.hpp"

namespace corvane::testing {

inline WindowPlacementSnapshot placementCrashSnapshot(bool reversed) {
    constexpr std::int64_t kWindows = 500;
    constexpr std::int64_t kPerWorkArea = 50;
    SavedLayerPlacements layer{.layerID = Uuid::fromString("11111111-1111-4111-8111-111111111111"), .isMain = true, .selectedWorkAreaID = 1, .windows = {}};
    for (std::int64_t index = 0; index < kWindows; ++index) {
        const std::int64_t position = index % kPerWorkArea;
        const NativeWindowIdentity identity{{static_cast<std::int32_t>(600 + index % 7), Date::fromSecondsSince1970(1'700'000'000.125 + index % 7)},
                                            10'000 + index};
        layer.windows.push_back({identity, 1 + index / kPerWorkArea, reversed ? kPerWorkArea - 1 - position : position, position == 0});
    }
    return {{{"display:any|space-uuid:CRASH-DESKTOP", {{layer}}}}, {"display:any|space-uuid:CRASH-DESKTOP"}};
}

}  // namespace corvane::testing
