/*
 * Links the layout manager to the components it was built with, passing most calls straight to a
 * collaborator or a facet. Requests for an automatic update go through one handler kept by the
 * runtime: it is set on the model queue, and read there before each call. A system layout change
 * refreshes the Space capability first and requests an update only while management is not paused.
 * Shutdown runs through the components in a fixed order and ends the current focus transition
 * last.
 */
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/ExplicitOperationGating.hpp"
#include "CorvaneCore/layout/FocusPresentationShutdown.hpp"
#include "CorvaneCore/layout/FullScreenFocusReturnShutdown.hpp"
#include "CorvaneCore/layout/AutomaticUpdatePerforming.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/LaunchPresentationContinuations.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

WorkspacePresentationController& LayoutManager::presentation() const {
    return *collaborators_.runtime->components().workspacePresentationController;
}

void LayoutManager::setAutomaticUpdateRequestHandler(std::function<void(WorkspaceEventKind)> handler) {
    // The handler is replaced on the model queue, where both request methods read it, so a request
    // sees either the old handler or the new one, not a half-moved one.
    collaborators_.runtime->queue()->sync([&] { collaborators_.runtime->setAutomaticUpdateRequestHandler(std::move(handler)); });
}

void LayoutManager::requestAutomaticUpdate(WorkspaceEventKind eventKind) {
    // Copied on the model queue but called after the hop has returned, so this method does not
    // keep the queue occupied while the handler runs. With no handler installed the request is
    // dropped.
    const auto handler = collaborators_.runtime->queue()->syncResult([&] { return collaborators_.runtime->automaticUpdateRequestHandler(); });
    if (handler) handler(eventKind);
}

// For callers already on the model queue: it reads the handler without a hop, and the handler then
// runs on that queue.
void LayoutManager::requestAutomaticUpdateFromModelQueue(WorkspaceEventKind eventKind) {
    if (const auto handler = collaborators_.runtime->automaticUpdateRequestHandler()) handler(eventKind);
}

std::optional<std::string> LayoutManager::performAutomaticUpdate(const WorkspaceEvent& event, const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                 const std::optional<DesktopManagementLease>& desktopResumeLease) {
    return facets_.automaticUpdates->performAutomaticUpdate(event, ignoringSafetyPauseSource, desktopResumeLease);
}

WorkspaceEvent LayoutManager::nextStartupEvent() {
    return WorkspaceEvent{workspaceEventSequencer_.nextEventID(), WorkspaceEventKind::startup,
                          Date::fromSecondsSince1970(collaborators_.runtime->clock().wallClockSeconds())};
}

void LayoutManager::handleSystemLayoutDidChange(WorkspaceEventKind eventKind, const std::function<void()>& onReconciled) {
    // Only a wake is noted for desktop tracking; every other event kind goes straight to the
    // refresh.
    if (eventKind == WorkspaceEventKind::wake) collaborators_.desktopTracking.noteAutomaticSystemDidWake();
    refreshNativeSpaceCapability();
    collaborators_.launchPresentations->wakeLogicalLaunchPresentationContinuations();
    // Read after the refresh, which may have set or lifted the Space pause.
    if (!collaborators_.managementState->isPaused()) requestAutomaticUpdate(eventKind);
    // Called while paused too, so it does not tell the caller that an update was requested.
    if (onReconciled) onReconciled();
}

// The repeat of the step above without its one-time parts: no wake is noted, no launch
// continuation is woken and no callback is called.
void LayoutManager::retrySystemLayoutReconciliation(WorkspaceEventKind eventKind) {
    refreshNativeSpaceCapability();
    if (!collaborators_.managementState->isPaused()) requestAutomaticUpdate(eventKind);
}

std::shared_ptr<DisplayGeometryProviding> LayoutManager::displayGeometryProvider() const {
    return collaborators_.runtime->components().displayGeometryProvider;
}

void LayoutManager::invalidateUndoOperation() {
    collaborators_.runtime->queue()->sync([&] { facets_.explicitOperationGate->replaceUndoOperation(std::nullopt); });
}

std::string LayoutManager::undoLastWindowOperation() {
    // The launch destination is cleared before the undo runs, whatever the undo then reports.
    collaborators_.launchArbiter->clearDestination();
    return facets_.explicitOperationGate->undo(*this);
}

void LayoutManager::shutdown() {
    collaborators_.operationControllers.operations->beginShutdown();
    // Its stored callbacks are dropped, not called: nothing waits for a return that will not come.
    facets_.fullScreenFocusReturnShutdown->shutdown();
    collaborators_.closureFocus->shutdown();
    collaborators_.launchArbiter->clearDestination();
    collaborators_.presentationArbiter->abandonDuringShutdown();
    collaborators_.runtime->beginShutdown();
    collaborators_.accessibility.invalidateFocusRecovery();
    // Comes last and is skipped when no transition is under way.
    if (const auto current = collaborators_.focusTransitions.currentTransitionID()) modelFocusTransitions().finishFocusTransition(*current);
}

}  // namespace corvane
