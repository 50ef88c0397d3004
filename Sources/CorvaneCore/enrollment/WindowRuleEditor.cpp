/*
 * Nests the store write, the pause lift and the detaching in one explicit operation, so an
 * exception from any of them skips the automatic update request that follows.
 */
#include "CorvaneCore/enrollment/WindowRuleEditor.hpp"

namespace corvane {

WindowRuleEditor::WindowRuleEditor(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

int WindowRuleEditor::replaceWindowRules(const std::vector<WindowRule>& rules, bool recovering,
                                         const std::optional<std::vector<WindowRule>>& expectedRules) {
    const int detached = collaborators_.performExplicitOperation([&](const ExclusionApplier& applyExclusions) {
        // Comes first because it can refuse by throwing, which leaves the pause in place.
        collaborators_.ruleStore->replaceAll(rules, recovering, expectedRules);
        collaborators_.managementState->setSafetyPause(kSafetyPauseSource, std::nullopt);
        return applyExclusions({});
    });
    std::function<void(WorkspaceEventKind)> requestUpdate;
    // The handler is copied on the model queue but called after sync returns, outside that block.
    collaborators_.modelRuntime->queue()->sync([&] { requestUpdate = collaborators_.modelRuntime->automaticUpdateRequestHandler(); });
    if (requestUpdate) requestUpdate(WorkspaceEventKind::windowServer);
    return detached;
}

}  // namespace corvane
