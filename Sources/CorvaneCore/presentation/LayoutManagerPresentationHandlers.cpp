#include "CorvaneCore/presentation/LayoutManagerPresentationHandlers.hpp"

#include <utility>

#include "CorvaneCore/layout/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Stores the handler on the model queue, under the presentation controller's lock.
template <class Slot>
void storePresentationHandler(const WorkspaceModelRuntime& runtime, WorkspacePresentationController& presentation,
                              Slot WorkspacePresentationController::State::*slot, Slot handler) {
    runtime.queue()->sync([&] {
        presentation.state().withLock([&](WorkspacePresentationController::State& state) { state.*slot = std::move(handler); });
    });
}

}  // namespace

LayoutManagerPresentationHandlers::LayoutManagerPresentationHandlers(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

void LayoutManagerPresentationHandlers::setFocusPresentationHandler(FocusPresentationHandler handler) {
    storePresentationHandler(*collaborators_.runtime, model_.presentation(), &WorkspacePresentationController::State::focusHandler, std::move(handler));
    collaborators_.launchPresentations->wakeLogicalLaunchPresentationContinuations();
}

void LayoutManagerPresentationHandlers::setFocusVisualIntentHandler(FocusVisualIntentHandler handler) {
    storePresentationHandler(*collaborators_.runtime, model_.presentation(), &WorkspacePresentationController::State::focusVisualIntentHandler, std::move(handler));
}

void LayoutManagerPresentationHandlers::setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) {
    storePresentationHandler(*collaborators_.runtime, model_.presentation(), &WorkspacePresentationController::State::focusVisualIntentRevocationHandler,
                             std::move(handler));
}

void LayoutManagerPresentationHandlers::setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler) {
    storePresentationHandler(*collaborators_.runtime, model_.presentation(), &WorkspacePresentationController::State::noticeHandler, std::move(handler));
}

}  // namespace corvane
