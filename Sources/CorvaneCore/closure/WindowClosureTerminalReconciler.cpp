/*
 * Drives a reconciliation token through a chain of steps: the model settles the focus, the
 * coordinator issues a receipt, the model authorizes its delivery, the coordinator consumes it,
 * the model publishes it and the outcome is acknowledged. A retry starts again from the model step
 * rather than resuming where the chain stopped. The token and the broad flag are copied into every
 * delayed block, and blocks hold the reconciler weakly, so pending work does not keep it alive. A
 * retry that finds the token gone from the coordinator ends the chain.
 */
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"

#include <variant>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciliationModel.hpp"
#include "CorvaneCore/focus/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

// A visible accepted-focus authorization is consumed only while it is still
// current; a stale one is marked observed for the overlay.
bool reconcilerMayConsume(const DesktopPresentationAuthorization& authorization) {
    // Authorizations of any other scope have no supersession to check and pass at once. A visible
    // accepted focus without a supersession authority cannot be shown to be current, so it is
    // refused.
    if (!authorization.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>()) return true;
    const auto& supersession = authorization.supersessionAuthority;
    if (!supersession) return false;
    if (supersession->authorizationIsCurrent()) return true;
    supersession->setSupersessionWasObserved(true);
    return false;
}

}  // namespace

void WindowClosureTerminalReconciler::beginTerminalWindowClosureReconciliation(const WindowClosureTerminalReconciliationToken& token,
                                                                               bool requiresBroadReconciliation) {
    c_.modelQueue->async([weak = weak_from_this(), token, requiresBroadReconciliation] {
        if (const auto reconciler = weak.lock()) reconciler->reconcileTerminalWindowClosure(token, requiresBroadReconciliation);
    });
}

void WindowClosureTerminalReconciler::reconcileTerminalWindowClosure(const WindowClosureTerminalReconciliationToken& token,
                                                                     bool requiresBroadReconciliation) {
    // The token may have been settled or dropped while this block waited in the queue. Returning
    // without a retry is what stops the chain.
    if (!c_.closureFocus->hasTerminalReconciliation(token)) return;
    const auto reconciled = c_.model->reconcileTerminalFocus(token);
    // A string in the result is the reason the model could not settle the focus, and it goes into
    // the retry's log entry.
    if (const auto* reason = std::get_if<std::string>(&reconciled)) {
        scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, *reason);
        return;
    }
    const auto& focus = std::get<WindowClosureTerminalFocus>(reconciled);
    const auto receipt = c_.closureFocus->terminalFocusPresentationReceipt(token, focus.profileRevision, focus.acceptedNativeIdentity);
    if (!receipt) {
        scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, "presentation-receipt-rejected");
        return;
    }
    // Content is passed on only when a native window was accepted, so geometry without an accepted
    // identity is not published.
    applyTerminalFocusPresentationReceipt(*receipt, token, focus.acceptedNativeIdentity ? focus.content : std::nullopt, requiresBroadReconciliation);
}

void WindowClosureTerminalReconciler::applyTerminalFocusPresentationReceipt(const FocusPresentationReceipt& receipt,
                                                                            const WindowClosureTerminalReconciliationToken& token,
                                                                            const std::optional<FocusOverlayContent>& focusContent,
                                                                            bool requiresBroadReconciliation) {
    const auto authorization = c_.model->terminalPresentationAuthorization(token, receipt);
    if (!authorization) {
        scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, "desktop-delivery-unavailable");
        return;
    }
    const bool publishesAccepted = std::holds_alternative<FocusPresentationReceipt::PublishAccepted>(receipt.action);
    // This has to come before the receipt is consumed. Consuming first would use up the receipt
    // with nothing to publish, and the publish call below dereferences the content without another
    // test.
    if (publishesAccepted && !focusContent) {
        scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, "presentation-geometry-unavailable");
        return;
    }
    // A refused authorization never reaches the coordinator, so the receipt stays unconsumed and a
    // default result stands in for the answer.
    const TerminalFocusPresentationConsumeResult consumed =
        reconcilerMayConsume(*authorization)
            ? c_.closureFocus->consumeFocusPresentationReceipt(receipt, token.operationGeneration, nullptr, authorization, token)
            : TerminalFocusPresentationConsumeResult{};
    if (const auto* granted = consumed.authorized()) {
        // The completion keeps its own copies of the receipt and token, because the references
        // passed to this method may be gone by the time the outcome arrives.
        auto completion = [weak = weak_from_this(), receipt, token, requiresBroadReconciliation](FocusPresentationOutcome outcome) {
            if (const auto reconciler = weak.lock()) reconciler->completeTerminalFocusPresentation(receipt, token, requiresBroadReconciliation, outcome);
        };
        if (publishesAccepted) {
            c_.model->publishFocus(*granted, *focusContent, *authorization, std::move(completion));
        } else {
            c_.model->publishClear(*granted, *authorization, std::move(completion));
        }
        return;
    }
    // A delivery in flight completes the presentation itself.
    if (std::holds_alternative<TerminalFocusPresentationConsumeResult::AlreadyConsumedOrInFlight>(consumed.value)) return;
    // A retry is scheduled only when the coordinator issues a replacement receipt. Without one
    // this chain ends here.
    if (reissue(token, receipt)) scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, "application-consume-rejected");
}

void WindowClosureTerminalReconciler::completeTerminalFocusPresentation(const FocusPresentationReceipt& receipt,
                                                                        const WindowClosureTerminalReconciliationToken& token,
                                                                        bool requiresBroadReconciliation, FocusPresentationOutcome outcome) {
    // The coordinator decides whether the outcome counts. The trace below is written before the
    // branch, so accepted and rejected outcomes both leave an entry.
    const bool acknowledged = c_.closureFocus->acknowledgeFocusPresentationReceipt(receipt, outcome, nullptr);
    c_.log.trace("focus.presentation.terminal-acknowledged", {},
                 {{"focusEpoch", std::to_string(c_.closureFocus->focusEpoch())},
                  {"presentationAcknowledged", acknowledged ? "true" : "false"},
                  {"presentationOutcome", std::string(caseName(outcome))},
                  {"profileRevision", receipt.profileRevision.diagnosticValue()},
                  {"terminalID", token.id.uuidString()}},
                 c_.log.desktop());
    if (!acknowledged) {
        // An outcome that was not acknowledged leaves the presentation open, so the old receipt is
        // exchanged for a new one before the chain runs again. The broad update is then requested
        // by the retry instead of the line at the end.
        if (reissue(token, receipt)) {
            scheduleTerminalWindowClosureRetry(token, requiresBroadReconciliation, "presentation-outcome-" + std::string(caseName(outcome)));
        }
        return;
    }
    if (requiresBroadReconciliation) requestBroadUpdate(token);
}

// Exchanges a receipt for a new one. When an application gate exists, the exchange runs inside its
// critical section, so it cannot interleave with other work that holds the same gate. An empty
// result tells the callers not to retry.
std::optional<FocusPresentationReceipt> WindowClosureTerminalReconciler::reissue(const WindowClosureTerminalReconciliationToken& token,
                                                                                const FocusPresentationReceipt& receipt) {
    const auto& gate = c_.closureFocus->presentationApplicationGate();
    if (!gate) return c_.closureFocus->reissueTerminalFocusPresentationReceipt(token, receipt);
    return gate->withCriticalSection([&] { return c_.closureFocus->reissueTerminalFocusPresentationReceipt(token, receipt); });
}

// Requests the broad update and writes the trace first, so both happen even when shutdown then
// prevents the delayed attempt.
void WindowClosureTerminalReconciler::scheduleTerminalWindowClosureRetry(const WindowClosureTerminalReconciliationToken& token,
                                                                         bool requiresBroadReconciliation, const std::string& reason) {
    if (requiresBroadReconciliation) requestBroadUpdate(token);
    c_.log.trace("workspace.window-closure.terminal-retry", {}, {{"reason", reason}, {"terminalID", token.id.uuidString()}}, c_.log.desktop());
    // The flag is copied out under the coordinator's state lock, and the lock is released before
    // anything is scheduled.
    const bool shuttingDown = c_.closureFocus->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; });
    if (shuttingDown) return;
    c_.closureFocus->schedule(kRetryDelay, [weak = weak_from_this(), token, requiresBroadReconciliation] {
        const auto reconciler = weak.lock();
        if (!reconciler) return;
        // The delay only decides when to try again. The work itself hops to the model queue, where
        // reconciliation has to run, and both the reconciler and the token are checked anew there
        // because either may have gone in the meantime.
        reconciler->c_.modelQueue->async([weak, token, requiresBroadReconciliation] {
            const auto live = weak.lock();
            if (live && live->c_.closureFocus->hasTerminalReconciliation(token)) live->reconcileTerminalWindowClosure(token, requiresBroadReconciliation);
        });
    });
}

void WindowClosureTerminalReconciler::requestBroadUpdate(const WindowClosureTerminalReconciliationToken& token) {
    // Inserting reports whether the ID was new, so test and mark happen in one locked step. If
    // three retries pass before the update runs, the first one marks the ID and sends the request,
    // and the other two return. Once the callback erases the mark, the next retry can request
    // again.
    const bool alreadyPending = pendingBroadUpdates_.withLock([&](std::set<Uuid>& pending) { return !pending.insert(token.id).second; });
    if (alreadyPending) return;
    // The mark is set and the lock released before this call, so the callback can take the lock
    // and clear the mark even if it runs at once.
    c_.model->requestAutomaticUpdate(WorkspaceEventKind::accessibility, [weak = weak_from_this(), id = token.id] {
        if (const auto reconciler = weak.lock()) reconciler->pendingBroadUpdates_.withLock([&](std::set<Uuid>& pending) { pending.erase(id); });
    });
}

}  // namespace corvane
