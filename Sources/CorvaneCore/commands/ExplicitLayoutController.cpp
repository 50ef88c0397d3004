/*
 * Turns each command into one call on the model, made inside the explicit-operation gate with the
 * capability the gate hands out. Most commands go straight through performReturning; moving focus
 * or a window in a direction goes through performUnlessAnswered, which asks the model first and
 * may stop there. Exceptions from the gate and the model reach the caller, except in
 * applyUserAppExclusions, which turns them into 0.
 */
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"

namespace corvane {

using Capability = ExplicitWorkspaceOperationCapability;

std::string ExplicitLayoutController::focusNext(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID,
                                                ExplicitWorkspaceModelAdapter& model) {
    // The result type is spelled out because it cannot be deduced from a lambda. Capturing by
    // reference relies on the gate running the body before perform returns, as performReturning
    // reads the result right after.
    return performReturning<std::string>([&](const Capability& c) { return model.explicitFocusNext(workAreaID, nativeSpaceID, c); });
}

std::string ExplicitLayoutController::focusPrevious(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID,
                                                    ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitFocusPrevious(workAreaID, nativeSpaceID, c); });
}

std::string ExplicitLayoutController::cycleFocusInActiveWorkArea(StackCycleDirection direction, ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitCycleFocusInActiveWorkArea(direction, c); });
}

std::string ExplicitLayoutController::focusActive(std::int64_t workAreaID, ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitFocusActive(workAreaID, c); });
}

std::string ExplicitLayoutController::focusWorkArea(WorkAreaFocusDirection direction, ExplicitWorkspaceModelAdapter& model) {
    // The first lambda gets no capability: a text from it is the command's message and the gate is
    // not entered, while none leads to the second lambda.
    return performUnlessAnswered([&] { return model.focusWorkAreaTowardNoWorkAreaAnswer(direction); },
                                 [&](const Capability& c) { return model.explicitFocusWorkArea(direction, c); });
}

std::string ExplicitLayoutController::assignFocusedWindow(WorkAreaFocusDirection direction, ExplicitWorkspaceModelAdapter& model) {
    return performUnlessAnswered([&] { return model.assignFocusedWindowTowardNoWorkAreaAnswer(direction); },
                                 [&](const Capability& c) { return model.explicitAssignFocusedWindow(direction, c); });
}

std::string ExplicitLayoutController::applyLayout(ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitApplyLayout(c); });
}

// Which operation is undone is left to the model. The using declaration in the header keeps the
// gate's own undo visible beside this overload.
std::string ExplicitLayoutController::undo(ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitUndoLastWindowOperation(c); });
}

int ExplicitLayoutController::applyUserAppExclusions(const std::set<std::string>& bundleIdentifiers, ExplicitWorkspaceModelAdapter& model) {
    // The try encloses the whole gated operation, so a refusal by the gate is caught as well as a
    // failure in the model. A returned 0 thus does not tell a failure from a run that detached
    // nothing.
    try {
        return performReturning<int>([&](const Capability& c) { return model.explicitApplyUserAppExclusions(bundleIdentifiers, c); });
    } catch (const std::exception&) {
        return 0;
    }
}

// The header also declares a version taking a LayoutModelAccess; the type of the model argument
// picks between them. The caller's transactionID is handed on unchanged.
DesktopVisitResult ExplicitLayoutController::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent,
                                                                       FocusTransitionID transactionID, ExplicitWorkspaceModelAdapter& model) {
    return performReturning<DesktopVisitResult>(
        [&](const Capability& c) { return model.explicitVisitActiveDesktopProfile(externalIntent, transactionID, c); });
}

// An absent nativeSpaceID is passed on as absent; no value is filled in here.
std::string ExplicitLayoutController::setLayout(const std::string& layoutID, const std::optional<std::string>& nativeSpaceID,
                                                ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitSetLayout(layoutID, nativeSpaceID, c); });
}

std::string ExplicitLayoutController::deleteLayout(const std::string& layoutID, ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitDeleteLayout(layoutID, c); });
}

std::string ExplicitLayoutController::resizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment,
                                                     ExplicitWorkspaceModelAdapter& model) {
    return performReturning<std::string>([&](const Capability& c) { return model.explicitResizeWorkArea(direction, adjustment, c); });
}

}  // namespace corvane
