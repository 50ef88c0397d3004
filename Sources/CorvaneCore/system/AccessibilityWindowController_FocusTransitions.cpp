/*
 * Decides which focus transition is current and lets callers wait for its verdict or write frames
 * under it. A transition is begun, may then store targets and requests, and is ended or replaced
 * by one with a higher id; work that names any other transition is turned away. These changes run
 * synchronously on the focus queue and take the lock on focusState_ for the bookkeeping, and the
 * completions collected there are cancelled once the lock is released. Waiting happens on the
 * caller's thread instead, outside both the queue and the lock.
 */
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/system/FocusWaitCancellation.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"

#include <exception>
#include <utility>

// The record of which focus transition is current, the completions callers
// wait on, and the frame writes that belong to a transition.

namespace corvane {

// Fills in only the hooks the caller left empty. The defaults keep a pointer to the workspace, so
// it must outlive the returned parameters. An application that is no longer known gives false from
// both.
AccessibilityWindowController::FocusParameters AccessibilityWindowController::withFocusDefaults(FocusParameters parameters,
                                                                                                ApplicationWorkspace& applications) {
    if (!parameters.applicationActivator) {
        parameters.applicationActivator = [applications = &applications](ProcessID pid) {
            const auto application = applications->application(pid);
            return application != nullptr && application->activate();
        };
    }
    if (!parameters.activationOnItsWay) {
        parameters.activationOnItsWay = [applications = &applications](ProcessID pid) {
            const auto application = applications->application(pid);
            return application != nullptr && application->isActivationOnItsWay();
        };
    }
    return parameters;
}

AccessibilityWindowController::~AccessibilityWindowController() {
    // Deferred focus work holds only a weak link; once it is gone, wait for
    // a block that already took it, so none runs on a destroyed controller.
    // Once the runtime stopped the queue, every block it began has ended,
    // and there is nothing to wait for (a sync onto it would be a fault).
    focusLifetime_.reset();
    if (!focusQueue_->hasStopped()) focusQueue_->sync([] {});
}

void AccessibilityWindowController::traceFocus(std::string_view event, std::optional<FocusTransitionID> transactionID,
                                               const TraceDetails& details) const {
    log_->trace(event, transactionID ? TraceTransactionID(transactionID->rawValue) : TraceTransactionID(), details);
}

// The link is tried when the block runs, not when it is queued, so delayed work that outlives the
// controller is silently dropped. Locking it keeps alive only a pointer to the controller, not the
// controller itself, which is why the destructor has to wait for a running block. A delay of zero
// or less queues the work at once.
void AccessibilityWindowController::onFocusQueue(std::function<void(AccessibilityWindowController&)> work, double delay) {
    std::weak_ptr<AccessibilityWindowController*> weak = focusLifetime_;
    auto block = [weak, work = std::move(work)] {
        if (auto controller = weak.lock()) work(**controller);
    };
    if (delay > 0) {
        focusQueue_->asyncAfter(delay, std::move(block));
    } else {
        focusQueue_->async(std::move(block));
    }
}

// Ids decide the order. With 5 active, 4 is refused as stale, 5 again changes nothing, and 6 takes
// over. With no transition active there is nothing to compare against, and the id is accepted.
void AccessibilityWindowController::beginFocusTransition(FocusTransitionID transactionID) {
    focusQueue_->sync([&] {
        struct Outcome {
            std::optional<FocusTransitionID> staleAgainst;
            bool began = false;
            std::vector<std::shared_ptr<FocusCompletion>> superseded;
        };
        const Outcome outcome = focusState_.withLock([&](FocusState& state) {
            Outcome result;
            if (state.activeTransactionID && transactionID < *state.activeTransactionID) {
                result.staleAgainst = state.activeTransactionID;
                return result;
            }
            if (state.activeTransactionID == transactionID) return result;
            // The completion of the pending focus can enter the list here and again in the loop
            // below, so the cancelling must cope with the same completion twice.
            if (state.pendingApplicationFocus) {
                const auto found = state.completions.find(state.pendingApplicationFocus->transactionID);
                if (found != state.completions.end()) result.superseded.push_back(found->second);
                state.pendingApplicationFocus.reset();
            }
            // Relies on the completions being sorted by id and stops at the first that is not
            // older. With entries 3, 5 and 7 and a new id of 6, the first two are removed and 7
            // stays. Continuing from the result of erase is needed because the erased iterator is
            // no longer valid.
            for (auto entry = state.completions.begin(); entry != state.completions.end() && entry->first < transactionID;) {
                result.superseded.push_back(entry->second);
                entry = state.completions.erase(entry);
            }
            state.activeTransactionID = transactionID;
            result.began = true;
            return result;
        });
        cancelFocusWaits(*focusQueue_, outcome.superseded);
        if (outcome.staleAgainst) {
            traceFocus("focus.begin.rejected-stale", transactionID, {{"activeTransaction", outcome.staleAgainst->traceText()}});
        } else if (outcome.began) {
            traceFocus("focus.begin", transactionID);
        }
    });
}

// Ending a transition that is not active does nothing, so a late end from a superseded one cannot
// clear its successor.
void AccessibilityWindowController::endFocusTransition(FocusTransitionID transactionID) {
    focusQueue_->sync([&] {
        std::optional<std::shared_ptr<FocusCompletion>> ended;
        const bool wasActive = focusState_.withLock([&](FocusState& state) {
            if (state.activeTransactionID != transactionID) return false;
            if (state.pendingApplicationFocus && state.pendingApplicationFocus->transactionID == transactionID) {
                state.pendingApplicationFocus.reset();
            }
            // The completion stays until a later transition begins, so a
            // late waiter still finds the verdict.
            const auto found = state.completions.find(transactionID);
            if (found != state.completions.end()) ended = found->second;
            state.activeTransactionID.reset();
            return true;
        });
        if (!wasActive) return;
        if (ended) cancelFocusWaits(*focusQueue_, {*ended});
        traceFocus("focus.end", transactionID);
    });
}

// Goes further than ending a transition: the remembered plan, the issued activations and all
// completions go too, so a later wait on an old id returns false. The pointers are copied out
// before the map is cleared, as they are still needed for cancelling. The last serial is left
// alone, so serials from before cannot match a new pending record.
void AccessibilityWindowController::invalidateFocusRecovery() {
    focusQueue_->sync([&] {
        const auto taken = focusState_.withLock([](FocusState& state) {
            std::vector<std::shared_ptr<FocusCompletion>> completions;
            for (auto& [id, completion] : state.completions) completions.push_back(completion);
            state.activeTransactionID.reset();
            state.pendingApplicationFocus.reset();
            state.latestFocusPlan.reset();
            state.issuedApplicationActivations.clear();
            state.completions.clear();
            return completions;
        });
        cancelFocusWaits(*focusQueue_, taken);
    });
}

// Records the target without starting any focusing: no pending focus is stored and no completion
// is touched. It replaces the plan an earlier request left, and is ignored unless the transition
// is active.
void AccessibilityWindowController::rememberFocusTarget(const std::shared_ptr<ManagedWindow>& window,
                                                        const WindowFocusPreservationPlan& preservation, WindowFocusRestoration restoration,
                                                        FocusTransitionID transactionID) {
    focusQueue_->sync([&] {
        const bool remembered = focusState_.withLock([&](FocusState& state) {
            if (state.activeTransactionID != transactionID) return false;
            state.latestFocusPlan = FocusPlan{transactionID, window, preservation, restoration};
            return true;
        });
        if (!remembered) return;
        traceFocus("focus.target.remembered", transactionID,
                   {{"activationFrontCount", std::to_string(preservation.activationFrontWindows.size())},
                    {"immediateFrontCount", std::to_string(preservation.immediateFrontWindows.size())},
                    {"targetPID", std::to_string(window->pid())},
                    {"trackingID", window->trackingID().uuidString()}});
    });
}

// False covers three cases: no request was made under this id, the request failed, or time ran
// out. The completion is fetched once, so a wait stays with the request it found even if a newer
// one replaces the entry. Waiting on the focus queue would hold up the corrections that run there.
bool AccessibilityWindowController::waitForFocusTransition(FocusTransitionID transactionID, double timeout) {
    const auto completion = focusState_.withLock([&](const FocusState& state) -> std::shared_ptr<FocusCompletion> {
        const auto found = state.completions.find(transactionID);
        return found == state.completions.end() ? nullptr : found->second;
    });
    if (!completion) return false;
    const bool verdict = completion->wait(timeout);
    traceFocus(verdict ? "focus.wait.completed" : "focus.wait.failed-or-timed-out", transactionID);
    return verdict;
}

void AccessibilityWindowController::move(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, FocusTransitionID transactionID) {
    // On the focus queue, so a frame write never interleaves with a
    // correction or a restack of the same or another transition.
    std::exception_ptr failure;
    focusQueue_->sync([&] {
        // An exception is carried out of the block by hand and thrown again on the caller's side,
        // so it does not have to pass through the queue. Checking inside the block keeps the
        // transition from changing between the check and the write.
        try {
            const bool isCurrent =
                focusState_.withLock([&](const FocusState& state) { return state.activeTransactionID == transactionID; });
            if (!isCurrent) throw DesktopProfileError::focusTransitionSuperseded();
            if (ruleDecision(*window) != WindowRulePolicy::Decision::manage) throw WindowRuleError::excluded();
            frameMover_.move(window, frame);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

// Takes no lock itself; call it from within focusState_.withLock, as performFocus does.
std::shared_ptr<FocusCompletion> AccessibilityWindowController::completionOf(const FocusState& state, FocusTransitionID transactionID) {
    const auto found = state.completions.find(transactionID);
    return found == state.completions.end() ? nullptr : found->second;
}

}  // namespace corvane
