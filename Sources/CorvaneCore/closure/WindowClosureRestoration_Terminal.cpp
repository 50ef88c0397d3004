// Terminal closure: the one end of a closure transaction. The coordinator
// finishes it; what it leaves behind is settled on the model queue, or
// handed to the terminal reconciliation the coordinator issued.

#include <memory>
#include <string>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureTraceDetails.hpp"
#include "CorvaneCore/focus/DesktopPresentationSupersessionAuthority.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

using TerminalCode = WindowClosureFailureCode;

// No reason counts as success. Expired and superseded have events of their own, and every other
// code shares the failed event, so focusNotVerified is traced as
// "workspace.window-closure.failed".
const char* terminalTraceEvent(const std::optional<TerminalCode>& reason) {
    if (!reason) return "workspace.window-closure.focus-verified";
    if (*reason == TerminalCode::expired) return "workspace.window-closure.expired";
    if (*reason == TerminalCode::superseded) return "workspace.window-closure.superseded";
    return "workspace.window-closure.failed";
}

// A visible accepted-focus authorization may be consumed only while it is
// still current; a stale one is marked observed for the overlay.
bool terminalClearMayConsume(const DesktopPresentationAuthorization& authorization) {
    // Other scopes need no supersession check and may consume straight away. For a visible
    // accepted focus a missing authority counts as a refusal, not as permission.
    if (!authorization.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>()) return true;
    const auto& supersession = authorization.supersessionAuthority;
    if (!supersession) return false;
    if (supersession->authorizationIsCurrent()) return true;
    supersession->setSupersessionWasObserved(true);
    return false;
}

}  // namespace

// Ends the transaction; an empty reason means it ended without a failure. It may be called for a
// transaction that has ended already, since a missing lease or a missing outcome makes it return
// without effect.
void WindowClosureRestoration::terminalWindowClosure(const Uuid& transactionID, std::optional<WindowClosureFailureCode> reason) {
    auto& closure = *c_.closureFocus;
    const auto lease = closure.transactionLease(transactionID);
    if (!lease) return;
    // Transition, successor and removal state are read before the finish and carried along in the
    // settlement, so that settle does not have to ask for a transaction that is over.
    const auto transitionID = closure.transactionFocusTransitionID(transactionID);
    const auto successor = closure.transactionSuccessor(transactionID);
    const bool removalCommitted = closure.transactionRemovalWasCommitted(transactionID);
    // The finish decides: of two terminal calls racing, only one gets an outcome.
    const auto outcome = closure.finish(transactionID, !reason && removalCommitted);
    if (!outcome) return;
    // Only the closure's own transition is finished. If another one is current by now, it is left
    // to whoever started it.
    if (transitionID && c_.focusTransitions.currentTransitionID() == transitionID) c_.finishFocusTransition(*transitionID);
    // With a terminal reconciliation the remaining work goes there and settle is not run. Any
    // reason asks for a broad reconciliation; without one the outcome's own flag decides.
    if (outcome->terminalReconciliation) {
        c_.beginTerminalReconciliation(*outcome->terminalReconciliation, reason ? true : outcome->requiresBroadReconciliation);
        return;
    }
    Settlement settlement{*lease, reason, successor, transactionID, removalCommitted, outcome->requiresBroadReconciliation, transitionID};
    // Queued rather than run at once, with the settlement moved into the closure. The weak pointer
    // means that a restoration destroyed before its turn settles nothing.
    c_.modelQueue->async([weak = weak_from_this(), settlement = std::move(settlement)] {
        if (const auto restoration = weak.lock()) restoration->settle(settlement);
    });
}

void WindowClosureRestoration::settle(const Settlement& settlement) {
    // False means the failed focus state could not be committed and an update was requested
    // instead. The clear, the second update request and the end trace are then left out.
    if (!settleFailedFocusState(settlement)) return;
    // A clear that could not be consumed is abandoned, but the
    // reconciliation the finish asked for and the end trace are still owed.
    clearPassiveFallbackPresentation(settlement);
    if (settlement.requiresBroadReconciliation) c_.model->requestAutomaticUpdate(WorkspaceEventKind::accessibility);
    traceTerminal(settlement);
}

// True lets settle go on, also when there was nothing to record. The failed state is recorded only
// for a failure other than superseded, after a committed removal, and while this lease is the
// latest, so an older closure does not write over a newer one.
bool WindowClosureRestoration::settleFailedFocusState(const Settlement& settlement) {
    const bool failed = settlement.reason && *settlement.reason != TerminalCode::superseded;
    if (!failed || !settlement.removalCommitted || !c_.closureFocus->isLatest(settlement.lease)) return true;
    const std::optional<Uuid> successorTrackingID = settlement.successor ? std::optional(settlement.successor->trackingID) : std::nullopt;
    const auto committed = c_.model->commitFailedClosureFocusState(settlement.lease, successorTrackingID);
    // Three answers are possible: no value and true both let the settlement go on, and only an
    // explicit false requests an update and stops it.
    if (!committed || *committed) return true;
    c_.model->requestAutomaticUpdate(WorkspaceEventKind::windowServer);
    return false;
}

// Goes through fixed steps: issue a receipt, consume it, publish the clear, acknowledge it. With
// no suppression to lift, or with another incarnation of the desktop, it returns without a trace;
// later refusals are traced as withheld.
void WindowClosureRestoration::clearPassiveFallbackPresentation(const Settlement& settlement) {
    const auto& lease = settlement.lease;
    auto& closure = *c_.closureFocus;
    if (!closure.passiveFallbackSuppression(lease.profileID, std::nullopt)) return;
    const auto revision = c_.model->desktopRevision(lease.profileID);
    // Only the incarnation is compared. A revision that moved on within the same incarnation is
    // accepted, and the receipt is requested for the revision just read.
    if (!revision || revision->incarnation != lease.sourceProfileRevision.incarnation) return;
    const auto authorization = c_.model->activeDesktopPresentationAuthorization();
    // The active presentation must belong to the space the lease was taken for; an authorization
    // for another space must not clear this one.
    if (!authorization || authorization->nativeSpaceID != lease.profileID) {
        traceClearWithheld(settlement.transactionID, "receipt-issuance-rejected");
        return;
    }
    const auto receipt = closure.clearFocusPresentationReceipt(lease.profileID, *revision, lease.destroyedNativeIdentity, lease.operationGeneration);
    if (!receipt) {
        traceClearWithheld(settlement.transactionID, "receipt-issuance-rejected");
        return;
    }
    // Used only in the trace below. If the desktop has no revision at this point, the one read
    // earlier is shown.
    const auto heldRevision = c_.model->desktopRevision(lease.profileID).value_or(*revision);
    // When the authorization may not be used, the receipt is not offered for consumption. A
    // default result takes the same path as a refused one.
    const TerminalFocusPresentationConsumeResult consumed =
        terminalClearMayConsume(*authorization)
            ? closure.consumeFocusPresentationReceipt(*receipt, lease.operationGeneration, nullptr, authorization, std::nullopt)
            : TerminalFocusPresentationConsumeResult{};
    const auto* granted = consumed.authorized();
    if (!granted) {
        // The receipt has been issued by now, so a refusal has to give it up explicitly before
        // returning.
        closure.abandonUnconsumedFocusPresentationReceipt(*receipt, lease.operationGeneration, nullptr);
        traceClearWithheld(settlement.transactionID, "application-consume-rejected");
        return;
    }
    // The receipt is acknowledged in the callback, because only then is the outcome of the
    // presentation known. Its copy and the supersession authority travel with the callback, as the
    // locals here are gone when it runs later.
    c_.model->publishClear(*granted, *authorization,
                           [closureFocus = c_.closureFocus, receipt = *receipt, supersession = authorization->supersessionAuthority, heldRevision,
                            transactionID = settlement.transactionID, &log = c_.log](FocusPresentationOutcome outcome) {
                               const bool acknowledged = closureFocus->acknowledgeFocusPresentationReceipt(receipt, outcome, supersession);
                               log.trace("focus.presentation.terminal-clear", {},
                                         {{"focusEpoch", std::to_string(closureFocus->focusEpoch())},
                                          {"presentationAcknowledged", acknowledged ? "true" : "false"},
                                          {"presentationOutcome", std::string(caseName(outcome))},
                                          {"profileRevision", heldRevision.diagnosticValue()},
                                          {"terminalID", transactionID.uuidString()}},
                                         log.desktop());
                           });
}

void WindowClosureRestoration::traceTerminal(const Settlement& settlement) const {
    // Without a transition the trace still needs a transaction text, and "0" stands in for it.
    const std::string transaction = settlement.transitionID ? settlement.transitionID->traceText() : "0";
    c_.log.trace(terminalTraceEvent(settlement.reason), transaction,
                 windowClosureTraceDetails(settlement.lease, std::nullopt, std::nullopt, std::nullopt, settlement.reason), c_.log.desktop());
}

void WindowClosureRestoration::traceClearWithheld(const Uuid& transactionID, const char* reason) const {
    c_.log.trace("focus.presentation.terminal-clear-withheld", {}, {{"reason", reason}, {"terminalID", transactionID.uuidString()}}, c_.log.desktop());
}

}  // namespace corvane
