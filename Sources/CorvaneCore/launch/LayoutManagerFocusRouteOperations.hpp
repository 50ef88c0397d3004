/*
 * Lets the focus route handler work against the FocusRouteLayoutOperations interface while a
 * layout manager does the work behind it. The object has no state besides a weak reference to that
 * manager, so it neither keeps the manager alive nor has to be torn down before it. The begin
 * calls return the transition identifier that the matching expire or finish call takes later.
 */
#pragma once

// The route handler's focus operations answered by the layout manager.

#include <memory>

#include "CorvaneCore/launch/FocusRouteLayoutOperations.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerFocusRouteOperations final : public FocusRouteLayoutOperations {
public:
    explicit LayoutManagerFocusRouteOperations(std::weak_ptr<LayoutModelAccess> layoutManager) : layoutManager_(std::move(layoutManager)) {}

    void handleExternalActivationIntent(const ExternalActivationIntent& intent, Reconciled onReconciled) override;
    void handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& intent, Reconciled onReconciled, Reconciled onCompleted) override;
    FocusTransitionID beginDeferredExternalActivationSpaceChange() override;
    void expireDeferredExternalActivationSpaceChange(FocusTransitionID transition, Reconciled onReconciled) override;
    FocusTransitionID beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent) override;
    void finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID transition) override;
    bool reconcileCurrentFocusedWindow() override;
    std::optional<FocusTransitionID> currentFocusTransitionID() override;

private:
    // Weak, so whoever holds these operations does not extend the layout manager's life.
    std::weak_ptr<LayoutModelAccess> layoutManager_;
};

}  // namespace corvane
