#pragma once

// The one explicit-operation gate of the process. It runs user commands one
// at a time: each is begun at the workspace operation coordinator (which
// moves the generation, so automatic work leased before it is withheld),
// bound to the closure focus arbiter (closure focus work in flight is
// superseded; an intent recorded since the revision was read refuses the
// command), run with the resulting capability, and always ended. It also
// keeps the workspace's single undo step.
//
// Bodies run on the caller's thread, never on the model queue, and must not
// enter the gate again: the lock is not re-entrant.

#include <memory>
#include <optional>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class ExplicitOperationGate final : public ExplicitLayoutController {
public:
    static constexpr const char* kLockName = "corvane.explicit-operation-gate";

    // `layoutModel` runs the layout manager's own commands (start-up focus,
    // Desktop visits, undo).
    ExplicitOperationGate(Runtime& runtime, std::shared_ptr<WorkspaceOperationCoordinator> operations,
                          std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel);

    void perform(const Body& body) override;

    using ExplicitLayoutController::focusActive;
    using ExplicitLayoutController::undo;
    using ExplicitLayoutController::visitActiveDesktopProfile;

    std::string focusActive(std::int64_t workAreaID, LayoutManager& model) override;
    VisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                          LayoutManager& model) override;
    std::string undo(LayoutManager& model) override;
    void replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) override;

    // The stored undo step, taken out of the slot.
    std::optional<ExplicitUndoOperation> takeUndoOperation();

private:
    std::shared_ptr<WorkspaceOperationCoordinator> operations_;
    std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel_;
    std::shared_ptr<Mutex> explicitOperationLock_;
    StateLocked<std::optional<ExplicitUndoOperation>> undoOperation_{std::nullopt, "explicit-undo-slot"};
};

}  // namespace corvane
