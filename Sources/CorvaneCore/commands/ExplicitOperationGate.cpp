/*
 * Runs explicit operations one at a time under a single lock, each wrapped between beginning and
 * ending a coordinator token. `perform` and `performUnlessAnswered` take the lock and go through
 * `performAdmitted`, which gets token and capability from `admit`. An open resize session is
 * guarded by the same lock, and both paths refuse while it is set. The layout model and the undo
 * slot sit behind locks of their own, so the calls that only read or replace them do not take the
 * operation lock.
 */
#include "CorvaneCore/commands/ExplicitOperationGate.hpp"

#include <mutex>

#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"

namespace corvane {

ExplicitOperationGate::ExplicitOperationGate(Runtime& runtime, std::shared_ptr<WorkspaceOperationCoordinator> operations,
                                             std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel)
    : operations_(std::move(operations)), explicitOperationLock_(runtime.makeMutex(kLockName)) {
    setLayoutModel(std::move(layoutModel));
}

void ExplicitOperationGate::setLayoutModel(std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel) {
    sharedLayoutModel_.withLock([&](std::shared_ptr<ExplicitWorkspaceModelAdapter>& model) { model = std::move(layoutModel); });
}

ExplicitOperationGate::Admission ExplicitOperationGate::admit() {
    // One local copy of the hooks serves both calls below, so the revision and the binding come
    // from the same installed set.
    const Hooks installed = hooks();
    // Read before the operation exists, so that a closure intent recorded
    // from here on makes the binding below fail.
    const std::uint64_t expectedRevision = installed.captureClosureIntentRevision ? installed.captureClosureIntentRevision() : 0;
    const auto token = operations_->beginExplicitOperation();
    if (!token) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    try {
        const auto authority = operations_->explicitAuthority(*token);
        if (!authority) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        // Without an installed hook there is no closure intent, so the operation is refused
        // instead of running unbound.
        const auto closureIntent = installed.onExplicitOperation ? installed.onExplicitOperation(*authority, expectedRevision) : std::nullopt;
        if (!closureIntent) throw ExplicitLayoutAdmissionError::authorityUnavailable();
        return Admission{*token, ExplicitWorkspaceOperationCapability{*authority, *closureIntent}};
    } catch (...) {
        // The caller learns the token only from a returned Admission, so a refusal or a throwing
        // hook has to end it here; otherwise it would stay active with nobody left to end it.
        operations_->endExplicitOperation(*token);
        throw;
    }
}

void ExplicitOperationGate::perform(const Body& body) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    performAdmitted(body);
}

std::string ExplicitOperationGate::performUnlessAnswered(const AnswerWithoutActing& answerWithoutActing,
                                                         const std::function<std::string(const ExplicitWorkspaceOperationCapability&)>& body) {
    std::lock_guard<Mutex> serialised(*explicitOperationLock_);
    // Checked before the answer is asked, so an open session refuses even a command that would
    // have been answered without acting.
    if (workAreaResizeSession_) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    // An answer returns before `admit`: no token is begun and the closure hook is not called.
    if (auto answer = answerWithoutActing()) return std::move(*answer);
    std::optional<std::string> result;
    // `performAdmitted` either runs the body to its end or throws, so the result is filled
    // whenever the next line is reached.
    performAdmitted([&](const ExplicitWorkspaceOperationCapability& capability) { result.emplace(body(capability)); });
    return std::move(*result);
}

void ExplicitOperationGate::performAdmitted(const Body& body) {
    if (workAreaResizeSession_) throw ExplicitLayoutAdmissionError::authorityUnavailable();
    const Admission admission = admit();
    // Ending in a destructor covers a body that throws as well as one that returns, and happens
    // while the caller still holds the operation lock.
    struct EndingOperation {
        WorkspaceOperationCoordinator& operations;
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ~EndingOperation() { operations.endExplicitOperation(token); }
    } ending{*operations_, admission.token};
    body(admission.capability);
}

std::string ExplicitOperationGate::focusActive(std::int64_t workAreaID, LayoutModelAccess&) {
    // The access argument is not used; it selects the overload that runs on the stored model. That
    // model must have been set, since the slot is dereferenced here without a check.
    return ExplicitLayoutController::focusActive(workAreaID, *sharedLayoutModel_.snapshot());
}

ExplicitLayoutController::VisitResult ExplicitOperationGate::visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent,
                                                                                      FocusTransitionID transactionID, LayoutModelAccess&) {
    const DesktopVisitResult visit = ExplicitLayoutController::visitActiveDesktopProfile(externalIntent, transactionID, *sharedLayoutModel_.snapshot());
    return VisitResult{visit.message, visit.externalIntentAdopted};
}

std::string ExplicitOperationGate::undo(LayoutModelAccess&) { return ExplicitLayoutController::undo(*sharedLayoutModel_.snapshot()); }

void ExplicitOperationGate::replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) {
    // The previous step is dropped outside the slot's lock.
    std::optional<ExplicitUndoOperation> previous =
        undoOperation_.withLock([&](std::optional<ExplicitUndoOperation>& slot) { return std::exchange(slot, std::move(operation)); });
}

std::optional<ExplicitUndoOperation> ExplicitOperationGate::takeUndoOperation() {
    // The slot is read and emptied under one hold of its lock, so of two callers only one gets the
    // step and the other gets none.
    return undoOperation_.withLock([](std::optional<ExplicitUndoOperation>& slot) { return std::exchange(slot, std::nullopt); });
}

std::optional<ExplicitUndoOperation> ExplicitOperationGate::currentUndoOperation() const { return undoOperation_.snapshot(); }

}  // namespace corvane
