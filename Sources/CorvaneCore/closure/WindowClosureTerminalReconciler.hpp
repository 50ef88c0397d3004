#pragma once

// Carries out a terminal reconciliation the closure coordinator issued:
// brings the Desktop model into line with the focus the system ended up
// with, obtains the reconciliation's one epoch-numbered receipt, has it
// consumed and delivered, and reports the delivery back. A step that
// cannot complete yet is tried again every 0.05 s for as long as the
// coordinator keeps the reconciliation.
//
// A broad reconciliation asks for an automatic update with every retry and
// after the acknowledged presentation, but never while its previous request
// has not run: a Desktop that cannot be reconciled would otherwise queue an
// update every retry. That pending mark is the only state kept here.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class WindowClosureFocusCoordinator;
class WindowClosureTerminalReconciliationModel;

class WindowClosureTerminalReconciler : public std::enable_shared_from_this<WindowClosureTerminalReconciler> {
public:
    static constexpr double kRetryDelay = 0.05;

    struct Collaborators {
        // The model queue ("corvane.layout").
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<WindowClosureFocusCoordinator> closureFocus;
        std::shared_ptr<WindowClosureTerminalReconciliationModel> model;
        const AppLog& log;
    };

    explicit WindowClosureTerminalReconciler(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // Posts the reconciliation to the model queue; any thread.
    void beginTerminalWindowClosureReconciliation(const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation);
    // On the model queue.
    void reconcileTerminalWindowClosure(const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation);
    void scheduleTerminalWindowClosureRetry(const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation,
                                            const std::string& reason);
    void applyTerminalFocusPresentationReceipt(const FocusPresentationReceipt& receipt, const WindowClosureTerminalReconciliationToken& token,
                                               const std::optional<FocusOverlayContent>& focusContent, bool requiresBroadReconciliation);
    void completeTerminalFocusPresentation(const FocusPresentationReceipt& receipt, const WindowClosureTerminalReconciliationToken& token,
                                           bool requiresBroadReconciliation, FocusPresentationOutcome outcome);

private:
    void requestBroadUpdate(const WindowClosureTerminalReconciliationToken& token);
    std::optional<FocusPresentationReceipt> reissue(const WindowClosureTerminalReconciliationToken& token, const FocusPresentationReceipt& receipt);

    Collaborators c_;
    // Reconciliations whose last broad update request has not run yet.
    StateLocked<std::set<Uuid>> pendingBroadUpdates_{{}, "window-closure-terminal-broad-updates"};
};

}  // namespace corvane
