/*
 * Connects the window model's closure focus to its neighbours: explicit operations invalidate
 * closure work through it, and its revocations reach the presentation controller. The lambdas hold
 * shared pointers, so each target lives as long as its callback.
 */
#include "CorvaneCore/layout/LayoutManagerConstructionCallbacks.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/KnownIntentBinding.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

void installLayoutManagerConstructionCallbacks(const LayoutModelCollaborators& collaborators) {
    std::shared_ptr<WindowModelClosureFocus> closure = collaborators.closureFocus;
    ExplicitLayoutController& explicitGate = *collaborators.operationControllers.explicitController;
    explicitGate.setCaptureClosureIntentRevision(
        [closure] { return closure->knownIntentRevision(); });
    // Invalidation comes first, so the authority returned to the gate is read after the closure
    // focus has taken in the new intent's revision.
    explicitGate.setOnExplicitOperation([closure](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t revision) {
        closure->invalidateForKnownIntent(KnownIntentBinding{authority, revision});
        return closure->explicitIntentAuthority(authority);
    });

    // The presentation controller is optional. Without one no revocation handler is set, while the
    // two gate callbacks above are still installed.
    if (std::shared_ptr<WorkspacePresentationController> presentation = collaborators.runtime->components().workspacePresentationController) {
        closure->setProvisionalPresentationRevocationHandler(
            [presentation](const FocusProvisionalPresentationRevocationAuthorization& authorization) {
                presentation->revokeProvisionalFocusPresentation(authorization);
            });
    }
}

}  // namespace corvane
