#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

FocusTransitionID LayoutManager::beginFocusTransition(FocusTransitionCause cause, const std::optional<std::string>& sourceDescriptor,
                                                      const std::optional<std::string>& destinationDescriptor,
                                                      const std::optional<std::int32_t>& targetPID) {
    return collaborators_.focusTransitions.begin(cause, sourceDescriptor, destinationDescriptor, targetPID).id;
}

void LayoutManager::finishFocusTransition(FocusTransitionID id) { collaborators_.focusTransitions.finish(id); }

std::string LayoutManager::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent) {
    const FocusTransitionID transition =
        beginFocusTransition(externalIntent ? FocusTransitionCause::externalActivation : FocusTransitionCause::desktopNavigation, std::nullopt,
                             std::nullopt, externalIntent ? externalIntent->targetProcessIdentifier : std::nullopt);
    struct FinishingTransition {
        LayoutManager& manager;
        FocusTransitionID id;
        ~FinishingTransition() { manager.finishFocusTransition(id); }
    } finishing{*this, transition};
    return collaborators_.operationControllers.explicitController->visitActiveDesktopProfile(externalIntent, transition, *this).message;
}

}  // namespace corvane
