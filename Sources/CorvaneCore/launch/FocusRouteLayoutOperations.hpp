#pragma once

// The layout manager's focus operations that carry out a focus route, as
// the route handler calls them; each reports its reconciliation on the
// main thread. The layout manager answers in production
// (LayoutManagerFocusRouteOperations); tests answer themselves.

#include <functional>
#include <optional>

#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"

namespace corvane {

class FocusRouteLayoutOperations {
public:
    using Reconciled = std::function<void(bool reconciled)>;

    virtual ~FocusRouteLayoutOperations() = default;

    virtual void handleExternalActivationIntent(const ExternalActivationIntent& intent, Reconciled onReconciled) = 0;
    virtual void handleActiveSpaceDidChange(const std::optional<ExternalActivationIntent>& intent, Reconciled onReconciled, Reconciled onCompleted) = 0;
    virtual FocusTransitionID beginDeferredExternalActivationSpaceChange() = 0;
    virtual void expireDeferredExternalActivationSpaceChange(FocusTransitionID transition, Reconciled onReconciled) = 0;
    virtual FocusTransitionID beginDeferredExternalActivationPossibleSpaceChange(const ExternalActivationIntent& intent) = 0;
    virtual void finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(FocusTransitionID transition) = 0;
    // Whether the model now follows the window focused now.
    virtual bool reconcileCurrentFocusedWindow() = 0;
    virtual std::optional<FocusTransitionID> currentFocusTransitionID() = 0;
};

}  // namespace corvane
