#include "CorvaneCore/commands/ExplicitOperationGate.hpp"

#include <mutex>

#include "CorvaneCore/commands/ExplicitLayoutAdmissionError.hpp"

namespace corvane {

ExplicitOperationGate::ExplicitOperationGate(Runtime& runtime, std::shared_ptr<WorkspaceOperationCoordinator> operations,
                                             std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel)
    : operations_(std::move(operations)), layoutModel_(std::move(layoutModel)), explicitOperationLock_(runtime.makeMutex(kLockName)) {}

void ExplicitOperationGate::perform(const Body& body) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    const Hooks installed = hooks();
    // Read before the operation exists, so that a closure intent recorded
    // from here on makes the binding below fail.
    const std::uint64_t expectedRevision = installed.captureClosureIntentRevision ? installed.captureClosureIntentRevision() : 0;
    const auto token = operations_->beginExplicitOperation();
    if (!token) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    struct EndingOperation {
        WorkspaceOperationCoordinator& operations;
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ~EndingOperation() { operations.endExplicitOperation(token); }
    } ending{*operations_, *token};
    const auto authority = operations_->explicitAuthority(*token);
    if (!authority) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    const auto closureIntent = installed.onExplicitOperation ? installed.onExplicitOperation(*authority, expectedRevision) : std::nullopt;
    if (!closureIntent) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    body(ExplicitWorkspaceOperationCapability{*authority, *closureIntent});
}

std::string ExplicitOperationGate::focusActive(std::int64_t workAreaID, LayoutManager&) {
    return ExplicitLayoutController::focusActive(workAreaID, *layoutModel_);
}

ExplicitLayoutController::VisitResult ExplicitOperationGate::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent,
                                                                                      FocusTransitionID transactionID, LayoutManager&) {
    const DesktopVisitResult visit = ExplicitLayoutController::visitActiveDesktopProfile(externalIntent, transactionID, *layoutModel_);
    return VisitResult{visit.message, visit.externalIntentAdopted};
}

std::string ExplicitOperationGate::undo(LayoutManager&) { return ExplicitLayoutController::undo(*layoutModel_); }

void ExplicitOperationGate::replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) {
    // The previous step is dropped outside the slot's lock.
    std::optional<ExplicitUndoOperation> previous =
        undoOperation_.withLock([&](std::optional<ExplicitUndoOperation>& slot) { return std::exchange(slot, std::move(operation)); });
}

std::optional<ExplicitUndoOperation> ExplicitOperationGate::takeUndoOperation() {
    return undoOperation_.withLock([](std::optional<ExplicitUndoOperation>& slot) { return std::exchange(slot, std::nullopt); });
}

}  // namespace corvane
