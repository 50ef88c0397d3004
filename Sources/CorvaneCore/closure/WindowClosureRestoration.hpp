#pragma once

// One closure transaction from its claimed lease to its end: the begin
// binds the lease to a focus transition (waiting for focus to be idle when
// another one runs, or adopting a promoted plan's), registers it, removes
// the closed window from the model and runs the first readiness sample;
// the samples follow at fixed offsets from the lease's start until the
// successor is verified, the WorkArea is left selected and empty, or the
// transaction ends. Every end goes through `terminalWindowClosure`, once,
// which finishes the transaction and settles what it leaves behind.
//
// The restoration keeps no state of its own: the coordinator holds the
// transaction. Scheduled and posted work holds the restoration weakly and
// does nothing once it is gone. The begin and the samples enter the model
// queue synchronously and must not be called on it; the terminal closure
// may be called from any thread and posts its model work.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/closure/WindowClosureLeaseClaim.hpp"
#include "CorvaneCore/closure/WindowClosureReadinessSampleResult.hpp"
#include "CorvaneCore/closure/WindowClosureTransactionRecord.hpp"
#include "CorvaneCore/focus/WindowClosureFailureCode.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class ManagedWindow;
class WindowClosureFocusCoordinator;
class WindowClosureRestorationModel;
class WorkspaceFocusController;
class WorkspaceOperationCoordinator;
struct WindowClosureTerminalReconciliationToken;

class WindowClosureRestoration : public std::enable_shared_from_this<WindowClosureRestoration> {
public:
    // Seconds after the lease's start at which samples 0 to 4 run.
    static constexpr double kSampleOffsets[] = {0.0, 0.03, 0.08, 0.16, 0.25};
    static constexpr int kLastSampleAttempt = 4;

    struct Collaborators {
        // The model queue ("corvane.layout").
        std::shared_ptr<DispatchQueue> modelQueue;
        // Where the begin runs again once focus is idle (user-initiated).
        std::shared_ptr<DispatchQueue> idleQueue;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        WorkspaceFocusController& focusTransitions;
        const WorkspaceOperationCoordinator& operations;
        std::shared_ptr<WindowClosureRestorationModel> model;
        // Ends a focus transition the way the layout manager does.
        std::function<void(FocusTransitionID)> finishFocusTransition;
        // Starts a terminal reconciliation (any thread).
        std::function<void(const WindowClosureTerminalReconciliationToken&, bool requiresBroadReconciliation)> beginTerminalReconciliation;
        const AppLog& log;
        // The time one corrective focus needs (the focus executor's).
        double minimumCorrectionBudget = 0.55;
    };

    explicit WindowClosureRestoration(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // A message when the transaction runs or waits and owns the closure;
    // none when it was not taken over here.
    std::optional<std::string> beginWindowClosureRestoration(const WindowClosureLease& lease,
                                                             const std::optional<WindowClosurePreflightReservation>& reservation,
                                                             const std::optional<WindowClosurePromotedFocusState>& adopting);
    void scheduleWindowClosureReadinessSample(const Uuid& transactionID, FocusTransitionID transitionID, int attempt);
    WindowClosureReadinessSampleResult performWindowClosureReadinessSample(const Uuid& transactionID, FocusTransitionID transitionID, int attempt);
    // Puts focus back on the verified successor once, when a callback showed
    // another window in front; a failure ends the transaction. On the
    // coordinator's queue.
    void attemptWindowClosureCorrection(const Uuid& transactionID);
    // The one end of a transaction; a second call finds nothing.
    void terminalWindowClosure(const Uuid& transactionID, std::optional<WindowClosureFailureCode> reason);

    // The failure code a coordinator's terminal reason stands for.
    static std::optional<WindowClosureFailureCode> terminalFailureCode(WindowClosureTerminalReason reason);

private:
    bool operationIsCurrent(const WindowClosureLease& lease) const;
    std::optional<std::string> beginFocusTransitionOrWait(const WindowClosureLease& lease,
                                                          const std::optional<WindowClosurePreflightReservation>& reservation);
    std::optional<std::string> waitForFocusIdle(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation);
    std::optional<std::string> adoptPromotedFocus(const WindowClosureLease& lease, const std::optional<WindowClosurePreflightReservation>& reservation,
                                                  const WindowClosurePromotedFocusState& adopting);
    std::function<void(WindowClosureTerminalReason)> terminalHandler(const Uuid& transactionID);
    std::optional<WindowClosureFailureCode> commitRemoval(const WindowClosureLease& lease,
                                                          const std::optional<WindowClosurePreflightReservation>& reservation,
                                                          FocusTransitionID transitionID);
    std::optional<std::string> commitRemovalAndSample(const WindowClosureLease& lease,
                                                      const std::optional<WindowClosurePreflightReservation>& reservation,
                                                      FocusTransitionID transitionID);

    // Sampling, on the model queue.
    WindowClosureReadinessSampleResult sampleOnModelQueue(const WindowClosureLease& lease, FocusTransitionID transitionID, int attempt);
    WindowClosureReadinessSampleResult sampleEmptyWorkArea(const WindowClosureLease& lease, FocusTransitionID transitionID, int attempt,
                                                           std::int64_t desktopNumber);
    WindowClosureReadinessSampleResult sampleReadyCandidate(const WindowClosureLease& lease, FocusTransitionID transitionID, int attempt,
                                                            const std::shared_ptr<ManagedWindow>& candidate, std::int64_t desktopNumber);
    WindowClosureReadinessSampleResult focusAndCommitSuccessor(const WindowClosureLease& lease, FocusTransitionID transitionID, int attempt,
                                                               const std::shared_ptr<ManagedWindow>& successor, ClosureSuccessorReadinessProof readiness,
                                                               std::int64_t desktopNumber);
    // The keyboard is with a window mapped since the close: the closure ends
    // superseded and leaves it there.
    WindowClosureReadinessSampleResult stepAsideForAWindowMappedSinceTheClose(const WindowClosureLease& lease, FocusTransitionID transitionID);
    void actOnScheduledSample(const Uuid& transactionID, FocusTransitionID transitionID, int attempt, const WindowClosureReadinessSampleResult& result);

    std::optional<WindowClosureFailureCode> correctOnModelQueue(const WindowClosureLease& lease, const WindowClosureTransactionSuccessor& successor,
                                                                FocusTransitionID transitionID);

    // Terminal closure, on the model queue.
    struct Settlement {
        WindowClosureLease lease;
        std::optional<WindowClosureFailureCode> reason;
        std::optional<WindowClosureTransactionSuccessor> successor;
        Uuid transactionID;
        bool removalCommitted = false;
        bool requiresBroadReconciliation = false;
        std::optional<FocusTransitionID> transitionID;
    };
    void settle(const Settlement& settlement);
    bool settleFailedFocusState(const Settlement& settlement);
    void clearPassiveFallbackPresentation(const Settlement& settlement);
    void traceTerminal(const Settlement& settlement) const;
    void traceClearWithheld(const Uuid& transactionID, const char* reason) const;

    Collaborators c_;
};

}  // namespace corvane
