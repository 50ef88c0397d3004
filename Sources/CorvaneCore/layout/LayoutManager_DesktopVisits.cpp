/*
 * Visits the active desktop's profile through the explicit controller, inside a focus transition
 * of its own whose cause depends on whether an outside activation led to it.
 */
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

std::string LayoutManager::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent) {
    const FocusTransitionID transition =
        beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, std::nullopt,
                             std::nullopt, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt)
            .id;
    // Ends the transition on every way out, a throw included. It lives until the controller's
    // message has been copied into the return value.
    struct FinishingTransition {
        LayoutManager& manager;
        FocusTransitionID id;
        ~FinishingTransition() { manager.finishFocusTransition(id); }
    } finishing{*this, transition};
    return collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition, *this).message;
}

}  // namespace corvane
