#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/focus/FocusTransitionCause.hpp"
#include "CorvaneCore/focus/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

std::string LayoutManagerSpaceChanges::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent) {
    const FocusTransitionID transition =
        model_.beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, std::nullopt,
                             std::nullopt, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt)
            .id;
    struct FinishingTransition {
        LayoutModelAccess& manager;
        FocusTransitionID id;
        ~FinishingTransition() { manager.finishFocusTransition(id); }
    } finishing{model_, transition};
    return collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition, model_.explicitLayoutModel()).message;
}

}  // namespace corvane
