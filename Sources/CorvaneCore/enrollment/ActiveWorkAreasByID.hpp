#pragma once

// The WorkAreas of a Desktop's active layer in ascending id order: the
// order in which the spatial choice of a WorkArea looks at them.

#include <memory>
#include <vector>

#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

inline std::vector<std::shared_ptr<WorkArea>> activeWorkAreasByID(const DesktopProfile& profile) {
    std::vector<std::shared_ptr<WorkArea>> workAreas;
    for (const auto& [id, workArea] : profile.workAreas()) workAreas.push_back(workArea);  // the map is ordered by id
    return workAreas;
}

}  // namespace corvane
