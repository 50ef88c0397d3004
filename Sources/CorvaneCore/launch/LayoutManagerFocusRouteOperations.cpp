/*
 * Forwards focus and Space-change requests to the layout manager's collaborators, holding the
 * manager only weakly between calls. Each call locks it first, which keeps it alive until the call
 * returns, and then passes arguments and callbacks on unchanged. Space changes go to
 * spaceChanges(), focus reconciliation to observedFocus(), and the current transition is read from
 * the focus transitions. Once the manager is gone, a call does nothing or answers with an empty
 * value.
 */
#include "CorvaneCore/launch/LayoutManagerFocusRouteOperations.hpp"

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"

namespace corvane {

// A layout manager already gone (at shutdown) reconciles nothing.
void LayoutManagerFocusRouteOperations::handleExternalActivationIntent(const ExternalActivationIntent& intent, Reconciled onReconciled) {
    // With no manager the callback is dropped without being called, so a caller must not count on
    // it to finish its own work.
    if (const auto manager = layoutManager_.lock()) manager->spaceChanges().handleExternalActivationIntent(intent, std::move(onReconciled));
}

void LayoutManagerFocusRouteOperations::handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& intent, Reconciled onReconciled,
                                                                   Reconciled onCompleted) {
    // Both callbacks are dropped uncalled when the manager is gone.
    if (const auto manager = layoutManager_.lock()) manager->spaceChanges().handleActiveSpaceDidChange(intent, std::move(onReconciled), std::move(onCompleted));
}

FocusTransitionID LayoutManagerFocusRouteOperations::beginDeferredExternalActivationSpaceChange() {
    const auto manager = layoutManager_.lock();
    // A default-constructed identifier stands for no begun change when the manager is gone; the
    // return type has no separate empty state.
    return manager ? manager->spaceChanges().beginDeferredExternalActivationSpaceChange() : FocusTransitionID{};
}

void LayoutManagerFocusRouteOperations::expireDeferredExternalActivationSpaceChange(FocusTransitionID transition, Reconciled onReconciled) {
    if (const auto manager = layoutManager_.lock()) manager->spaceChanges().expireDeferredExternalActivationSpaceChange(transition, std::move(onReconciled));
}

FocusTransitionID LayoutManagerFocusRouteOperations::beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent) {
    const auto manager = layoutManager_.lock();
    return manager ? manager->spaceChanges().beginDeferredExternalActivationPossibleSpaceChange(intent) : FocusTransitionID{};
}

void LayoutManagerFocusRouteOperations::finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID transition) {
    if (const auto manager = layoutManager_.lock()) manager->spaceChanges().finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(transition);
}

bool LayoutManagerFocusRouteOperations::reconcileCurrentFocusedWindow() {
    const auto manager = layoutManager_.lock();
    // False also covers a manager that is gone, not only a reconciliation that answered false.
    return manager && manager->observedFocus().reconcileCurrentFocusedWindow(nullptr);
}

// Reads the running transition without starting one. A missing manager and a missing transition
// give the same empty result.
std::optional<FocusTransitionID> LayoutManagerFocusRouteOperations::currentFocusTransitionID() {
    const auto manager = layoutManager_.lock();
    if (!manager) return std::nullopt;
    const auto current = manager->collaborators().focusTransitions.currentSnapshot();
    if (!current) return std::nullopt;
    return current->id;
}

}  // namespace corvane
