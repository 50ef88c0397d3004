/*
 * Runs a visit to the active Desktop profile inside one focus transition, passing the transition's
 * id to the explicit layout controller and returning only the message of the result.
 */
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

std::string LayoutManagerSpaceChanges::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent) {
    // With an intent, the target is the intent's process, which may itself be unknown; without
    // one, the transition has no target at all.
    const FocusTransitionID transition =
        model_.modelFocusTransitions().beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, std::nullopt,
                                                     std::nullopt, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt)
            .id;
    // The destructor finishes the transition on return and also when the visit throws, so no path
    // out leaves it open.
    struct FinishingTransition {
        LayoutModelAccess& manager;
        FocusTransitionID id;
        ~FinishingTransition() { manager.modelFocusTransitions().finishFocusTransition(id); }
    } finishing{model_, transition};
    return collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition, model_.explicitLayoutModel()).message;
}

}  // namespace corvane
