// The launched window's focus highlight: presentation attempts, the
// outcomes they deliver, parking while no presentation path exists, the
// retries a wake or the window's focus event starts, and the expiry at the
// claim's session deadline. A continuation never rolls the handoff back:
// success and failure alike end the focus transition, and a failure asks
// for an automatic update. Outcomes may arrive on any thread; completion,
// waiting and failure take only the launch store's and the transition
// coordinator's locks and never enter the model queue.

#include <cmath>

#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransactionPresentation.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransactionQueue.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {

namespace {

std::string presentationOutcomeText(FocusPresentationOutcome outcome) { return std::string(caseName(outcome)); }

// These outcomes park the continuation until a later event. An acknowledged outcome outside this
// list, other than a shutdown, counts as finished.
bool presentationOutcomeWaits(FocusPresentationOutcome outcome) {
    return outcome == FocusPresentationOutcome::abandonedByPresentationHide || outcome == FocusPresentationOutcome::abandonedWithoutPresentationHandler ||
           outcome == FocusPresentationOutcome::abandonedWithoutPresentationTarget;
}

}  // namespace

void LayoutManagerLogicalLaunchTransaction::traceContinuation(const std::string& event, FocusTransitionID transactionID, std::uint64_t attempt,
                                                              const NativeWindowIdentity& nativeIdentity, const std::string& outcome) const {
    const auto layout = manager();
    if (!layout) return;
    layout->collaborators().log.trace(
        event, transactionID.rawValue,
        {{"attempt", std::to_string(attempt)}, {"outcome", outcome}, {"windowID", std::to_string(nativeIdentity.windowID)}},
        layout->collaborators().log.autoTile());
}

// Without a manager the answer is false, so callers treat the transition as no longer theirs.
bool LayoutManagerLogicalLaunchTransaction::isCurrentTransition(FocusTransitionID transactionID) const {
    const auto layout = manager();
    return layout && layout->collaborators().focusTransitions.currentTransitionID() == transactionID;
}

void LayoutManagerLogicalLaunchTransaction::requestAccessibilityUpdate() const {
    const auto layout = manager();
    if (!layout) return;
    const auto handler = layout->collaborators().runtime->automaticUpdateRequestHandler();
    if (handler) handler(WorkspaceEventKind::accessibility);
}

// Checks that the launched window really is the focused one in the given model, then publishes its
// highlight. False means that this attempt couldn't be published, and the retry then parks it
// again. The flag tells the caller whether an outcome has already been delivered, which the return
// value alone can't show.
bool LayoutManagerLogicalLaunchTransaction::presentLogicalLaunchAttempt(LayoutModelAccess& layout, const std::shared_ptr<ManagedWindow>& window,
                                                                        const DesktopProfile& profile, FocusTransitionID transactionID, std::uint64_t attempt,
                                                                        const NativeWindowIdentity& nativeIdentity,
                                                                        const std::shared_ptr<CompletionFlag>& flag) {
    // One list of snapshots feeds the focus proof, the location and the publication, so all three
    // judge the same state of the screen.
    const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
    std::shared_ptr<ManagedWindow> focused;
    // A focus query that throws is treated like a window that isn't focused yet: the attempt
    // yields false and can be tried again.
    try {
        focused = layout.collaborators().accessibility.focusedWindow();
    } catch (const std::exception&) {
        return false;
    }
    if (!focused || !layout.exactFocusProof().isObservedFocusedWindow(focused, window, profile, snapshots)) return false;
    const auto& closure = layout.collaborators().closureFocus;
    if (closure && closure->suppressesAcceptedFocus(focused->nativeWindowIdentity(), profile.nativeSpaceID(), profile.revision())) return false;
    const auto location = layout.focusLocation().workAreaLocation(*focused, profile, snapshots);
    if (!location) return false;
    const auto registry = profile.runtimeWindowRegistry();
    // The runtime registry's order is preferred; the WorkArea's own list serves only when there is
    // no registry.
    const auto stack = registry ? registry->windows(location->workAreaID) : location->workArea->windows();
    // The index was worked out separately, so it is checked against this list before use: index 3
    // in a stack of three is refused. The entry found must also carry the launched window's
    // tracking ID.
    if (location->index < 0 || static_cast<std::size_t>(location->index) >= stack.size() || stack[location->index]->trackingID() != window->trackingID()) {
        return false;
    }
    // Done only after the focused window has been matched, so that another window's metadata is
    // never copied into this model entry.
    window->refreshMetadata(*focused);
    const auto presentation = layout.focusModelServices().presentation;
    if (!presentation) return false;
    // The outcome may arrive late; a weak reference keeps a pending callback from extending the
    // transaction's life.
    std::weak_ptr<LayoutManagerLogicalLaunchTransaction> weakSelf = weak_from_this();
    return presentation->publishObservedFocusPresentation(
        window, *location, snapshots, profile, transactionID, FocusPresentationKind::logicalLaunch,
        [weakSelf, flag, transactionID, attempt, nativeIdentity](const FocusPresentationOutcome& outcome, bool acknowledged) {
            // Set before anything else, and even if the transaction is gone, so a retry that sees
            // the publication fail knows that the outcome has been taken care of.
            flag->set();
            if (const auto self = weakSelf.lock()) self->completeLogicalLaunchPresentationAttempt(transactionID, attempt, nativeIdentity, outcome, acknowledged);
        });
}

// Sorts a delivered outcome into failed, parked or finished. It acts only while the stored lease
// still names this attempt: an answer for attempt 1 is dropped once attempt 2 has begun.
void LayoutManagerLogicalLaunchTransaction::completeLogicalLaunchPresentationAttempt(FocusTransitionID transactionID, std::uint64_t attempt,
                                                                                     const NativeWindowIdentity& nativeIdentity,
                                                                                     FocusPresentationOutcome outcome, bool acknowledged) {
    const auto lease = c_.focusTransactions->lease(transactionID);
    if (!lease || lease->presentationAttempt != attempt) return;  // a late answer of an earlier attempt
    // Tested before the waiting outcomes, because acknowledgement outranks them:
    // abandonedByPresentationHide without acknowledgement ends as a failure, while the same
    // outcome with it is parked.
    if (!acknowledged || outcome == FocusPresentationOutcome::abandonedDuringShutdown) {
        failLogicalLaunchPresentationContinuation(transactionID, attempt, nativeIdentity, presentationOutcomeText(outcome));
        return;
    }
    if (presentationOutcomeWaits(outcome)) {
        awaitLogicalLaunchPresentationEvent(transactionID, attempt, nativeIdentity, outcome);
        return;
    }
    traceContinuation("workspace.logical-launch-handoff.presentation-completed", transactionID, attempt, nativeIdentity, presentationOutcomeText(outcome));
    if (const auto layout = manager()) layout->modelFocusTransitions().finishFocusTransition(transactionID);
}

// Doesn't check the attempt itself, so callers must first confirm that the stored lease still
// carries it. The transition is finished before the automatic update is requested, so the request
// isn't made while this one is still open.
void LayoutManagerLogicalLaunchTransaction::endContinuationAsFailed(FocusTransitionID transactionID, std::uint64_t attempt,
                                                                    const NativeWindowIdentity& nativeIdentity, const std::string& outcome) {
    traceContinuation("workspace.logical-launch-handoff.presentation-failed", transactionID, attempt, nativeIdentity, outcome);
    if (const auto layout = manager()) layout->modelFocusTransitions().finishFocusTransition(transactionID);
    requestAccessibilityUpdate();
}

// The guarded way to fail: a lease that is gone or has moved to a newer attempt makes this a
// no-op, so an outdated caller can't end a newer attempt.
void LayoutManagerLogicalLaunchTransaction::failLogicalLaunchPresentationContinuation(FocusTransitionID transactionID, std::uint64_t attempt,
                                                                                      const NativeWindowIdentity& nativeIdentity,
                                                                                      const std::string& outcome) {
    const auto lease = c_.focusTransactions->lease(transactionID);
    if (!lease || lease->presentationAttempt != attempt) return;
    endContinuationAsFailed(transactionID, attempt, nativeIdentity, outcome);
}

// Parks the continuation by reserving a retry after the given attempt. Nothing is scheduled here;
// a later wake has to pick the reservation up, and the expiry covers the case where none comes.
void LayoutManagerLogicalLaunchTransaction::awaitLogicalLaunchPresentationEvent(FocusTransitionID transactionID, std::uint64_t afterAttempt,
                                                                                const NativeWindowIdentity& nativeIdentity, FocusPresentationOutcome outcome) {
    const double now = c_.uptime();
    const auto reserved = c_.focusTransactions->reservePresentationRetry(transactionID, afterAttempt);
    // The deadline itself is already too late: with a deadline of 120.0, an uptime of 119.9 parks
    // and 120.0 fails. The negated comparison also makes a NaN deadline fail instead of waiting
    // without end.
    if (!reserved || !isCurrentTransition(transactionID) || !(now < reserved->launchClaim.sessionDeadlineUptime)) {
        failLogicalLaunchPresentationContinuation(transactionID, afterAttempt, nativeIdentity, presentationOutcomeText(outcome));
        return;
    }
    traceContinuation("workspace.logical-launch-handoff.presentation-awaiting-event", transactionID, afterAttempt, nativeIdentity,
                      presentationOutcomeText(outcome));
}

void LayoutManagerLogicalLaunchTransaction::scheduleLogicalLaunchPresentationExpiry(FocusTransitionID transactionID, const NativeWindowIdentity& nativeIdentity,
                                                                                    double deadlineUptime) {
    const double now = c_.uptime();
    const auto layout = manager();
    if (!layout) return;
    if (const auto& closure = layout->collaborators().closureFocus) {
        // During shutdown no expiry is scheduled.
        if (closure->isShuttingDown()) return;
    }
    // A deadline already past gives a negative delay, for example 100 minus 103, and is scheduled
    // as 0 so that the expiry runs at once. A NaN delay is treated the same way.
    const double delay = deadlineUptime - now;
    std::weak_ptr<LayoutManagerLogicalLaunchTransaction> weakSelf = weak_from_this();
    // Never cancelled: the expiry checks for itself that its continuation is still open.
    c_.expiryScheduler.schedule(std::isnan(delay) || delay < 0 ? 0.0 : delay, [weakSelf, transactionID, nativeIdentity, deadlineUptime] {
        if (const auto self = weakSelf.lock()) self->expireLogicalLaunchPresentation(transactionID, nativeIdentity, deadlineUptime);
    });
}

// Ends a continuation that is still open at its deadline. It does nothing if the lease is gone or
// another transition has become current, which is the normal case after a successful presentation.
void LayoutManagerLogicalLaunchTransaction::expireLogicalLaunchPresentation(FocusTransitionID transactionID, const NativeWindowIdentity& nativeIdentity,
                                                                            double deadlineUptime) {
    if (!manager()) return;
    const auto lease = c_.focusTransactions->lease(transactionID);
    if (!lease || !isCurrentTransition(transactionID)) return;
    const double now = c_.uptime();
    if (now < deadlineUptime) {
        // Woken early: the rest of the wait is scheduled again, so the deadline is never lost.
        std::weak_ptr<LayoutManagerLogicalLaunchTransaction> weakSelf = weak_from_this();
        c_.expiryScheduler.schedule(deadlineUptime - now, [weakSelf, transactionID, nativeIdentity, deadlineUptime] {
            if (const auto self = weakSelf.lock()) self->expireLogicalLaunchPresentation(transactionID, nativeIdentity, deadlineUptime);
        });
        return;
    }
    // The lease is read a second time so that the failure is recorded only if the attempt hasn't
    // changed since the first read.
    const auto again = c_.focusTransactions->lease(transactionID);
    if (!again || again->presentationAttempt != lease->presentationAttempt) return;
    endContinuationAsFailed(transactionID, lease->presentationAttempt, nativeIdentity, "abandonedWithoutPresentationTarget");
}

// Tries every reserved retry without asking what caused the wake. Each retry decides for itself
// whether it may still run, so an extra wake costs little.
void LayoutManagerLogicalLaunchTransaction::wakeLogicalLaunchPresentationContinuations() {
    for (const auto& pending : c_.focusTransactions->pendingPresentationRetries()) {
        retryLogicalLaunchPresentation(pending.transactionID, pending.afterAttempt, pending.nativeIdentity);
    }
}

// Turns a reservation into a new attempt, checks that it may still be shown, and publishes it from
// the current model. It ends in one of three ways: a delivered outcome settles it, it is parked
// again, or it fails for good.
void LayoutManagerLogicalLaunchTransaction::retryLogicalLaunchPresentation(FocusTransitionID transactionID, std::uint64_t afterAttempt,
                                                                           const NativeWindowIdentity& nativeIdentity) {
    // From here on the new attempt number counts, not afterAttempt; answers to the older attempt
    // no longer match the lease. If the store starts nothing, there is nothing to retry.
    const auto started = c_.focusTransactions->beginReservedPresentationRetry(transactionID, afterAttempt);
    if (!started) return;
    const std::uint64_t attempt = started->attempt;
    const LogicalLaunchFocusTransactionLease& lease = started->lease;
    if (!isCurrentTransition(transactionID)) return;
    // Compares with the new attempt before ending it, because the lease may have been finished or
    // advanced by another thread since the retry began.
    const auto endIfStillThisAttempt = [&](const std::string& outcome) {
        const auto stored = c_.focusTransactions->lease(transactionID);
        if (stored && stored->presentationAttempt == attempt) endContinuationAsFailed(transactionID, attempt, nativeIdentity, outcome);
    };
    if (!c_.focusTransactions->logicalLaunchPresentationContinuationIsCurrent(transactionID)) {
        endIfStillThisAttempt("supersededByDesktopChange");
        return;
    }
    // The reservation may have waited a long time, so the deadline is checked again before any
    // presentation work is done.
    if (!(c_.uptime() < lease.launchClaim.sessionDeadlineUptime)) {
        endIfStillThisAttempt("abandonedWithoutPresentationTarget");
        return;
    }
    const auto layout = manager();
    if (!layout) return;
    const auto flag = std::make_shared<CompletionFlag>();
    // The models are read on the model queue. The parking below stays outside this block, since it
    // needs no model access.
    const bool published = onModelQueue(*layout, [&] {
        const auto& profiles = layout->collaborators().runtime->components().profileStore->profilesBySpaceID();
        // The target is looked up afresh instead of being taken from the time of the handoff. The
        // Desktop may have gone, or the tracking ID may now stand for another native window, and
        // either makes the attempt unpublished.
        const auto target = profiles.find(lease.targetSpace.key());
        if (target == profiles.end() || !target->second->isInitialized()) return false;
        const auto registry = target->second->activeLayer()->runtimeWindowRegistry();
        const auto window = registry ? registry->runtimeWindow(lease.launchClaim.candidate.trackingID) : nullptr;
        if (!window || window->nativeWindowIdentity() != nativeIdentity) return false;
        return presentLogicalLaunchAttempt(*layout, window, *target->second, transactionID, attempt, nativeIdentity, flag);
    });
    // Parks only if no outcome came. If publishing returned false but the callback has already
    // run, that callback has settled this attempt, and parking it here as well would handle it
    // twice.
    if (!published && !flag->isSet()) {
        awaitLogicalLaunchPresentationEvent(transactionID, attempt, nativeIdentity, FocusPresentationOutcome::abandonedWithoutPresentationTarget);
    }
}

}  // namespace corvane
