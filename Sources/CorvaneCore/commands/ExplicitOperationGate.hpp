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
//
// A WorkArea resize session is one explicit operation that stays open
// between the user's key presses: its token stays active (automatic work is
// withheld) and every other command is refused until the session finishes.

#include <memory>
#include <optional>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/WorkAreaResizeSession.hpp"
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
    // The layout manager's own commands run on this model from now on.
    void setLayoutModel(std::shared_ptr<ExplicitWorkspaceModelAdapter> layoutModel);

    void perform(const Body& body) override;
    // The answer is asked under the gate's lock, after every operation
    // before it, and refused as `perform` is while a resize session is open.
    std::string performUnlessAnswered(const AnswerWithoutActing& answerWithoutActing,
                                      const std::function<std::string(const ExplicitWorkspaceOperationCapability&)>& body) override;

    using ExplicitLayoutController::focusActive;
    using ExplicitLayoutController::undo;
    using ExplicitLayoutController::visitActiveDesktopProfile;

    std::string focusActive(std::int64_t workAreaID, LayoutModelAccess& model) override;
    VisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                          LayoutModelAccess& model) override;
    std::string undo(LayoutModelAccess& model) override;
    void replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) override;

    // The stored undo step, taken out of the slot.
    std::optional<ExplicitUndoOperation> takeUndoOperation();
    std::optional<ExplicitUndoOperation> currentUndoOperation() const override;

    // WorkArea resize sessions. Every call refuses with
    // ExplicitLayoutAdmissionError::authorityUnavailable when no session
    // with that id is open (opening: when one is); a failed begin leaves no
    // token active, a failed edit or step leaves the session as it was, and
    // the finish always closes it.
    WorkAreaResizeSessionStart beginWorkAreaResize(bool editingLayout, const std::string& nativeSpaceID, std::int64_t activeWorkAreaID,
                                                   ExplicitWorkspaceModelAdapter& model);
    WorkAreaResizePreview editWorkArea(const WorkAreaResizeSessionID& id, const WorkAreaEditAction& action, ExplicitWorkspaceModelAdapter& model);
    WorkAreaResizePreview updateWorkAreaResize(const WorkAreaResizeSessionID& id, WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment,
                                               double step, ExplicitWorkspaceModelAdapter& model);
    std::string finishWorkAreaResize(const WorkAreaResizeSessionID& id, bool commit, ExplicitWorkspaceModelAdapter& model);
    bool hasOpenWorkAreaResizeSession() const;

private:
    struct Admission {
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ExplicitWorkspaceOperationCapability capability;
    };
    struct WorkAreaResizeSession {
        WorkAreaResizeSessionID id;
        WorkspaceOperationCoordinator::ExplicitOperationToken token;
        ExplicitWorkspaceOperationCapability capability;
        ExplicitWorkAreaResizeMemento memento;
        DesktopWorkAreaConfiguration previewConfiguration;
    };
    // Under the operation lock: begins and binds a new operation; a refusal
    // throws authorityUnavailable with no token left active.
    Admission admit();
    // Under the operation lock: admits, runs the body and ends the operation.
    void performAdmitted(const Body& body);
    // Under the operation lock: the open session with that id, or throws.
    WorkAreaResizeSession& openSession(const WorkAreaResizeSessionID& id);

    StateLocked<std::shared_ptr<ExplicitWorkspaceModelAdapter>> sharedLayoutModel_{nullptr, "explicit-gate-layout-model"};
    std::shared_ptr<UuidGenerator> sessionIDs_ = std::make_shared<RandomUuidGenerator>();
    // Guarded by the operation lock.
    std::optional<WorkAreaResizeSession> workAreaResizeSession_;

    std::shared_ptr<WorkspaceOperationCoordinator> operations_;
    std::shared_ptr<Mutex> explicitOperationLock_;
    StateLocked<std::optional<ExplicitUndoOperation>> undoOperation_{std::nullopt, "explicit-undo-slot"};
};

}  // namespace corvane
