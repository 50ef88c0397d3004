// The layout manager's entries into the focus executor: each wraps the
// manager as the executor's model. Stack cycling is not built yet.

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"

#include <stdexcept>

#include "CorvaneCore/focus/LayoutManagerFocusExecutionModel.hpp"

namespace corvane {

void WorkspaceFocusExecutor::executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                                          const FocusRequest& request, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          LayoutManager& model) {
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_);
    executeFocus(window, profile, request, transactionID, owner, static_cast<WorkspaceFocusExecutionModel&>(executionModel));
}

WorkspaceFocusExecutionResult WorkspaceFocusExecutor::focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                                  FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                                  const FocusTransitionOwnerMode& owner, LayoutManager& model) {
    LayoutManagerFocusExecutionModel executionModel(model, structuralPublication_);
    WorkAreaFocusResult result =
        focusActive(workAreaID, profile, transactionID, restoration, owner, static_cast<WorkspaceFocusExecutionModel&>(executionModel));
    return {std::move(result.message), std::move(result.focusedWindow), result.outcome == WorkAreaFocusOutcome::emptyWorkAreaSelected};
}

WorkspaceFocusExecutionResult WorkspaceFocusExecutor::cycleFocus(std::int64_t, StackCycleDirection, const std::optional<Uuid>&,
                                                                 const std::shared_ptr<DesktopProfile>&, FocusTransitionID, const FocusTransitionOwnerMode&,
                                                                 LayoutManager&) {
    throw std::runtime_error("Cycling focus within a stack is not available in this build.");
}

}  // namespace corvane
