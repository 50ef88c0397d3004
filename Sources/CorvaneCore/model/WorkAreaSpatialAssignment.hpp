#pragma once

// Which new WorkArea takes each old WorkArea's windows when a layer's
// WorkAreas are replaced by as many new ones: the one-to-one matching with
// the least total cost, where a pair costs first minus the area the two
// rectangles share and then the distance between their centres. Among
// matchings of equal cost the lower new id is preferred, so the answer is
// the same on every run.

#include <cstdint>
#include <map>

#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

// Old WorkArea id to new WorkArea id; empty when the maps differ in size or
// are empty.
std::map<std::int64_t, std::int64_t> spatialAssignments(const WorkAreaMap& from, const WorkAreaMap& to);

}  // namespace corvane
