#pragma once

// The explicit-operation gate as the layout manager uses it: running a body
// as one explicit operation, the commands that run as one (focusing a
// WorkArea, visiting the active Desktop, undoing the last operation), the
// single stored undo step, and the two hooks the gate calls before each
// explicit operation. The start-up routine installs the hooks as each
// layout manager is made; the gate reads them under their own lock and calls
// them outside it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/ExplicitOperationGating.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LayoutModelAccess;

class ExplicitLayoutController : public ExplicitOperationGating {
public:
    // Reads the closure focus arbiter's known-intent revision.
    using CaptureClosureIntentRevision = std::function<std::uint64_t()>;
    // Binds the new operation to the closure focus arbiter; none refuses it.
    using OnExplicitOperation =
        std::function<std::optional<WindowClosureExplicitIntentAuthority>(const ExplicitWorkspaceOperationAuthority&, std::uint64_t revision)>;

    struct Hooks {
        CaptureClosureIntentRevision captureClosureIntentRevision;
        OnExplicitOperation onExplicitOperation;
    };

    // The visit's message, and whether focus was reconciled.
    struct VisitResult {
        std::string message;
        bool focusReconciled = false;
    };

    // Running a body as one explicit operation, undoing the stored
    // operation and replacing the undo step are ExplicitOperationGating's,
    // the gate as the engine uses it.
    using ExplicitOperationGating::undo;

    // Focuses the WorkArea of the active Desktop; the command's message.
    virtual std::string focusActive(std::int64_t workAreaID, LayoutModelAccess& model) = 0;
    // Initialises the active Desktop's profile, adopts the outside focus or
    // focuses its preferred WorkArea, as one explicit operation.
    virtual VisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                                  LayoutModelAccess& model) = 0;

    void setCaptureClosureIntentRevision(CaptureClosureIntentRevision hook) {
        hooks_.withLock([&](Hooks& hooks) { hooks.captureClosureIntentRevision = std::move(hook); });
    }
    void setOnExplicitOperation(OnExplicitOperation hook) {
        hooks_.withLock([&](Hooks& hooks) { hooks.onExplicitOperation = std::move(hook); });
    }
    Hooks hooks() const { return hooks_.snapshot(); }

    // Command entry points: each runs its one model operation inside the
    // gate and returns its result; refusals and failures reach the caller.
    template <class Result>
    Result performReturning(const std::function<Result(const ExplicitWorkspaceOperationCapability&)>& body) {
        std::optional<Result> result;
        perform([&](const ExplicitWorkspaceOperationCapability& capability) { result.emplace(body(capability)); });
        return std::move(*result);
    }
    // A command that may find it has nothing to do: `answerWithoutActing`,
    // asked first and changing nothing, gives its whole answer then, and no
    // operation begins, so the command supersedes no closure focus work in
    // flight; otherwise the body runs as one explicit operation.
    using AnswerWithoutActing = std::function<std::optional<std::string>()>;
    virtual std::string performUnlessAnswered(const AnswerWithoutActing& answerWithoutActing,
                                              const std::function<std::string(const ExplicitWorkspaceOperationCapability&)>& body) {
        if (auto answer = answerWithoutActing()) return std::move(*answer);
        return performReturning<std::string>(body);
    }
    // The same, with every automatic transaction excluded for the body: it
    // waits for one in flight and keeps new ones out until it is done.
    void performExclusive(Mutex& automaticTransactionLock, const Body& body) {
        perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            std::lock_guard<Mutex> automaticTransactions(automaticTransactionLock);
            body(capability);
        });
    }
    std::string focusNext(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID, ExplicitWorkspaceModelAdapter& model);
    std::string focusPrevious(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID, ExplicitWorkspaceModelAdapter& model);
    std::string cycleFocusInActiveWorkArea(StackCycleDirection direction, ExplicitWorkspaceModelAdapter& model);
    std::string focusActive(std::int64_t workAreaID, ExplicitWorkspaceModelAdapter& model);
    std::string focusWorkArea(WorkAreaFocusDirection direction, ExplicitWorkspaceModelAdapter& model);
    std::string assignFocusedWindow(WorkAreaFocusDirection direction, ExplicitWorkspaceModelAdapter& model);
    std::string applyLayout(ExplicitWorkspaceModelAdapter& model);
    std::string undo(ExplicitWorkspaceModelAdapter& model);
    // Never fails: a refusal or any failure detaches nothing and gives 0.
    int applyUserAppExclusions(const std::set<std::string>& bundleIdentifiers, ExplicitWorkspaceModelAdapter& model);
    DesktopVisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                                 ExplicitWorkspaceModelAdapter& model);
    std::string setLayout(const std::string& layoutID, const std::optional<std::string>& nativeSpaceID, ExplicitWorkspaceModelAdapter& model);
    std::string deleteLayout(const std::string& layoutID, ExplicitWorkspaceModelAdapter& model);
    std::string resizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment, ExplicitWorkspaceModelAdapter& model);

    // The undo slot.
    //
    // A copy of the stored undo step; the slot keeps it.
    virtual std::optional<ExplicitUndoOperation> currentUndoOperation() const = 0;

private:
    StateLocked<Hooks> hooks_{Hooks{}, "explicit-layout-controller-hooks"};
};

}  // namespace corvane
