#pragma once

// Where a window sat when it stopped being managed (a do-not-manage rule or
// an excluded application detached it): the Desktop key and WorkArea id. One
// map, shared by the detaching paths that write it and the enrollment that
// puts the window back there when it is managed again on that Desktop.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct ReleasedRulePlacement {
    std::string profileID;
    std::int64_t workAreaID = 0;
    friend bool operator==(const ReleasedRulePlacement&, const ReleasedRulePlacement&) = default;
};
using ReleasedRulePlacements = std::unordered_map<NativeWindowIdentity, ReleasedRulePlacement>;
using ReleasedRulePlacementStore = StateLocked<ReleasedRulePlacements>;

inline std::shared_ptr<ReleasedRulePlacementStore> makeReleasedRulePlacementStore() {
    return std::make_shared<ReleasedRulePlacementStore>(ReleasedRulePlacements{}, "layout-manager.released-rule-placements");
}

}  // namespace corvane
