#include "CorvaneCore/layout/LayoutManagerConstructionCallbacks.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/KnownIntentBinding.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

void installLayoutManagerConstructionCallbacks(const LayoutModelCollaborators& collaborators) {
    std::shared_ptr<WindowModelClosureFocus> closure = collaborators.closureFocus;
    ExplicitLayoutController& explicitGate = *collaborators.operationControllers.explicitController;
    explicitGate.setCaptureClosureIntentRevision(
        [closure] { return closure->knownIntentRevision(); });
    AccessibilityWindowController* accessibility = &collaborators.accessibility;
    const auto systemFocusedWindow = [accessibility]() -> std::optional<NativeWindowIdentity> {
        try {
            const auto window = accessibility->focusedWindow();
            return window ? window->nativeWindowIdentity() : std::nullopt;
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            // An unreadable focus counts as none.
            return std::nullopt;
        }
    };
    explicitGate.setOnExplicitOperation([closure, systemFocusedWindow](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t revision) {
        closure->invalidateForKnownIntent(KnownIntentBinding{authority, revision, systemFocusedWindow});
        return closure->explicitIntentAuthority(authority);
    });

    if (std::shared_ptr<WorkspacePresentationController> presentation = collaborators.runtime->components().workspacePresentationController) {
        closure->setProvisionalPresentationRevocationHandler(
            [presentation](const FocusProvisionalPresentationRevocationAuthorization& authorization) {
                presentation->revokeProvisionalFocusPresentation(authorization);
            });
    }
}

}  // namespace corvane
