/*
 * Takes a pending focus through three phases: waiting for the application to come forward by
 * itself, waiting after an explicit request, and correcting. Activation notices and timers both
 * continue on the focus queue and look the pending focus up again there, so a late one finds it
 * gone or changed. A request is recorded before it is sent; a notice that matches neither a record
 * nor the pending target's process is traced and changes nothing else. The focusState_ lock covers
 * short reads and updates, while Accessibility calls, callbacks and traces run outside it. An
 * attempt ends in finishPendingFocusOnQueue, which resolves the waiting completion.
 */
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

#include <algorithm>
#include <exception>
#include <string>

// Carrying a pending focus to its verdict: asking the target's application
// to activate, matching the system's activation notices to those requests,
// correcting focus once the application is active, the timed fallbacks, and
// applying the latest plan again after an activation that came too late.

namespace corvane {

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

// The error is empty when neither the focused-window nor the main-window setter returned a code,
// see preselectWindowForActivation.
std::string errorText(const std::optional<AXError>& error) { return error ? name(*error) : "not-settable"; }

// These codes say that the window offers no raise at all, which is a different matter from a raise
// that was tried and failed.
bool isUnsupportedRaise(AXError error) { return error == AXError::actionUnsupported || error == AXError::attributeUnsupported; }

// Launch dates are compatible when equal, or when either is unknown.
bool launchDatesCompatible(const std::optional<Date>& a, const std::optional<Date>& b) { return !a || !b || *a == *b; }

// The launch date tells apart two processes that had the same pid one after the other. Pid 500
// launched at 10:00 does not match pid 500 launched at 11:00, but it does match pid 500 with an
// unknown date, where the pid alone decides.
bool matches(const IssuedApplicationActivation& record, ProcessID pid, const std::optional<Date>& launchDate) {
    return record.pid == pid && launchDatesCompatible(record.processLaunchDate, launchDate);
}

}  // namespace

// Hands out a copy, so that callers can make slow calls without the lock. The copy can be outdated
// after any step that finishes or replaces the pending focus, which is why later writes and timers
// compare its serial with the stored one.
std::optional<PendingApplicationFocus> AccessibilityWindowController::currentPendingFocus(FocusTransitionID transactionID) const {
    return focusState_.withLock([&](const FocusState& state) -> std::optional<PendingApplicationFocus> {
        const auto& pending = state.pendingApplicationFocus;
        // Three ids must agree: the pending focus, the active transaction and the caller's. A
        // pending focus left from a superseded transaction therefore reads as none.
        if (!pending || !state.activeTransactionID || pending->transactionID != *state.activeTransactionID ||
            pending->transactionID != transactionID) {
            return std::nullopt;
        }
        return pending;
    });
}

// Makes one attempt to focus and raise the target, then settles it. The first attempt that falls
// short schedules a retry, which arrives through the fallback timer in the correcting phase; the
// second one ends the focus as failed. So the count goes 0, 1 (retry), 2 (over), and a window that
// resists cannot keep the controller busy for ever.
FocusCorrectionResult AccessibilityWindowController::correctPendingFocusOnQueue(FocusTransitionID transactionID) {
    const auto pending = focusState_.withLock([&](FocusState& state) -> std::optional<PendingApplicationFocus> {
        auto& stored = state.pendingApplicationFocus;
        if (!stored || state.activeTransactionID != stored->transactionID || stored->transactionID != transactionID) return std::nullopt;
        // Counted under the lock and before the copy is returned, so the copy used below already
        // includes this attempt.
        ++stored->correctionAttempts;
        stored->phase = PendingFocusPhase::correcting;
        return stored;
    });
    // Each of these checks finishes the focus itself when it answers true, and the short circuit
    // keeps a later one from running after that. Nothing may be written to the window from here on
    // in that case, so the method just reports failure.
    if (!pending || yieldsToUserChoiceOnQueue(*pending) || yieldsToWindowMappedSinceTheCloseOnQueue(*pending) || givesUpLeftDesktopOnQueue(*pending)) {
        return {AXError::failure, AXError::failure};
    }
    const ManagedWindow& window = *pending->window;

    struct Written {
        std::optional<AXError> focusOutcome;
        FrontWindowRaiseResult raise;
    };
    // Focus and stacking order change within one suppression. The focus is written first and the
    // raise then works around the windows whose front positions are to be preserved.
    const Written written = updateSuppressor_.withUpdatesSuppressed([&] {
        Written result;
        // A window that already has the focus is not written to, and the outcome stays empty. An
        // empty outcome does not count against the attempt; whether the window really is focused
        // is read again afterwards.
        if (!isFocused(window)) result.focusOutcome = setFocusedWindow(window);
        result.raise = restoreFrontWindowZOrder(window, pending->preservingFrontWindows, transactionID);
        return result;
    });

    // Verified with screen updates on again.
    const bool focused = isFocused(window);
    // A window without a raise action can still pass if it is focused and already in front. The
    // combined result must equal the target's own: with actionUnsupported for both the attempt may
    // pass, but if the combined result is another error, something else in the restoring went
    // wrong and it may not.
    const bool raiseUnsupportedButInFront = focused && isUnsupportedRaise(written.raise.target) &&
                                            written.raise.combined == written.raise.target && isInFront(window);
    const bool succeeded = (!written.focusOutcome || *written.focusOutcome == AXError::success) &&
                           (written.raise.combined == AXError::success || raiseUnsupportedButInFront);
    traceFocus("focus.correction", transactionID,
               {{"attempt", std::to_string(pending->correctionAttempts)},
                {"focused", boolText(focused)},
                {"focusResult", written.focusOutcome ? name(*written.focusOutcome) : "unchanged"},
                {"raiseResult", name(written.raise.combined)},
                {"raiseUnsupportedButInFront", boolText(raiseUnsupportedButInFront)},
                {"targetPID", std::to_string(window.pid())}});

    // Successful writes alone are no verdict, since an application can accept a write and not act
    // on it. The focus read back from the system must agree.
    if (succeeded && focused) {
        finishPendingFocusOnQueue(transactionID, true);
    } else if (pending->correctionAttempts > 1) {
        finishPendingFocusOnQueue(transactionID, false);
    } else {
        // The phase stays at correcting and the serial is unchanged, so the timer leads straight
        // to the second attempt unless the pending focus is finished or replaced first.
        schedulePendingFallback(transactionID, pending->serial, focusParameters_.correctionRetryDelay);
    }
    return {written.focusOutcome, written.raise.combined};
}

// A Desktop visit waits for the system's own choice of window there; an
// activation that follows the user's click on another window of that
// Desktop is the user's choice, and the saved front must not go over it.
bool AccessibilityWindowController::yieldsToUserChoiceOnQueue(const PendingApplicationFocus& pending) {
    if (pending.restoration != WindowFocusRestoration::desktopVisit) return false;
    const auto chosen = userChoiceOverVisitOnQueue(*pending.window, pending.transactionID);
    if (!chosen) return false;
    // Stored before the finish below resolves the completion, so that code acting on that failure
    // can already learn its cause from visitYieldedToUserChoice.
    focusState_.withLock([&](FocusState& state) { state.yieldedVisit = pending.transactionID; });
    finishPendingFocusOnQueue(pending.transactionID, false);
    // Comes after the finish: the visit is no longer pending when the chosen application's notice
    // arrives, so that notice cannot start another correction of it.
    giveActivationBackOnQueue(*chosen);
    return true;
}

// The successor's activation answered late, or not yet: meanwhile the user
// opened a window, which took the keyboard. Focusing the successor now
// would take it from the user's latest action.
bool AccessibilityWindowController::yieldsToWindowMappedSinceTheCloseOnQueue(const PendingApplicationFocus& pending) {
    // Without this hook the check is switched off and the focus goes on as usual.
    const auto& finds = focusParameters_.closureFindsAWindowMappedSinceItsClose;
    if (!finds) return false;
    std::optional<NativeWindowIdentity> focused;
    try {
        const auto window = focusedWindow();
        focused = window ? window->nativeWindowIdentity() : std::nullopt;
    } catch (...) {
        // An unreadable focus is no window mapped since.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    // A focused window without a native identity cannot be compared and is treated like no focus
    // at all: the successor keeps its claim.
    if (!focused || !finds(pending.transactionID, focused, frontmostApplicationProvider_())) return false;
    traceFocus("focus.closure.yielded-to-window-mapped-since-close", pending.transactionID,
               {{"focusedPID", std::to_string(focused->process.pid)}, {"targetPID", std::to_string(pending.window->pid())}});
    finishPendingFocusOnQueue(pending.transactionID, false);
    return true;
}

// A Desktop visit acts only while its target's Desktop is shown: focusing
// or raising a window of a Desktop the user has left meanwhile makes the
// window manager switch back to it, away from where the user went.
bool AccessibilityWindowController::givesUpLeftDesktopOnQueue(const PendingApplicationFocus& pending) {
    if (pending.restoration != WindowFocusRestoration::desktopVisit || !isOffTheShownDesktop(*pending.window)) return false;
    traceFocus("focus.visit.desktop-left", pending.transactionID, {{"targetPID", std::to_string(pending.window->pid())}});
    finishPendingFocusOnQueue(pending.transactionID, false);
    return true;
}

// Answers true on positive evidence alone. A window without a binding, an unknown or empty set of
// spaces, or no current space gives false, so a failed lookup does not make a visit give up.
bool AccessibilityWindowController::isOffTheShownDesktop(const ManagedWindow& window) const {
    const auto binding = window.cgBinding();
    if (!binding) return false;
    const auto spaceIDs = spaceProbe_.spaceIDs(binding->windowID);
    if (!spaceIDs || spaceIDs->empty()) return false;
    const std::vector<NativeSpaceInfo> shown = spaceProbe_.spaceSnapshot().currentSpaces;
    if (shown.empty()) return false;
    // One shared space is enough to count as shown. With spaces 3 and 5 on display, a window on 7
    // is off the shown Desktop, while a window on 5 and 7 is not. Either id of a space may be the
    // one in the window's set, so both are tried.
    return std::none_of(shown.begin(), shown.end(),
                        [&](const NativeSpaceInfo& space) { return spaceIDs->contains(space.id64) || spaceIDs->contains(space.managedSpaceID); });
}

// Asks on the focus queue and waits for the answer, so the question falls between other focus
// steps and not in the middle of one. Unlike yieldsToUserChoiceOnQueue it finishes no pending
// focus and sets no yieldedVisit; the caller learns the result from the return value.
bool AccessibilityWindowController::visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>& target, FocusTransitionID transactionID) {
    const bool yielded = focusQueue_->syncResult([&] {
        const auto chosen = userChoiceOverVisitOnQueue(*target, transactionID);
        if (chosen) giveActivationBackOnQueue(*chosen);
        return chosen.has_value();
    });
    // The click may not have been seen yet when the first question is asked. A no is therefore
    // provisional, and the same question is put again once input has been seen.
    if (!yielded) lookForTheUsersChoiceOnceInputIsSeen(target, transactionID);
    return yielded;
}

bool AccessibilityWindowController::visitYieldedToUserChoice(FocusTransitionID transactionID) const {
    // There is room for one visit. A later visit that yields overwrites the id, and the earlier
    // one then answers false.
    return focusState_.withLock([&](const FocusState& state) { return state.yieldedVisit == transactionID; });
}

void AccessibilityWindowController::lookForTheUsersChoiceOnceInputIsSeen(std::shared_ptr<ManagedWindow> target, FocusTransitionID transactionID) {
    if (!focusParameters_.afterInputSeen) return;
    // The callback may run after the controller is gone, so it captures a weak handle and does
    // nothing once that has expired. The target is held by a shared pointer and stays valid until
    // the callback has run.
    std::weak_ptr<AccessibilityWindowController*> weak = focusLifetime_;
    focusParameters_.afterInputSeen([weak, target = std::move(target), transactionID] {
        const auto controller = weak.lock();
        if (!controller) return;
        (*controller)->onFocusQueue([target, transactionID](AccessibilityWindowController& self) {
            if (const auto chosen = self.userChoiceOverVisitOnQueue(*target, transactionID)) self.giveActivationBackOnQueue(*chosen);
        });
    });
}

void AccessibilityWindowController::giveActivationBackToUserChoice(ProcessID chosen) {
    onFocusQueue([chosen](AccessibilityWindowController& controller) { controller.giveActivationBackOnQueue(chosen); });
}

// Shared by the check made before a correction or request and by the two questions a visit asks
// for itself. Without the hook no choice can be known, and the visit goes ahead.
std::optional<ProcessID> AccessibilityWindowController::userChoiceOverVisitOnQueue(const ManagedWindow& target, FocusTransitionID transactionID) {
    if (!focusParameters_.userChosenProcess) return std::nullopt;
    const auto chosen = focusParameters_.userChosenProcess(target);
    if (chosen) {
        traceFocus("focus.visit.yielded-to-user-choice", transactionID, {{"chosenPID", std::to_string(*chosen)}, {"targetPID", std::to_string(target.pid())}});
    }
    return chosen;
}

// A correction, or the window manager's own choice, that lands after the
// click takes the activation from the clicked window; it goes back
// unrecorded, so that it counts as the user's.
void AccessibilityWindowController::giveActivationBackOnQueue(ProcessID chosen) {
    // Calls the activator directly and not through issueApplicationActivationOnQueue, which would
    // record the request; a recorded one could set off a recovery of the latest plan over the
    // user's choice. An unknown frontmost application counts as a different one, so the activation
    // is then sent.
    const auto frontmost = frontmostApplicationProvider_();
    if (!frontmost || *frontmost != chosen) focusParameters_.applicationActivator(chosen);
}

void AccessibilityWindowController::schedulePendingFallback(FocusTransitionID transactionID, std::uint64_t serial, double delay) {
    // Never cancelled: a fallback of a request that is over, or was
    // replaced, finds another pending focus (or none) and does nothing.
    onFocusQueue([transactionID, serial](AccessibilityWindowController& controller) { controller.handlePendingFallbackOnQueue(transactionID, serial); },
                 std::max(delay, 0.0));
}

// Called when a wait has run out, and decides by the phase the focus is in now, not the one it had
// when the timer was set. A notice may have moved it on to correcting in the meantime.
void AccessibilityWindowController::handlePendingFallbackOnQueue(FocusTransitionID transactionID, std::uint64_t serial) {
    const auto pending = currentPendingFocus(transactionID);
    // The transaction id is not enough here: a recovery stores a new pending focus under the same
    // transaction, and timers set for the earlier one must not act on it.
    if (!pending || pending->serial != serial) return;
    const ManagedWindow& window = *pending->window;
    const auto frontmost = frontmostApplicationProvider_();
    const auto appIsFrontmost = [&] { return frontmost && *frontmost == window.pid(); };

    switch (pending->phase) {
        case PendingFocusPhase::waitingForNaturalActivation:
            // Either sign will do. The application may be in front with another window focused, or
            // the window may be focused before the application is reported in front; the
            // correction puts the remaining part right.
            if (appIsFrontmost() || isFocused(window)) {
                correctPendingFocusOnQueue(transactionID);
            } else {
                requestPendingApplicationActivationOnQueue(transactionID);
            }
            return;
        case PendingFocusPhase::waitingForRequestedActivation:
            if (appIsFrontmost() || isFocused(window)) {
                correctPendingFocusOnQueue(transactionID);
            } else if (isRequestedActivationOnItsWayOnQueue(window, transactionID)) {
                // A busy window manager answers late, and its answer is the
                // verdict: giving up now would call the focus the user asked
                // for a failure just before it lands.
                traceFocus("app.activation.on-its-way", transactionID, {{"targetPID", std::to_string(window.pid())}});
                // Waits again with the same serial and phase. This cannot go on for ever, because
                // the request's record expires: with a time-out of 1 second and a lifetime of 3.5,
                // the looks after 1, 2 and 3 seconds may wait again, and the one after 4 gives up.
                schedulePendingFallback(transactionID, serial, focusParameters_.requestedActivationTimeout);
            } else {
                traceFocus("app.activation.unconfirmed", transactionID, {{"targetPID", std::to_string(window.pid())}});
                finishPendingFocusOnQueue(transactionID, false);
            }
            return;
        case PendingFocusPhase::correcting:
            // Reached through the retry delay of a first correction that fell short.
            correctPendingFocusOnQueue(transactionID);
            return;
    }
}

// Prepares the window, sends the request and sets the timer that judges it. An empty result means
// that nothing was sent: the focus is over, another request is already awaited, or one of the
// yielding checks has just finished it.
ApplicationActivationResult AccessibilityWindowController::requestPendingApplicationActivationOnQueue(FocusTransitionID transactionID) {
    const auto pending = currentPendingFocus(transactionID);
    if (!pending || pending->phase == PendingFocusPhase::waitingForRequestedActivation || yieldsToUserChoiceOnQueue(*pending) ||
        yieldsToWindowMappedSinceTheCloseOnQueue(*pending) || givesUpLeftDesktopOnQueue(*pending)) {
        return {};
    }
    const auto& window = pending->window;

    std::optional<ActivationPreselectionResult> preselection;
    // Done once per pending focus if it succeeds. A failed preselection does not stop the request,
    // since the correction after the activation sets the focus anyway.
    if (!pending->windowPreselected) {
        preselection = preselectWindowForActivation(*window);
        traceFocus("ax.activation-target.preselect", transactionID,
                   {{"method", std::string(traceName(preselection->method))},
                    {"result", errorText(preselection->error)},
                    {"succeeded", boolText(preselection->succeeded)},
                    {"targetPID", std::to_string(window->pid())}});
    }
    // The phase changes before the request goes out, so whatever comes next on the queue sees a
    // request under way and does not send a second one. The serial is compared because the copy
    // was read in an earlier hold of the lock.
    focusState_.withLock([&](FocusState& state) {
        auto& stored = state.pendingApplicationFocus;
        if (!stored || stored->serial != pending->serial) return;
        stored->phase = PendingFocusPhase::waitingForRequestedActivation;
        if (preselection) stored->windowPreselected = preselection->succeeded;
    });

    traceFocus("app.activate.request", transactionID, {{"targetPID", std::to_string(window->pid())}});
    // The callback runs after the hand-off. If it yields, it has already finished the pending
    // focus, and the request counts as not accepted.
    const bool accepted = issueApplicationActivationOnQueue(*window, transactionID, [&] { return yieldsToWindowMappedSinceTheCloseOnQueue(*pending); });
    traceFocus("app.activate.result", transactionID, {{"accepted", boolText(accepted)}, {"targetPID", std::to_string(window->pid())}});
    // Set even after a refusal, because the application may still come forward for another reason.
    // The timer then checks for that, and as a refused request leaves no record, it does not
    // extend the wait.
    schedulePendingFallback(transactionID, pending->serial, focusParameters_.requestedActivationTimeout);
    return {accepted, preselection};
}

// Chooses the window inside its application before the application comes forward, so that another
// of its windows is less likely to take the focus first. The attempts go from no write at all, to
// the focused window, to the main window, and stop at the first that works.
ActivationPreselectionResult AccessibilityWindowController::preselectWindowForActivation(const ManagedWindow& window) {
    if (isFocused(window)) return {true, ActivationPreselectionMethod::alreadyFocused, AXError::success};
    const auto focusedWindowOutcome = setFocusedWindow(window);
    if (focusedWindowOutcome == AXError::success) return {true, ActivationPreselectionMethod::focusedWindow, AXError::success};
    const auto mainWindowOutcome = setMainWindow(window);
    if (mainWindowOutcome == AXError::success) return {true, ActivationPreselectionMethod::mainWindow, AXError::success};
    // When both writes fail, the later error is reported. If the main-window setter returned no
    // code, the focused-window outcome is used: cannotComplete followed by nothing gives
    // cannotComplete.
    if (mainWindowOutcome) return {false, ActivationPreselectionMethod::unavailable, mainWindowOutcome};
    return {false, ActivationPreselectionMethod::unavailable, focusedWindowOutcome};
}

// Returning true means that the activator accepted the request, not that the application is
// active; that is known from the notice or the timer. The willRequest event is followed by
// didReject with the same id when nothing was sent or the request was refused.
bool AccessibilityWindowController::issueApplicationActivationOnQueue(const ManagedWindow& window, FocusTransitionID transactionID,
                                                                      const std::function<bool()>& givesWayAfterHandoff) {
    const Uuid requestID = uuids_->makeUuid();
    // Taken before the hand-off, so time spent waiting for the main thread already counts towards
    // the record's lifetime.
    const double now = runtime_->uptime();
    const ProcessID pid = window.pid();
    const auto launchDate = window.processLaunchDate();
    focusState_.withLock([&](FocusState& state) {
        // A newer request for the same process instance replaces the older.
        std::erase_if(state.issuedApplicationActivations, [&](const IssuedApplicationActivation& record) {
            return isExpired(record, now) || matches(record, pid, launchDate);
        });
        // Recorded before the activator is called, so that the notice cannot arrive with no record
        // to match. For two requests to pid 500, from transactions 4 and 5, the notice is matched
        // to 5.
        state.issuedApplicationActivations.push_back({requestID, transactionID, pid, launchDate, now});
    });
    if (focusParameters_.onApplicationActivationRequest) {
        focusParameters_.onApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(requestID, pid));
    }
    // Lets presentation work already queued on the main thread run before
    // the activation can reorder windows under it.
    if (focusParameters_.applicationActivationPresentationHandoff) focusParameters_.applicationActivationPresentationHandoff(transactionID);
    // The hand-off waits for a busy main thread, up to a quarter of a
    // second: a window the user opened meanwhile may have the keyboard now,
    // and the request, sent this late, would take it from that window.
    const bool givesWay = givesWayAfterHandoff && givesWayAfterHandoff();
    if (!givesWay && focusParameters_.applicationActivator(pid)) return true;

    // Removed by request id, so other records stay. If it remained, the next activation of this
    // process, perhaps by the user's click, would be taken for the answer to it.
    focusState_.withLock([&](FocusState& state) {
        std::erase_if(state.issuedApplicationActivations, [&](const IssuedApplicationActivation& record) { return record.requestID == requestID; });
    });
    if (focusParameters_.onApplicationActivationRequest) {
        focusParameters_.onApplicationActivationRequest(ApplicationActivationRequestEvent::didReject(requestID, pid));
    }
    return false;
}

bool AccessibilityWindowController::isExpired(const IssuedApplicationActivation& record, double now) const {
    // Strictly greater: with a lifetime of 2 seconds, a record exactly 2 seconds old can still be
    // matched.
    return now - record.issuedAtUptime > focusParameters_.activationCorrelationLifetime;
}

// Waited for only while its notice could still be matched to the request.
bool AccessibilityWindowController::isRequestedActivationOnItsWayOnQueue(const ManagedWindow& window, FocusTransitionID transactionID) {
    const double now = runtime_->uptime();
    const bool matchable = focusState_.withLock([&](const FocusState& state) {
        return std::any_of(state.issuedApplicationActivations.begin(), state.issuedApplicationActivations.end(), [&](const auto& record) {
            return record.transactionID == transactionID && matches(record, window.pid(), window.processLaunchDate()) && !isExpired(record, now);
        });
    });
    return matchable && focusParameters_.activationOnItsWay(window.pid());
}

// Finding a record also removes it, so one request accounts for one notice. A second activation of
// the same process is then seen as somebody else's. Expired records are dropped first and cannot
// claim a late notice.
std::optional<IssuedApplicationActivation> AccessibilityWindowController::takeIssuedActivationOnQueue(ProcessID pid,
                                                                                                      const std::optional<Date>& launchDate) {
    const double now = runtime_->uptime();
    return focusState_.withLock([&](FocusState& state) -> std::optional<IssuedApplicationActivation> {
        auto& records = state.issuedApplicationActivations;
        std::erase_if(records, [&](const IssuedApplicationActivation& record) { return isExpired(record, now); });
        const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) { return matches(record, pid, launchDate); });
        if (found == records.end()) return std::nullopt;
        IssuedApplicationActivation taken = *found;
        records.erase(found);
        return taken;
    });
}

void AccessibilityWindowController::observeApplicationActivation(ProcessID pid, std::optional<Date> launchDate) {
    handleApplicationActivated(pid, std::move(launchDate));
}

void AccessibilityWindowController::handleApplicationActivated(ProcessID pid, std::optional<Date> launchDate) {
    // The launch date looked up now takes precedence over the one passed in, which remains as a
    // fallback. The lookup comes before the queueing, since the process may end while the work
    // waits.
    if (const auto process = ProcessInstanceIdentity::current(pid, *processServices_)) launchDate = process->launchDate;
    onFocusQueue([pid, launchDate](AccessibilityWindowController& controller) { controller.handleApplicationActivatedOnQueue(pid, launchDate); });
}

// Sorts a notice into one of four cases: the answer to a request of another transaction, the
// arrival of the pending target, the answer to a request of the active transaction that has no
// such target, or an activation of no concern here.
void AccessibilityWindowController::handleApplicationActivatedOnQueue(ProcessID pid, const std::optional<Date>& launchDate) {
    const auto active = focusState_.withLock([](const FocusState& state) { return state.activeTransactionID; });
    traceFocus("app.did-activate", active, {{"observedPID", std::to_string(pid)}});

    // Taken before any case is decided, so that an answered request leaves no record behind
    // whichever way the method returns.
    const auto taken = takeIssuedActivationOnQueue(pid, launchDate);
    struct Situation {
        std::optional<FocusTransitionID> active;
        bool pendingTargetsProcess = false;
    };
    const Situation situation = focusState_.withLock([&](const FocusState& state) {
        const auto& pending = state.pendingApplicationFocus;
        return Situation{state.activeTransactionID, pending && state.activeTransactionID == pending->transactionID && pending->window->pid() == pid};
    });

    // Also true when no transaction is active. A request of transaction 4 answered while 5 is
    // active, or after 4 has finished, has put the wrong application in front or come too late, so
    // the latest plan is applied again.
    if (taken && situation.active != taken->transactionID) {
        traceFocus("app.did-activate.stale-request", taken->transactionID,
                   {{"activeTransaction", situation.active ? situation.active->traceText() : "none"}, {"observedPID", std::to_string(pid)}});
        recoverLatestFocusAfterCorrelatedActivationOnQueue(pid);
        return;
    }
    // Needs no record: an application that came forward by itself is as good as one that was asked
    // to.
    if (situation.pendingTargetsProcess) {
        correctPendingFocusOnQueue(*situation.active);
        return;
    }
    if (taken) recoverLatestFocusAfterCorrelatedActivationOnQueue(pid);
}

// Chooses between a plan whose transaction is still running, which gets a new pending focus and a
// verdict, and a finished one, which is applied without either.
void AccessibilityWindowController::recoverLatestFocusAfterCorrelatedActivationOnQueue(ProcessID activatedPID) {
    const auto [plan, active] = focusState_.withLock([](const FocusState& state) { return std::pair(state.latestFocusPlan, state.activeTransactionID); });
    if (!plan) return;
    if (!active) {
        if (focusParameters_.shouldDeferCompletedFocusRecovery && focusParameters_.shouldDeferCompletedFocusRecovery()) {
            traceFocus("focus.completed-plan-recovery.deferred-for-external-handoff", plan->transactionID,
                       {{"observedPID", std::to_string(activatedPID)}});
            return;
        }
        recoverCompletedFocusPlanAfterCorrelatedActivationOnQueue(*plan, activatedPID);
        return;
    }
    // The active transaction has not put its own plan in place, so the stored plan belongs to
    // another one and must not be applied under it.
    if (*active != plan->transactionID) return;
    // A fresh pending focus: a new chance of two corrections and one request.
    storeNewPendingFocus(plan->transactionID, plan->window, plan->preservation.activationFrontWindows, plan->restoration,
                         PendingFocusPhase::waitingForNaturalActivation);
    // If the late notice was for the target itself, one correction may be enough. Otherwise
    // another application has come forward, and the target's has to be asked for again.
    if (plan->window->pid() == activatedPID) {
        correctPendingFocusOnQueue(plan->transactionID);
    } else {
        requestPendingApplicationActivationOnQueue(plan->transactionID);
    }
}

// Applies the latest plan again after its transaction has ended. Nothing here stores a pending
// focus or sets a timer, so a failure is not retried.
void AccessibilityWindowController::recoverCompletedFocusPlanAfterCorrelatedActivationOnQueue(const FocusPlan& plan, ProcessID activatedPID) {
    const ManagedWindow& window = *plan.window;
    if (plan.restoration == WindowFocusRestoration::desktopVisit && isOffTheShownDesktop(window)) {
        traceFocus("focus.visit.desktop-left", plan.transactionID, {{"targetPID", std::to_string(window.pid())}});
        return;
    }
    // The notice is late: another program was activated since (a click, a
    // pager, a program of its own accord), and that later activation is the
    // one to keep. Applying the finished plan now would take it back.
    if (const auto frontmost = frontmostApplicationProvider_(); frontmost && *frontmost != activatedPID) {
        traceFocus("focus.completed-plan-recovery.activation-outdated", plan.transactionID,
                   {{"frontmostPID", std::to_string(*frontmost)}, {"observedPID", std::to_string(activatedPID)}});
        return;
    }
    traceFocus("focus.completed-plan-recovery", plan.transactionID,
               {{"observedPID", std::to_string(activatedPID)}, {"targetPID", std::to_string(window.pid())}});
    if (window.pid() == activatedPID) {
        // Nobody waits for a verdict any more: apply the plan and leave it.
        updateSuppressor_.withUpdatesSuppressed([&] {
            if (!isFocused(window)) setFocusedWindow(window);
            restoreFrontWindowZOrder(window, plan.preservation.activationFrontWindows, plan.transactionID);
        });
        return;
    }
    const ActivationPreselectionResult preselection = preselectWindowForActivation(window);
    traceFocus("ax.activation-target.preselect", plan.transactionID,
               {{"method", std::string(traceName(preselection.method))},
                {"recovery", "completed-plan"},
                {"result", errorText(preselection.error)},
                {"succeeded", boolText(preselection.succeeded)},
                {"targetPID", std::to_string(window.pid())}});
    // Its notice matches this request of a transition that is over, and so
    // comes back here with the target's process activated.
    issueApplicationActivationOnQueue(window, plan.transactionID);
}

// Ends the active transaction's focus; a call for any other transaction changes nothing. The outer
// optional says whether the transaction was active, the inner pointer whether there is a
// completion to resolve, so the trace is written even if nobody waits.
void AccessibilityWindowController::finishPendingFocusOnQueue(FocusTransitionID transactionID, bool succeeded) {
    const auto completion = focusState_.withLock([&](FocusState& state) -> std::optional<std::shared_ptr<FocusCompletion>> {
        if (state.activeTransactionID != transactionID) return std::nullopt;
        if (state.pendingApplicationFocus && state.pendingApplicationFocus->transactionID == transactionID) state.pendingApplicationFocus.reset();
        return completionOf(state, transactionID);
    });
    if (!completion) return;
    // Resolved after the lock is released, so that code set off by the verdict can read the focus
    // state without blocking on it.
    if (*completion) (*completion)->resolve(succeeded);
    traceFocus(succeeded ? "focus.execution.completed" : "focus.execution.failed", transactionID);
}

}  // namespace corvane
