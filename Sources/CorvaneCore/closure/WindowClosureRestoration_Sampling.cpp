// Successor readiness sampling: one chain of samples per transaction, each
// at its own offset from the lease's start, every decision made in one
// section on the model queue.

#include <algorithm>
#include <exception>
#include <string>
#include <type_traits>
#include <variant>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureMappedSinceTheClose.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureTraceDetails.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

namespace {

using SampleResult = WindowClosureReadinessSampleResult;
using FailureCode = WindowClosureFailureCode;

// The attempt numbered kLastSampleAttempt still runs; the one after it does not. Were that
// constant 3, attempt 2 would give 3 > 3, false, and attempt 3 would give 4 > 3, true.
bool samplingIsLastAttempt(int attempt) { return attempt + 1 > WindowClosureRestoration::kLastSampleAttempt; }

// Text of a ready result, built once the successor is committed: Desktop 2 and WorkArea 5 give
// "Focused Desktop 2, WorkArea 5."
std::string samplingFocusedMessage(std::int64_t desktopNumber, std::int64_t workAreaID) {
    return "Focused Desktop " + std::to_string(desktopNumber) + ", WorkArea " + std::to_string(workAreaID) + ".";
}

// Says "Selecting" rather than "Focused" because it goes with a presentation that is still pending
// when the sample returns.
std::string samplingEmptyMessage(std::int64_t desktopNumber, std::int64_t workAreaID) {
    return "Selecting Desktop " + std::to_string(desktopNumber) + ", empty WorkArea " + std::to_string(workAreaID) + ".";
}

WindowClosureTraceSuccessor samplingTraceSuccessor(const ManagedWindow& window) { return {window.trackingID(), window.pid()}; }

// A window that closed just before (the user closing two in a row) stays in
// its WorkArea until its own retirement commits, which waits while other
// work owns the model and may come after the last sample. Waiting on it would
// leave the window manager's fallback with the keyboard: it is walked past,
// and the WorkArea's next window is resolved in the same sample.
WindowClosureRestorationModel::SuccessorResolution resolveSuccessorPastGoneWindows(WindowClosureRestorationModel& model,
                                                                                   WindowClosureFocusCoordinator& closureFocus,
                                                                                   const WindowClosureLease& lease, bool isLastAttempt) {
    using Resolution = WindowClosureSuccessorResolution;
    // Each round either returns or records one more gone window as skipped. If window A is gone
    // and B comes next, the first round skips A and the second resolves again without it. A window
    // already in the skipped set ends the loop, so the same one cannot keep it turning.
    for (;;) {
        auto resolved = model.resolveSuccessor(lease, isLastAttempt);
        const auto* resolution = std::get_if<Resolution>(&resolved);
        const auto* unready = resolution ? std::get_if<Resolution::Unready>(&resolution->value) : nullptr;
        // Only an unready window known to be invalid is walked past. A failure code, a ready or
        // empty answer, an unready answer without a window, and a window whose liveness is merely
        // unknown go back unchanged for the caller to judge.
        if (!unready || !unready->window || model.liveness(*unready->window) != WindowLiveness::invalid) return resolved;
        const Uuid gone = unready->window->trackingID();
        // Walked past already, or the transaction ended: nothing new to resolve.
        if (closureFocus.skippedSuccessorTrackingIDs(lease.transactionID).contains(gone)) return resolved;
        if (!closureFocus.skipSuccessor(lease.transactionID, gone)) return resolved;
    }
}

}  // namespace

// Ends the closure as superseded and leaves the keyboard where it is. focusAndCommitSuccessor
// comes here both before it asks for focus and after a focus that failed or could not be verified.
WindowClosureReadinessSampleResult WindowClosureRestoration::stepAsideForAWindowMappedSinceTheClose(const WindowClosureLease& lease,
                                                                                                   FocusTransitionID transitionID) {
    c_.log.trace("workspace.window-closure.window-mapped-since-close-kept", transitionID.traceText(), windowClosureTraceDetails(lease), c_.log.desktop());
    return SampleResult::terminal(FailureCode::superseded);
}

// Plans one link of the sampling chain. The timer's callback performs the sample and passes the
// result to actOnScheduledSample, which calls back here with the next attempt while the answer is
// waiting.
void WindowClosureRestoration::scheduleWindowClosureReadinessSample(const Uuid& transactionID, FocusTransitionID transitionID, int attempt) {
    // Callers may pass attempt + 1 without a check of their own: running past the last sample is
    // turned into the end of the transaction here, before the offsets are indexed.
    if (attempt > kLastSampleAttempt) {
        terminalWindowClosure(transactionID, FailureCode::successorUnavailable);
        return;
    }
    const auto lease = c_.closureFocus->transactionLease(transactionID);
    if (!lease) return;
    // The flag is read under the state's lock. During shutdown no further sample is planned, and
    // the transaction is not ended from here either.
    const bool shuttingDown = c_.closureFocus->state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; });
    if (shuttingDown) return;
    // Offsets count from the lease's start: a late sample does not push the later ones back.
    const double due = lease->startedAtUptime + kSampleOffsets[attempt];
    // The callback holds only a weak pointer, so a planned sample does not keep the restoration
    // alive. It carries the transaction's ID rather than the lease, which is looked up again when
    // the sample runs.
    c_.closureFocus->schedule(due - c_.closureFocus->clock().uptime(), [weak = weak_from_this(), transactionID, transitionID, attempt] {
        const auto restoration = weak.lock();
        if (!restoration) return;
        const auto result = restoration->performWindowClosureReadinessSample(transactionID, transitionID, attempt);
        restoration->actOnScheduledSample(transactionID, transitionID, attempt, result);
    });
}

// Only terminal and waiting results lead to anything. Ready needs no further sample, a pending
// presentation goes on through its own callbacks, and stale means the transaction is gone or its
// next sample has been planned already.
void WindowClosureRestoration::actOnScheduledSample(const Uuid& transactionID, FocusTransitionID transitionID, int attempt,
                                                    const WindowClosureReadinessSampleResult& result) {
    if (const auto* terminal = std::get_if<SampleResult::Terminal>(&result.value)) {
        terminalWindowClosure(transactionID, terminal->code);
    } else if (std::holds_alternative<SampleResult::Waiting>(result.value)) {
        scheduleWindowClosureReadinessSample(transactionID, transitionID, attempt + 1);
    }
}

WindowClosureReadinessSampleResult WindowClosureRestoration::performWindowClosureReadinessSample(const Uuid& transactionID,
                                                                                                 FocusTransitionID transitionID, int attempt) {
    const auto lease = c_.closureFocus->transactionLease(transactionID);
    // No lease means the transaction has ended since this sample was planned. Stale keeps the
    // chain from going on and from ending it a second time.
    if (!lease) return SampleResult::stale();
    c_.log.trace("workspace.window-closure.awaiting-readiness", transitionID.traceText(),
                 windowClosureTraceDetails(*lease, std::nullopt, std::nullopt, attempt), c_.log.desktop());
    // The whole decision runs in one queue section, from the currency checks to the commit.
    // Splitting it would let the model change between the checks and the steps that rely on them.
    return c_.modelQueue->syncResult([&] { return sampleOnModelQueue(*lease, transitionID, attempt); });
}

// Checks that the closure still holds, resolves the successor, then branches on the answer:
// unready waits or ends, empty goes to sampleEmptyWorkArea and ready goes to sampleReadyCandidate.
WindowClosureReadinessSampleResult WindowClosureRestoration::sampleOnModelQueue(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                                int attempt) {
    if (!c_.closureFocus->isCurrent(lease, c_.operations.currentGeneration(), c_.closureFocus->clock().uptime(), 0)) {
        return SampleResult::terminal(FailureCode::superseded);
    }
    // A lease can still be current while another focus transition has taken over, so both are
    // checked before the model is asked for a successor.
    if (c_.focusTransitions.currentTransitionID() != transitionID) return SampleResult::terminal(FailureCode::superseded);
    const auto desktop = c_.model->closureDesktop(lease);
    if (!desktop) return SampleResult::terminal(FailureCode::superseded);
    // Reported with a code of its own, not as superseded. The difference matters at the end:
    // settleFailedFocusState passes over superseded closures but can record the failed focus state
    // for this one.
    if (!c_.model->managementIsAvailable()) return SampleResult::terminal(FailureCode::managementUnavailable);

    WindowClosureRestorationModel::SuccessorResolution resolved;
    // The order of the handlers matters. A runtime fault passes through untouched, a closure
    // failure keeps the code it carries, and anything else is taken as canonicalOwnershipChanged.
    try {
        resolved = resolveSuccessorPastGoneWindows(*c_.model, *c_.closureFocus, lease, samplingIsLastAttempt(attempt));
    } catch (const RuntimeFault&) {
        throw;
    } catch (const WindowClosureFailure& failure) {
        return SampleResult::terminal(failure.code());
    } catch (...) {
        return SampleResult::terminal(FailureCode::canonicalOwnershipChanged);
    }
    if (const auto* code = std::get_if<FailureCode>(&resolved)) return SampleResult::terminal(*code);
    const auto& resolution = std::get<WindowClosureSuccessorResolution>(resolved);
    using Resolution = WindowClosureSuccessorResolution;
    if (const auto* unready = std::get_if<Resolution::Unready>(&resolution.value)) {
        if (unready->window) {
            if (const auto identity = unready->window->nativeWindowIdentity()) {
                // Recorded without a readiness proof. attemptWindowClosureCorrection reads the
                // missing proof as a successor that was never focused and does nothing for it. A
                // window without a native identity is not recorded at all.
                c_.closureFocus->setSuccessor(lease.transactionID, unready->window->trackingID(), *identity, unready->window->pid(), std::nullopt);
            }
        }
        // Before the last attempt an unready successor may still become ready by the next offset;
        // on the last one there is no later sample to wait for.
        return samplingIsLastAttempt(attempt) ? SampleResult::terminal(FailureCode::successorUnavailable) : SampleResult::waiting();
    }
    if (std::holds_alternative<Resolution::Empty>(resolution.value)) return sampleEmptyWorkArea(lease, transitionID, attempt, desktop->number);
    return sampleReadyCandidate(lease, transitionID, attempt, std::get<Resolution::Ready>(resolution.value).window, desktop->number);
}

// Handles a WorkArea with no window left to focus. The work is in two halves: the front windows
// and the recorded state are dealt with now, while marking the transaction as selected empty waits
// until the published clear is acknowledged.
WindowClosureReadinessSampleResult WindowClosureRestoration::sampleEmptyWorkArea(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                                 int attempt, std::int64_t desktopNumber) {
    // The front is restored before the empty state is recorded, so a failure here ends the
    // transaction with that state still unrecorded.
    if (const auto code = c_.model->restoreSelectedEmptyCollateralFront(lease, transitionID)) return SampleResult::terminal(*code);
    if (!c_.model->recordSelectedEmptyState(lease)) return SampleResult::terminal(FailureCode::superseded);

    const std::weak_ptr<WindowClosureRestoration> weak = weak_from_this();
    // The lease is captured by value because the parameter is only a reference and the callback
    // may run after this method has returned. The weak pointer lets the restoration go away in the
    // meantime.
    auto onAcknowledged = [weak, lease, transitionID] {
        const auto restoration = weak.lock();
        if (!restoration) return;
        // Gate for all that follows: if the coordinator refuses the mark, the focus is not
        // settled, nothing is traced and no presentation is requested.
        if (!restoration->c_.closureFocus->markSelectedEmpty(lease.transactionID, std::nullopt)) return;
        restoration->c_.model->settleEmptyWorkAreaFocus(lease);
        restoration->c_.log.trace("workspace.window-closure.selected-empty", transitionID.traceText(), windowClosureTraceDetails(lease),
                                  restoration->c_.log.desktop());
        restoration->c_.model->requestLogicalWorkAreaStructuralPresentation(transitionID);
    };
    // Tries again only when the clear was both acknowledged and abandoned by a hide; other
    // outcomes plan nothing here. After the last attempt the scheduler turns attempt + 1 into
    // successorUnavailable, so repeated hides cannot prolong the chain without end.
    auto onCompletion = [weak, transactionID = lease.transactionID, transitionID, attempt](FocusPresentationOutcome outcome, bool acknowledged) {
        const auto restoration = weak.lock();
        if (!restoration) return;
        // The overlays were hidden before the clear showed: try again at the next offset.
        if (acknowledged && outcome == FocusPresentationOutcome::abandonedByPresentationHide) {
            restoration->scheduleWindowClosureReadinessSample(transactionID, transitionID, attempt + 1);
        }
    };
    if (!c_.model->publishEmptyWorkAreaClear(lease, std::move(onAcknowledged), std::move(onCompletion))) {
        return SampleResult::terminal(FailureCode::focusNotVerified);
    }
    // actOnScheduledSample does nothing with this result, so no further sample is planned unless
    // onCompletion asks for one.
    return SampleResult::presentationPending(samplingEmptyMessage(desktopNumber, lease.workAreaID));
}

// Turns a resolved window into a recorded successor with a readiness proof and then goes on to
// focus it. Each refusal on the way either waits, walks past the window or ends the transaction.
WindowClosureReadinessSampleResult WindowClosureRestoration::sampleReadyCandidate(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                                  int attempt, const std::shared_ptr<ManagedWindow>& candidate,
                                                                                  std::int64_t desktopNumber) {
    const auto identity = candidate->nativeWindowIdentity();
    // Waiting is returned even on the last attempt. The next scheduling call then finds the
    // attempt out of range and ends the transaction as successorUnavailable.
    if (!identity) return SampleResult::waiting();
    const auto readiness = c_.model->successorReadiness(*candidate, lease);
    if (const auto* code = std::get_if<FailureCode>(&readiness)) {
        // Not being available yet is worth another sample, with the window recorded without a
        // proof. On the last attempt the same code falls through to the terminal return below.
        if (*code == FailureCode::successorUnavailable && !samplingIsLastAttempt(attempt)) {
            c_.closureFocus->setSuccessor(lease.transactionID, candidate->trackingID(), *identity, candidate->pid(), std::nullopt);
            return SampleResult::waiting();
        }
        // Another sample would meet the same window again, so one that is foreign to the space or
        // on several spaces is skipped instead of waited for. A refused skip ends the closure as
        // superseded.
        if (*code == FailureCode::successorForeignSpace || *code == FailureCode::successorMultiSpace) {
            if (!c_.closureFocus->skipSuccessor(lease.transactionID, candidate->trackingID())) return SampleResult::terminal(FailureCode::superseded);
            // The same attempt again, at once when its time has passed, walking past this window.
            scheduleWindowClosureReadinessSample(lease.transactionID, transitionID, attempt);
            // Stale, not waiting: the repeat has just been planned, and waiting would make
            // actOnScheduledSample plan attempt + 1 beside it, leaving two chains for one
            // transaction.
            return SampleResult::stale();
        }
        return SampleResult::terminal(*code);
    }
    const auto proof = std::get<ClosureSuccessorReadinessProof>(readiness);
    // Recorded with its proof before any focus is asked for. The correction needs this proof, and
    // it compares the window it finds later with the identity stored here.
    if (!c_.closureFocus->setSuccessor(lease.transactionID, candidate->trackingID(), *identity, candidate->pid(), proof)) {
        return SampleResult::terminal(FailureCode::superseded);
    }
    // The closure's transition is the successor's from now on, even when the
    // window manager gave it the keyboard already: its activation, heard
    // later, is the closure's own and no other program's request.
    c_.focusTransitions.updateTarget(transitionID, *candidate);
    // An attempt is noted only while the initial focus has not been established. Once it has, the
    // first test is false and noteFocusAttempt is not called.
    if (!c_.closureFocus->initialFocusWasEstablished(lease.transactionID) && !c_.closureFocus->noteFocusAttempt(lease.transactionID)) {
        return SampleResult::terminal(FailureCode::superseded);
    }
    c_.log.trace("workspace.window-closure.successor-resolved", transitionID.traceText(),
                 windowClosureTraceDetails(lease, samplingTraceSuccessor(*candidate), proof, attempt), c_.log.desktop());
    return focusAndCommitSuccessor(lease, transitionID, attempt, candidate, proof, desktopNumber);
}

// Focuses the successor unless it has the keyboard already, verifies the result and commits it.
// Both routes meet at the same commit, so a focus that was already right is recorded like one that
// had to be asked for.
WindowClosureReadinessSampleResult WindowClosureRestoration::focusAndCommitSuccessor(const WindowClosureLease& lease, FocusTransitionID transitionID,
                                                                                     int attempt, const std::shared_ptr<ManagedWindow>& successor,
                                                                                     ClosureSuccessorReadinessProof readiness,
                                                                                     std::int64_t desktopNumber) {
    const auto focused = c_.model->focusedWindow();
    const std::optional<NativeWindowIdentity> fallbackIdentity = focused ? focused->nativeWindowIdentity() : std::nullopt;
    const auto frontmost = c_.model->frontmostPID();
    if (keyboardIsWithAWindowMappedSinceTheClose(lease, fallbackIdentity, frontmost)) return stepAsideForAWindowMappedSinceTheClose(lease, transitionID);
    const auto collateral = c_.model->collateralFrontWindows(fallbackIdentity, lease);
    if (!c_.model->authorizeCollateralFrontEffect(fallbackIdentity, lease, collateral)) return SampleResult::terminal(FailureCode::superseded);

    const auto successorIdentity = successor->nativeWindowIdentity();
    // All parts must hold: same focused window, same frontmost process, and successor and
    // collateral windows in place. The leading test of fallbackIdentity keeps two missing
    // identities from comparing as equal.
    const bool alreadyVerified = fallbackIdentity && fallbackIdentity == successorIdentity && frontmost && *frontmost == successor->pid() &&
                                 c_.model->successorAndCollateralAreInPlace(*successor, lease, collateral);
    if (!alreadyVerified) {
        // Stays empty when focusSuccessor reports no problem. A refusal is stored instead of
        // returned at once, because a window mapped meanwhile may explain it and is looked for
        // first.
        std::optional<FailureCode> failure;
        try {
            failure = successor->nativeWindowIdentity() ? c_.model->focusSuccessor(successor, lease, collateral, transitionID)
                                                        : std::optional(FailureCode::successorUnavailable);
        } catch (const RuntimeFault&) {
            throw;
        } catch (const WindowClosureFailure& refused) {
            failure = refused.code();
        } catch (...) {
            return SampleResult::terminal(FailureCode::focusNotVerified);
        }
        if (failure == FailureCode::successorUnavailable) {
            // A successor that is going away too is resolved afresh at the next sample.
            return c_.model->liveness(*successor) == WindowLiveness::invalid ? SampleResult::waiting()
                                                                              : SampleResult::terminal(FailureCode::successorUnavailable);
        }
        // Focus and frontmost process are read anew, since the values from before the request say
        // nothing about its effect. As above, a missing identity does not count as a match.
        const auto nowFocused = c_.model->focusedWindow();
        const auto nowFocusedIdentity = nowFocused ? nowFocused->nativeWindowIdentity() : std::nullopt;
        const auto nowFrontmost = c_.model->frontmostPID();
        const bool verified = nowFocusedIdentity && nowFocusedIdentity == successorIdentity && nowFrontmost == successor->pid();
        // A window mapped while the successor's focus was on its way took
        // the keyboard: it keeps it, the successor is not asked for again.
        if ((failure || !verified) && keyboardIsWithAWindowMappedSinceTheClose(lease, nowFocusedIdentity, nowFrontmost)) {
            return stepAsideForAWindowMappedSinceTheClose(lease, transitionID);
        }
        // The specific reason wins over the general one: focusNotVerified is used only when
        // focusing reported no failure and the check still did not hold.
        if (failure) return SampleResult::terminal(*failure);
        if (!verified) return SampleResult::terminal(FailureCode::focusNotVerified);
    }
    if (const auto code = c_.model->commitVerifiedSuccessor(lease, transitionID, successor, collateral, readiness)) return SampleResult::terminal(*code);
    // The event name tells whether the successor already had the keyboard or had to be focused. It
    // is written only after the commit went through.
    c_.log.trace(alreadyVerified ? "workspace.window-closure.focus-already-verified" : "workspace.window-closure.focus-verified",
                 transitionID.traceText(), windowClosureTraceDetails(lease, samplingTraceSuccessor(*successor), readiness, attempt), c_.log.desktop());
    return SampleResult::ready(samplingFocusedMessage(desktopNumber, lease.workAreaID));
}

}  // namespace corvane
