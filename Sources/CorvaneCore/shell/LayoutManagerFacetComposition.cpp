// The start-up routine's part in every layout manager: the facets of the
// window model, each built over the engine that owns it. Tests build their
// managers the same way, so a facet is never missing.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/layout/LayoutManagerFacets.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"

namespace corvane {

LayoutManagerFacets makeLayoutManagerFacets(LayoutModelAccess& model) {
    return LayoutManagerFacets{
        .placementMemory = std::make_shared<LayoutManagerPlacementMemory>(model),
        .enrollment = std::make_shared<LayoutManagerEnrollment>(model),
        .restrictedCandidates = std::make_shared<LayoutManagerRestrictedCandidates>(model),
    };
}

}  // namespace corvane
