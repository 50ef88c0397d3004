// The one correction a verified closure transaction gets when a focus
// callback shows another window in front of its successor: every fact is
// checked again, the successor focused again, the result verified and
// committed as the first time. A failure ends the transaction.

#include <exception>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {
using CorrectionCode = WindowClosureFailureCode;
}  // namespace

// Looks the transaction up afresh and does the cheap checks first, then hands the decision to
// correctOnModelQueue. A transaction that has no lease any more is left alone without a trace or
// an end.
void WindowClosureRestoration::attemptWindowClosureCorrection(const Uuid& transactionID) {
    WindowClosureFocusCoordinator& closure = *c_.closureFocus;
    const auto lease = closure.transactionLease(transactionID);
    if (!lease) return;
    const auto successor = closure.transactionSuccessor(transactionID);
    // A successor recorded while it was not ready was never focused: nothing to put back.
    if (!successor || !successor->readiness) return;
    const auto transitionID = closure.transactionFocusTransitionID(transactionID);
    // The correction belongs to the focus transition the closure started. If that is missing, or
    // another transition is current by now, focusing the successor would work against the newer
    // request, so the transaction ends as superseded.
    if (!transitionID || c_.focusTransitions.currentTransitionID() != transitionID) {
        terminalWindowClosure(transactionID, CorrectionCode::superseded);
        return;
    }
    // The lambda borrows the local lease and successor by reference, which works because
    // syncResult hands back its result before this method returns. No code means the correction
    // was committed, and the transaction is then not ended here.
    const auto code = c_.modelQueue->syncResult([&] { return correctOnModelQueue(*lease, *successor, *transitionID); });
    if (code) terminalWindowClosure(transactionID, *code);
}

// Returns nothing on success and otherwise the code the transaction is to end with. It ends
// nothing itself; the caller does that once the queue section is over.
std::optional<WindowClosureFailureCode> WindowClosureRestoration::correctOnModelQueue(const WindowClosureLease& lease,
                                                                                     const WindowClosureTransactionSuccessor& successor,
                                                                                     FocusTransitionID transitionID) {
    WindowClosureFocusCoordinator& closure = *c_.closureFocus;
    WindowClosureRestorationModel& model = *c_.model;
    // Sampling passes 0 as the last argument of the same check. A correction passes
    // minimumCorrectionBudget instead.
    if (!closure.isCurrent(lease, c_.operations.currentGeneration(), closure.clock().uptime(), c_.minimumCorrectionBudget)) {
        return CorrectionCode::superseded;
    }
    // The transition is compared again although the caller just did so, because it may have
    // changed before this section got its turn on the queue.
    if (c_.focusTransitions.currentTransitionID() != transitionID || !model.closureDesktop(lease)) return CorrectionCode::superseded;
    // The tracking ID finds the window, but the native identity must still be the recorded one and
    // the window must be valid. A liveness of unknown is refused here just as invalid is.
    const auto window = model.trackedWindow(lease, successor.trackingID);
    if (!window || window->nativeWindowIdentity() != successor.nativeIdentity || model.liveness(*window) != WindowLiveness::valid) {
        return CorrectionCode::superseded;
    }
    const auto readiness = model.successorReadiness(*window, lease);
    if (const auto* code = std::get_if<CorrectionCode>(&readiness)) return *code;

    const auto focused = model.focusedWindow();
    const std::optional<NativeWindowIdentity> fallbackIdentity = focused ? focused->nativeWindowIdentity() : std::nullopt;
    // A window mapped since the close took the keyboard meanwhile: no
    // fallback to correct.
    if (keyboardIsWithAWindowMappedSinceTheClose(lease, fallbackIdentity, model.frontmostPID())) return CorrectionCode::superseded;
    // The collateral windows are worked out once, before the focus changes. The same set is
    // authorized, passed to focusSuccessor and committed, so the three steps agree on it.
    const auto collateral = model.collateralFrontWindows(fallbackIdentity, lease);
    if (!model.authorizeCollateralFrontEffect(fallbackIdentity, lease, collateral)) return CorrectionCode::superseded;
    if (!window->nativeWindowIdentity()) return CorrectionCode::successorUnavailable;
    try {
        if (const auto code = model.focusSuccessor(window, lease, collateral, transitionID)) return code;
    } catch (const RuntimeFault&) {
        // Rethrown ahead of the catch-all, which would otherwise turn a runtime fault into an
        // ordinary focusNotVerified.
        throw;
    } catch (const WindowClosureFailure& refused) {
        return refused.code();
    } catch (...) {
        return CorrectionCode::focusNotVerified;
    }
    // A focusSuccessor call without a code is not yet proof. Both the focused window and the
    // frontmost process are read back: if another window of the successor's process has the
    // keyboard, the pid matches but the identity does not, and the result is focusNotVerified.
    const auto nowFocused = model.focusedWindow();
    if (!nowFocused || nowFocused->nativeWindowIdentity() != successor.nativeIdentity) return CorrectionCode::focusNotVerified;
    if (model.frontmostPID() != successor.pid) return CorrectionCode::focusNotVerified;
    // Asked once more after the focus work, so a transition that took over meanwhile is not
    // followed by this commit.
    if (c_.focusTransitions.currentTransitionID() != transitionID) return CorrectionCode::superseded;
    return model.commitVerifiedSuccessor(lease, transitionID, window, collateral, std::get<ClosureSuccessorReadinessProof>(readiness));
}

}  // namespace corvane
