/*
 * Takes a claimed lease through the start of a closure: checks that it still holds, ties it to a
 * focus transition, removes the window on the model queue and runs readiness sample 0. A new
 * transition and an adopted one meet in `commitRemovalAndSample`; when focus is busy, the request
 * is parked and enters the begin again from the idle queue. Until a transaction is registered,
 * giving up means releasing the lease; after that, failures go through `terminalWindowClosure`.
 * Currency is checked at the begin and again on the model queue, because other operations can
 * start in between.
 */
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <variant>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureTraceDetails.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

constexpr const char* kRestorationWaitingMessage = "Waiting for focus to settle before restoring the closing WorkArea.";
constexpr const char* kRestorationSamplingMessage = "Restoring the selected WorkArea after a window closed.";

void restorationRequireOffModelQueue(const DispatchQueue& modelQueue) {
    // The begin enters the model queue synchronously; from it, it would wait on itself.
    if (modelQueue.isCurrent()) throw RuntimeFault("beginWindowClosureRestoration entered on the model queue");
}

}  // namespace

// A completed drain maps to none, so the terminal closure it triggers carries no failure code.
std::optional<WindowClosureFailureCode> WindowClosureRestoration::terminalFailureCode(WindowClosureTerminalReason reason) {
    switch (reason) {
        case WindowClosureTerminalReason::superseded:
            return WindowClosureFailureCode::superseded;
        case WindowClosureTerminalReason::expired:
            return WindowClosureFailureCode::expired;
        case WindowClosureTerminalReason::drainCompleted:
            return std::nullopt;
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new reason has no case.
    return std::nullopt;
}

bool WindowClosureRestoration::operationIsCurrent(const WindowClosureLease& lease) const {
    // One active explicit operation is enough to outdate the closure, whatever the lease's
    // generation says.
    if (!c_.operations.stateSnapshot().activeExplicitOperations.empty()) return false;
    return c_.closureFocus->isCurrent(lease, c_.operations.currentGeneration(), c_.closureFocus->clock().uptime(), 0);
}

std::optional<std::string> WindowClosureRestoration::beginWindowClosureRestoration(const WindowClosureLease& lease,
                                                                                   const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                                   const std::optional<WindowClosurePromotedFocusState>& adopting) {
    restorationRequireOffModelQueue(*c_.modelQueue);
    if (!operationIsCurrent(lease)) {
        // An adopted focus comes with a transaction that must be ended. Without one, this call has
        // registered nothing yet and only the lease has to be given back.
        if (adopting) {
            terminalWindowClosure(lease.transactionID, WindowClosureFailureCode::superseded);
        } else {
            c_.closureFocus->releaseLease(lease);
        }
        return std::nullopt;
    }
    if (adopting) return adoptPromotedFocus(lease, reservation, *adopting);
    return beginFocusTransitionOrWait(lease, reservation);
}

std::function<void(WindowClosureTerminalReason)> WindowClosureRestoration::terminalHandler(const Uuid& transactionID) {
    // The handler is handed to the coordinator, which this object shares ownership of; a strong
    // capture could keep both alive. `weak_from_this` also requires the restoration to be owned by
    // a shared_ptr, otherwise the lock fails and the handler does nothing.
    return [weak = weak_from_this(), transactionID](WindowClosureTerminalReason reason) {
        if (auto restoration = weak.lock()) restoration->terminalWindowClosure(transactionID, terminalFailureCode(reason));
    };
}

std::optional<std::string> WindowClosureRestoration::beginFocusTransitionOrWait(const WindowClosureLease& lease,
                                                                                const std::optional<WindowClosurePreflightReservation>& reservation) {
    const FocusTransitionTarget target{lease.destroyedNativeIdentity.process.pid, lease.destroyedTrackingID, "window-closure"};
    const auto began = c_.focusTransitions.beginIfIdle(FocusTransitionCause::windowClosure, lease.profileID, target);
    if (!began) return waitForFocusIdle(lease, reservation);
    // On a refused registration the transition begun just above has to be finished here, or it
    // would stay open and keep later closures waiting. The lease is released directly since no
    // transaction was registered under it.
    if (!c_.closureFocus->registerTransaction(lease, began->id, terminalHandler(lease.transactionID))) {
        c_.finishFocusTransition(began->id);
        c_.closureFocus->releaseLease(lease);
        return std::nullopt;
    }
    return commitRemovalAndSample(lease, reservation, began->id);
}

std::optional<std::string> WindowClosureRestoration::waitForFocusIdle(const WindowClosureLease& lease,
                                                                      const std::optional<WindowClosurePreflightReservation>& reservation) {
    const std::weak_ptr<WindowClosureRestoration> weak = weak_from_this();
    auto idle = [weak, lease, reservation, idleQueue = c_.idleQueue] {
        // The hop to the idle queue keeps the begin off whatever thread reports idleness; on the
        // model queue it would throw.
        idleQueue->async([weak, lease, reservation] {
            const auto restoration = weak.lock();
            if (!restoration) return;
            // The first caller already got the waiting message, so a begin that now answers none
            // must decline the reservation here. If focus is busy again, the begin waits anew and
            // returns a message, which leaves the reservation alone.
            if (!restoration->beginWindowClosureRestoration(lease, reservation, std::nullopt) && reservation) {
                restoration->c_.closureFocus->resolveReservation(*reservation, WindowClosureReservationResolution::declined);
            }
        });
    };
    // When the callback is not accepted it is run at once, otherwise nothing would retry the begin
    // before the deadline. It still only posts to the idle queue, so the begin does not recurse on
    // this stack.
    if (!c_.focusTransitions.coordinator().registerIdleCallback(idle)) idle();

    // The flag is copied out under the lock, so scheduling happens after the lock is let go.
    const bool shuttingDown = c_.closureFocus->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; });
    if (!shuttingDown) {
        // The lease gives up at its deadline if focus never becomes idle.
        c_.closureFocus->schedule(lease.deadlineUptime - c_.closureFocus->clock().uptime(), [weak, lease, reservation] {
            const auto restoration = weak.lock();
            if (!restoration) return;
            // The reservation expires only if this call released the lease; a false answer leaves
            // it untouched.
            if (restoration->c_.closureFocus->releaseLease(lease) && reservation) {
                restoration->c_.closureFocus->resolveReservation(*reservation, WindowClosureReservationResolution::expired);
            }
        });
    }
    c_.log.trace("workspace.window-closure.awaiting-focus-idle", {}, windowClosureTraceDetails(lease), c_.log.desktop());
    return kRestorationWaitingMessage;
}

std::optional<std::string> WindowClosureRestoration::adoptPromotedFocus(const WindowClosureLease& lease,
                                                                        const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                        const WindowClosurePromotedFocusState& adopting) {
    const auto& candidates = lease.returnCandidateTrackingIDs;
    const bool isCandidate = std::find(candidates.begin(), candidates.end(), adopting.successorTrackingID) != candidates.end();
    const auto current = c_.focusTransitions.currentTransitionID();
    const auto bound = c_.closureFocus->transactionFocusTransitionID(lease.transactionID);
    // The promoted focus is taken over only if its successor is a return candidate of this lease
    // and its transition is both the running one and the one recorded for the transaction. A newer
    // transition fails the second test and supersedes the closure.
    if (!isCandidate || current != adopting.transitionID || bound != adopting.transitionID) {
        terminalWindowClosure(lease.transactionID, WindowClosureFailureCode::superseded);
        return std::nullopt;
    }
    return commitRemovalAndSample(lease, reservation, adopting.transitionID);
}

std::optional<WindowClosureFailureCode> WindowClosureRestoration::commitRemoval(const WindowClosureLease& lease,
                                                                                const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                                FocusTransitionID transitionID) {
    // Runs on the model queue, where the block may have waited behind other work, so the lease and
    // the reservation are both checked again right before the model changes.
    if (!operationIsCurrent(lease)) return WindowClosureFailureCode::superseded;
    if (reservation && !c_.closureFocus->hasReservation(*reservation)) return WindowClosureFailureCode::superseded;
    return c_.model->commitClosedWindowRemoval(lease, reservation, transitionID);
}

std::optional<std::string> WindowClosureRestoration::commitRemovalAndSample(const WindowClosureLease& lease,
                                                                            const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                            FocusTransitionID transitionID) {
    std::optional<WindowClosureFailureCode> failure;
    try {
        failure = c_.modelQueue->syncResult([&] { return commitRemoval(lease, reservation, transitionID); });
    } catch (const RuntimeFault&) {
        // Must come before the catch-all, which would turn a runtime fault into an ordinary
        // closure failure.
        throw;
    } catch (const WindowClosureFailure& refused) {
        failure = refused.code();
    } catch (...) {
        // The state store refused the removal itself.
        failure = WindowClosureFailureCode::canonicalOwnershipChanged;
    }
    if (failure) {
        terminalWindowClosure(lease.transactionID, *failure);
        return std::nullopt;
    }
    // Runs after the synchronous block has returned, because the sample enters the model queue
    // synchronously itself and would wait on itself inside it.
    const auto sample = performWindowClosureReadinessSample(lease.transactionID, transitionID, 0);
    using R = WindowClosureReadinessSampleResult;
    return std::visit(
        [&]<class Case>(const Case& result) -> std::optional<std::string> {
            if constexpr (std::is_same_v<Case, R::Ready> || std::is_same_v<Case, R::PresentationPending>) {
                return result.message;
            } else if constexpr (std::is_same_v<Case, R::Terminal>) {
                terminalWindowClosure(lease.transactionID, result.code);
                return std::nullopt;
            } else if constexpr (std::is_same_v<Case, R::Waiting>) {
                // Sample 0 has just run, so the schedule resumes at attempt 1, offset 0.03: a
                // lease started at uptime 10.00 is sampled next at 10.03.
                scheduleWindowClosureReadinessSample(lease.transactionID, transitionID, 1);
                return kRestorationSamplingMessage;
            } else {
                // A stale sample answers none without ending the transaction or scheduling another
                // attempt. A case added to the variant later would also land here.
                return std::nullopt;
            }
        },
        sample.value);
}

}  // namespace corvane
