#include <stdexcept>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"

namespace corvane {

// Event-driven enrollment joins with the model's restricted candidate
// execution; until then an attempt fails rather than pretending to refuse.
RestrictedCandidateExecutionResult AutomaticWorkspaceCoordinator::performRestrictedWindowCandidate(const WorkspaceEvent&,
                                                                                                  const WindowCandidateHint&,
                                                                                                  AutomaticWorkspaceModelAdapter&,
                                                                                                  const ClaimExactWindow&) {
    throw std::runtime_error("event-driven enrollment is not available in this build.");
}

}  // namespace corvane
