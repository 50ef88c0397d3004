// Running the attempts of a return and ending it: the hop to a global
// queue, the model work in one synchronous hop, the result on main, and
// the cancellations every caller asks for.

#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Either callback may be empty, and calling an empty std::function throws.
void reportFullScreenReturn(const LayoutManagerFullScreenFocusReturn::Callback& callback, bool value) {
    if (callback) callback(value);
}

}  // namespace

// True means that the change belongs to the return and its callbacks are now stored with the
// coordinator, even if no attempt starts here. They are wrapped to run once because an attempt's
// result and a cancellation can both reach them.
bool LayoutManagerFullScreenFocusReturn::beginReturn(const std::optional<NativeSpaceInfo>& from, const NativeSpaceInfo& to, FocusTransitionID transitionID,
                                                     Callback onReconciled, Callback onCompleted) {
    auto bound = coordinator().beginReturn(from, to, transitionID,
                                           FullScreenFocusReturnCoordinator::callingOnce(std::move(onReconciled), std::move(onCompleted)));
    if (!bound) return false;
    // A transition bound earlier to this reservation is over.
    if (bound->displaced) {
        // The displaced transition is finished at once, but its callbacks are posted, so they do
        // not run in the middle of this Space change.
        manager_.modelFocusTransitions().finishFocusTransition(bound->displaced->transitionID);
        postFailedCompletion(bound->displaced->transitionID, std::move(bound->displaced->completion));
    }
    const auto attempt = coordinator().reserveEventAttempt(bound->reservation);
    // Getting no attempt, or one for another reservation or transition, is not a failure. The
    // return stays bound and a later wake can try again.
    if (!attempt || attempt->reservation != bound->reservation || attempt->transitionID != transitionID) return true;
    const auto completion = coordinator().completion(attempt->reservation, transitionID);
    if (!completion) return true;
    // The callbacks come from the coordinator because the parameters were moved into it above.
    runAttempt(attempt->reservation, transitionID, completion->onReconciled, completion->onCompleted);
    return true;
}

// The transition is checked here and again when the result reaches main, since another one can
// become current during the queue hops between.
void LayoutManagerFullScreenFocusReturn::runAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                                    Callback onReconciled, Callback onCompleted) {
    if (!manager_.modelFocusTransitions().isCurrentFocusTransition(transitionID)) {
        endSupersededAttempt(reservation, transitionID, onReconciled, onCompleted);
        return;
    }
    std::weak_ptr<LayoutModelAccess> weak = manager_.weakModelAccess();
    // The wait for the model queue happens on this global queue, so main is not blocked. Only a
    // weak pointer crosses each hop; if the manager has gone, the attempt stops there.
    attempts_->async([weak, reservation, transitionID, onReconciled = std::move(onReconciled), onCompleted = std::move(onCompleted)] {
        const auto manager = weak.lock();
        if (!manager) return;
        // The block can capture by reference because this call returns only after it has run, and
        // the local strong pointer keeps the manager alive meanwhile.
        const FullScreenReturnAttemptResult result = manager->collaborators().runtime->queue()->syncResult(
            [&] { return manager->fullScreenFocusReturn().attempt(reservation, transitionID); });
        manager->collaborators().dispatch.mainQueue()->async([weak, result, reservation, transitionID, onReconciled, onCompleted] {
            if (const auto alive = weak.lock()) {
                alive->fullScreenFocusReturn().handleAttemptResult(result, reservation, transitionID, onReconciled, onCompleted);
            }
        });
    });
}

void LayoutManagerFullScreenFocusReturn::handleAttemptResult(const FullScreenReturnAttemptResult& result, const FullScreenFocusReturnReservation& reservation,
                                                             FocusTransitionID transitionID, const Callback& onReconciled, const Callback& onCompleted) {
    if (!manager_.modelFocusTransitions().isCurrentFocusTransition(transitionID)) {
        endSupersededAttempt(reservation, transitionID, onReconciled, onCompleted);
        return;
    }
    switch (result.kind) {
        case FullScreenReturnAttemptResult::Kind::applied:
            manager_.collaborators().log.desktop().info("[desktop] " + result.visit->message);
            // Gets false even on success; only onCompleted tells whether the return worked. The
            // transition is finished between the two, so onReconciled still runs inside it and
            // onCompleted after it.
            reportFullScreenReturn(onReconciled, false);
            manager_.modelFocusTransitions().finishFocusTransition(transitionID);
            reportFullScreenReturn(onCompleted, true);
            return;
        case FullScreenReturnAttemptResult::Kind::awaiting:
            // The transition stays open and neither callback is called. Both remain with the
            // coordinator for the attempt that the next event wakes.
            trace("fullscreen.return.awaiting-materialization", transitionID, windowDetails(reservation, {{"readinessCode", result.reason}}));
            return;
        case FullScreenReturnAttemptResult::Kind::retryingAfterMaterializationEvent:
            trace("fullscreen.return.pending-event-retry", transitionID, windowDetails(reservation, {{"readinessCode", result.reason}}));
            // An event arrived while the attempt was running, so waiting for another could miss
            // the change it announced. The new attempt starts from the beginning, with the same
            // callbacks.
            runAttempt(reservation, transitionID, onReconciled, onCompleted);
            return;
        case FullScreenReturnAttemptResult::Kind::invalid:
            trace("fullscreen.return.superseded", transitionID, {{"reason", result.reason}});
            reportFullScreenReturn(onReconciled, false);
            manager_.modelFocusTransitions().finishFocusTransition(transitionID);
            reportFullScreenReturn(onCompleted, false);
            return;
    }
}

// Another transition became current: the return is cancelled, and when the
// attempt had already ended it (applied or given up), its own transition
// is finished and its callbacks learn that it did not complete. The
// callbacks run once, whichever path reaches them first.
void LayoutManagerFullScreenFocusReturn::endSupersededAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                                              const Callback& onReconciled, const Callback& onCompleted) {
    // If this still finds the active return, cancel() finishes the transition and posts the
    // callbacks itself. The lines below then repeat both steps, so finishing a transition twice
    // must be harmless.
    cancel("transition-superseded", reservation, false);
    // Shutdown drops the callbacks instead of calling them, so nothing more is reported.
    if (coordinator().snapshot().isShuttingDown) return;
    manager_.modelFocusTransitions().finishFocusTransition(transitionID);
    reportFullScreenReturn(onReconciled, false);
    reportFullScreenReturn(onCompleted, false);
}

// Posted to main because cancel() may be called on any thread. The order is the same as for a
// normal result: reconciled first, then completed.
void LayoutManagerFullScreenFocusReturn::postFailedCompletion(FocusTransitionID, FullScreenFocusReturnCoordinator::Completion completion) {
    manager_.collaborators().dispatch.mainQueue()->async([completion = std::move(completion)] {
        reportFullScreenReturn(completion.onReconciled, false);
        reportFullScreenReturn(completion.onCompleted, false);
    });
}

// Tries the active return first, which has a transition to finish and callbacks to answer, and
// then a plain reservation, which has neither. The revoke flag counts only together with an
// expected reservation; without one it is ignored.
bool LayoutManagerFullScreenFocusReturn::cancel(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                                bool revokesInFlightClaim) {
    FullScreenFocusReturnCoordinator& returns = coordinator();
    std::optional<FullScreenFocusReturnCoordinator::ActiveReturn> ended;
    if (expectedReservation) {
        ended = revokesInFlightClaim ? returns.revokeActiveReturnIfCurrent(*expectedReservation, reason)
                                     : returns.invalidateActiveReturnIfCurrent(*expectedReservation, reason);
    } else {
        ended = returns.invalidateActiveReturn(reason);
    }
    if (ended) {
        manager_.modelFocusTransitions().finishFocusTransition(ended->transitionID);
        postFailedCompletion(ended->transitionID, std::move(ended->completion));
        return true;
    }
    // No active return was ended. The empty transition id addresses a reservation that has not
    // been bound to a Space change yet, and clearing it is all there is to do.
    return expectedReservation ? returns.invalidateIfCurrent(*expectedReservation, std::nullopt, reason) : returns.invalidate(reason);
}

void LayoutManagerFullScreenFocusReturn::shutdown() { coordinator().shutdown(); }

FullScreenReturnAttemptResult LayoutManagerFullScreenFocusReturn::attempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID) {
    using Kind = FullScreenFocusReturnDisposition::Kind;
    // Readiness is read before the coordinator is asked, and the coordinator alone decides whether
    // that reading becomes a claim, a wait, a retry or the end.
    const FullScreenFocusReturnDisposition disposition = coordinator().beginAttempt(reservation, transitionID, readiness(reservation, transitionID));
    switch (disposition.kind) {
        case Kind::awaitingMaterialization:
            return FullScreenReturnAttemptResult::awaiting(disposition.reason);
        case Kind::retryingAfterMaterializationEvent:
            return FullScreenReturnAttemptResult::retrying(disposition.reason);
        case Kind::invalidated:
            return FullScreenReturnAttemptResult::invalid(disposition.reason);
        case Kind::notReserved:
            // Reported as invalid so that the handler on main still finishes the transition and
            // answers the callbacks.
            return FullScreenReturnAttemptResult::invalid("reservation-not-current");
        case Kind::claimed:
            break;
    }
    trace("fullscreen.return.claimed", transitionID, windowDetails(reservation));
    // Only the claimed case gets here, which is why the claim can be read without a test. Applying
    // in the same model-queue block keeps the claim and the commit in one hop.
    return apply(*disposition.claim, transitionID);
}

}  // namespace corvane
