// The layout manager's entries into the focus executor: each wraps the
// manager as the executor's model.

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"

#include "CorvaneCore/focus/LayoutManagerFocusExecutionModel.hpp"

namespace corvane {

// The wrapper lives on this call's stack and is gone when the call returns or throws, so the
// overload below must not keep a reference to it. Nothing is caught here: its errors reach the
// caller unchanged.
void WorkspaceFocusExecutor::executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                                          const FocusRequest& request, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          LayoutModelAccess& model) {
    // The publication is read on each call, so one set between two calls is seen by the second.
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_);
    // The base reference selects the const overload that does the work; this method's own form
    // takes a LayoutModelAccess, so the call cannot come back here.
    executeFocus(window, profile, request, transactionID, owner, static_cast<WorkspaceFocusExecutionModel&>(executionModel));
}

WorkspaceFocusExecutionResult WorkspaceFocusExecutor::focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                                  FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                                  const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) {
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_);
    WorkAreaFocusResult result =
        focusActive(workAreaID, profile, transactionID, restoration, owner, static_cast<WorkspaceFocusExecutionModel&>(executionModel));
    // The outcome shrinks to one flag, true for emptyWorkAreaSelected and false for every other
    // value. It is still readable here because the moves take only the message and the window.
    return {std::move(result.message), std::move(result.focusedWindow), result.outcome == WorkAreaFocusOutcome::emptyWorkAreaSelected};
}

void WorkspaceFocusExecutor::executeWorkAreaReturnFocus(const std::shared_ptr<ManagedWindow>& target, const std::shared_ptr<DesktopProfile>& profile,
                                                        std::int64_t workAreaID, const Windows& collateralFrontWindows,
                                                        const Windows& prevalidatedCollateralFrontWindows, FocusTransitionID transactionID,
                                                        const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) {
    // The lock gives an empty pointer when no publisher was set or it has since been destroyed.
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_, focusVisualIntents_.lock());
    // Both window lists have the same type, so swapping them would compile, yet the prevalidated
    // one is checked again for liveness only.
    executeWorkAreaReturnFocus(target, profile, workAreaID, collateralFrontWindows, prevalidatedCollateralFrontWindows, transactionID, owner,
                               static_cast<WorkspaceFocusExecutionModel&>(executionModel));
}

WorkspaceFocusExecutionResult WorkspaceFocusExecutor::cycleFocus(std::int64_t workAreaID, StackCycleDirection direction,
                                                                 const std::optional<Uuid>& targetTrackingID, const std::shared_ptr<DesktopProfile>& profile,
                                                                 FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) {
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_, focusVisualIntents_.lock());
    StackCycleFocusResult result = cycleFocus(workAreaID, direction, targetTrackingID, profile, transactionID, owner,
                                              static_cast<WorkspaceFocusExecutionModel&>(executionModel));
    // The flag that focusActive fills from its outcome is left at its default.
    return {std::move(result.message), std::move(result.focusedWindow)};
}

}  // namespace corvane
