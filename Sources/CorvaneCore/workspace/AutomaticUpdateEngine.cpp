/*
 * Checks a proposal against an observation through an ordered list of rules, where the first
 * broken rule supplies the reason. The checks of event, Space and observation come first, and the
 * frame writes are examined only once those pass. The rules only report; validate turns a reason
 * into a withheld copy.
 */
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace corvane {
namespace {

// More simultaneous frame changes than this means the window server is
// rearranging windows itself, and any plan made from it is unreliable.
constexpr std::int64_t kMaximumSimultaneousGeometryChanges = 3;

std::optional<std::string> withholdingRule(const AutomaticUpdateProposal& proposal, const WorkspaceObservation& observation,
                                           std::int64_t maximumWrites) {
    if (observation.event.id != proposal.eventID) return "stale event";
    // An observation without a Space descriptor fails here too, since it cannot confirm the
    // proposal's Space.
    if (!observation.spaceDescriptor || *observation.spaceDescriptor != proposal.spaceDescriptor) return "Space lease mismatch";
    // Only an explicit false withholds.
    if (observation.workspaceOperationIsCurrent == false) return "explicit workspace operation superseded observation";
    if (!observation.geometryIsAuthoritative) return "ambiguous geometry";
    // Exactly 3 changes still pass; 4 withhold the proposal.
    if (observation.simultaneousGeometryChanges > kMaximumSimultaneousGeometryChanges) return AutomaticUpdateEngine::kSimultaneousGeometryReason;
    const auto writes = proposal.frameWrites();
    // Without a visible display frame the target check is skipped, and the remaining rule still
    // applies.
    if (observation.visibleDisplayFrame) {
        for (const auto& write : writes) {
            if (!AutomaticUpdateEngine::liesInside(*write.frameWriteTarget(), *observation.visibleDisplayFrame)) return "target outside visible display";
        }
    }
    // The limit is inclusive: with the default of 8, eight writes pass and nine do not. Mutations
    // that are not frame writes do not count.
    if (static_cast<std::int64_t>(writes.size()) > maximumWrites) return "automatic write circuit breaker";
    return std::nullopt;
}

}  // namespace

// Both rectangles are standardized before their edges are compared. In a frame from x 0 to 1000, a
// target at x 900 of width 100 ends at 1000 and passes; width 101 ends at 1001 and fails.
bool AutomaticUpdateEngine::liesInside(const Rect& target, const Rect& frame) {
    const Rect inner = target.standardized();
    const Rect outer = frame.standardized();
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

AutomaticUpdateProposal AutomaticUpdateEngine::validate(const AutomaticUpdateProposal& proposal, const WorkspaceObservation& observation) const {
    if (auto reason = withholdingRule(proposal, observation, maximumWrites)) return proposal.withheld(std::move(*reason));
    return proposal;
}

}  // namespace corvane
