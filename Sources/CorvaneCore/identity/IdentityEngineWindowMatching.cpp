/*
 * Forwards each question of the matching interface to the identity code: resolve runs the engine_
 * member on a whole cohort, while matchSnapshots and isCompleteAmbiguousFrameCohort go to static
 * functions of WindowIdentityResolver, so those two do not touch engine_ or its geometry policy.
 */
#include "CorvaneCore/identity/IdentityEngineWindowMatching.hpp"

#include "CorvaneCore/identity/WindowIdentityResolver.hpp"

namespace corvane {

WindowIdentityResolution IdentityEngineWindowMatching::resolve(const WindowIdentityCohortInput& input) const { return engine_.resolve(input); }

WindowIdentityBatchMatch IdentityEngineWindowMatching::matchSnapshots(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                      const std::vector<WindowIdentityCandidate>& candidates) const {
    return WindowIdentityResolver::matchSnapshots(snapshots, candidates);
}

bool IdentityEngineWindowMatching::isCompleteAmbiguousFrameCohort(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                  const std::vector<WindowIdentityCandidate>& candidates) const {
    return WindowIdentityResolver::isCompleteAmbiguousFrameCohort(snapshots, candidates);
}

}  // namespace corvane
