#include "CorvaneCore/presentation/LayoutManagerPresentationHandlers.hpp"

#include <utility>

#include "CorvaneCore/layout/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

LayoutManagerPresentationHandlers::LayoutManagerPresentationHandlers(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

// Each is stored on the model queue by the presentation controller's own
// setter, which takes its lock.
void LayoutManagerPresentationHandlers::setFocusPresentationHandler(FocusPresentationHandler handler) {
    collaborators_.runtime->queue()->sync([&] { model_.presentation().setFocusHandler(std::move(handler)); });
    collaborators_.launchPresentations->wakeLogicalLaunchPresentationContinuations();
}

void LayoutManagerPresentationHandlers::setFocusVisualIntentHandler(FocusVisualIntentHandler handler) {
    collaborators_.runtime->queue()->sync([&] { model_.presentation().setFocusVisualIntentHandler(std::move(handler)); });
}

void LayoutManagerPresentationHandlers::setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) {
    collaborators_.runtime->queue()->sync([&] { model_.presentation().setFocusVisualIntentRevocationHandler(std::move(handler)); });
}

void LayoutManagerPresentationHandlers::setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler) {
    collaborators_.runtime->queue()->sync([&] { model_.presentation().setNoticeHandler(std::move(handler)); });
}

}  // namespace corvane
