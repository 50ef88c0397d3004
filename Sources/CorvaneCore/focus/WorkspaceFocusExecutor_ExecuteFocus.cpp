// Focusing one window: plan which front windows to keep, remember the
// target, let the Accessibility controller activate, focus and raise it,
// wait for its verdict, verify the focused window and the front order, and
// correct the front order at most once. Nothing here changes the model;
// callers commit or undo.

#include <cmath>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"

namespace corvane {

namespace {

std::string executeFocusFlag(bool value) { return value ? "true" : "false"; }

std::string executeFocusTrackingText(const ManagedWindow& window) { return window.trackingID().uuidString(); }

// The pass label tells the two checks of one focus apart in the trace: "initial" after the first
// effect, "bounded-correction" after the second.
TraceDetails executeFocusVerifyDetails(const std::string& pass, const FocusZOrderDelta& delta, const ManagedWindow& window) {
    return {{"pass", pass},
            {"remainingFrontRepairs", std::to_string(delta.remainingFrontRepairs.size())},
            {"targetNeedsRaise", executeFocusFlag(delta.targetNeedsRaise)},
            {"targetPID", std::to_string(window.pid())},
            {"trackingID", executeFocusTrackingText(window)}};
}

}  // namespace

// Cleans the deadlines before storing them: {0.5, -1, infinity, 0.1} becomes {0.1, 0.5}. If none
// survive, executeFocus checks the front order once and skips correction. The readers are kept by
// address, so they must outlive this executor.
WorkspaceFocusExecutor::WorkspaceFocusExecutor(std::vector<double> deadlines, Waiter waiter, UptimeProvider uptimeProvider,
                                               const AccessibilityWindowReaders& windowReaders)
    : windowReaders_(&windowReaders) {
    // A non-finite deadline would keep the model queue waiting for good.
    std::erase_if(deadlines, [](double deadline) { return !std::isfinite(deadline) || deadline < 0; });
    // Callers may pass the deadlines in any order; they are stored ascending.
    std::sort(deadlines.begin(), deadlines.end());
    pacing_ = FocusVerificationPacing{std::move(deadlines), std::move(waiter), std::move(uptimeProvider)};
}

std::string WorkspaceFocusExecutor::shownName(const ManagedWindow& window) const {
    // Falls back to the window's own name when no readers are set, so that messages can be built
    // in either case.
    return windowReaders_ ? windowReaders_->shownDisplayName(window) : window.displayName();
}

// Only builds the error. Callers have to write throw in front of the call.
WindowError WorkspaceFocusExecutor::focusNotConfirmed(const ManagedWindow& window) const { return WindowError::focusNotConfirmed(shownName(window)); }

// Returns whether the focus call ran to its end, not whether the focus succeeded. The attempt is
// written only when the result is true; otherwise it keeps the caller's initial value.
bool WorkspaceFocusExecutor::runFocusEffect(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                            const WindowFocusPreservationPlan& plan, const FocusRequest& request, FocusTransitionID transactionID,
                                            const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model, WindowFocusAttempt& attempt) const {
    // Stays false if the request's runner never calls the effect, or if the lease call returns
    // without running its body.
    bool recorded = false;
    // Captures locals and parameters by reference, so a custom runner has to call it before
    // returning. Calling it later would use variables that no longer exist.
    const std::function<void()> effect = [&] {
        model.withFocusTransitionLease(transactionID, owner, {profile.nativeSpaceID()}, [&] {
            attempt = model.focus(window, plan, request.restoration, transactionID);
            // Set after the assignment, so an exception from model.focus cannot leave the attempt
            // marked as recorded.
            recorded = true;
        });
    };
    // An empty executeEffect means running the effect directly on the calling thread.
    if (request.executeEffect) {
        request.executeEffect(effect);
    } else {
        effect();
    }
    return recorded;
}

// Returns normally only when the target is observed as focused and the front order is acceptable,
// or when nothing needed doing. All other endings are exceptions, and undoing the staged state is
// left to the caller.
void WorkspaceFocusExecutor::executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                                          const FocusRequest& request, FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          WorkspaceFocusExecutionModel& model) const {
    const AppLog& log = model.log();
    const std::set<std::string> affected{profile->nativeSpaceID()};
    // The lease is checked first, and again after the wait, because the user can change Space at
    // either point and the profile would then describe a Desktop no longer shown.
    model.validateActiveSpaceLease(*profile, transactionID);
    model.captureCurrentWindowIDIfNeeded(window, *profile, request.snapshots);
    // Fails before any activation, so a window that is not on this Desktop is not pulled forward
    // by the attempt.
    if (request.requiresActionableTarget && !model.isActionableOnCurrentDesktop(window, *profile, request.snapshots)) {
        const std::string shown = shownName(*window);
        log.desktop().info("[focus] Skipped " + shown + " during " + request.context + ": window is not visible on the current Desktop.");
        throw WindowError::focusNotConfirmed(shown);
    }

    // The window manager's own choice on a Desktop switch may already be the
    // saved front, and need nothing: a click of the user's there still
    // chose otherwise, even one the window manager's choice came after.
    if (request.restoration == WindowFocusRestoration::desktopVisit && model.visitYieldsToUserChoice(window, transactionID)) {
        throw DesktopProfileError::focusTransitionSuperseded();
    }

    const auto focused = model.focusedWindow();
    // A missing focused window counts as not focused, which rules out the shortcut below.
    const bool alreadyFocused = focused && model.isObservedFocusedWindow(focused, window, *profile, request.snapshots);
    const auto frontmost = model.frontmostApplicationPID();
    // An unknown frontmost application is treated like a different one: activation is requested
    // when in doubt.
    const bool activationRequired = !frontmost || *frontmost != window->pid();
    // The two lists differ in the last argument: false asks which front windows to keep for a
    // plain focus, true for one that also activates the application.
    const WindowFocusPreservationPlan plan{
        .immediateFrontWindows = model.frontWindowsToPreserve(window, *profile, request.snapshots, request.restoration, false),
        .activationFrontWindows = model.frontWindowsToPreserve(window, *profile, request.snapshots, request.restoration, true),
    };
    const bool targetNeedsRaise = model.targetFrontWindowNeedsRestoration(window, *profile, request.snapshots);
    log.trace("focus.plan", transactionID.rawValue,
              {{"activationFrontCount", std::to_string(plan.activationFrontWindows.size())},
               {"activationRequired", executeFocusFlag(activationRequired)},
               {"immediateFrontCount", std::to_string(plan.immediateFrontWindows.size())},
               {"targetAlreadyFocused", executeFocusFlag(alreadyFocused)},
               {"targetNeedsRaise", executeFocusFlag(targetNeedsRaise)},
               {"targetPID", std::to_string(window->pid())},
               {"trackingID", executeFocusTrackingText(*window)}},
              log.desktop());
    // Done ahead of the shortcut and the effect, so both paths leave the target and its plan
    // recorded with the model. It takes the lease because it belongs to this transition.
    model.withFocusTransitionLease(transactionID, owner, affected, [&] { model.rememberFocusTarget(window, plan, request.restoration, transactionID); });

    // Skips the effect only if all five conditions hold. For example, a focused window of the
    // frontmost application still goes through the effect when one front window needs keeping. The
    // activation list is not asked, since this path activates nothing.
    if (!request.forcesFocusEffect && alreadyFocused && !activationRequired && !targetNeedsRaise && plan.immediateFrontWindows.empty()) {
        // The transition still moves to verifying, although there is no effect to verify.
        model.advanceFocusTransition(transactionID, FocusTransitionPhase::verifying);
        log.trace("focus.plan.no-op", transactionID.rawValue, {{"targetPID", std::to_string(window->pid())}, {"trackingID", executeFocusTrackingText(*window)}},
                  log.desktop());
        return;
    }
    // The starting phase depends on activation: with another application in front, the transition
    // first waits for the activation.
    model.advanceFocusTransition(transactionID,
                                 activationRequired ? FocusTransitionPhase::awaitingApplicationActivation : FocusTransitionPhase::applyingWindowFocus);

    WindowFocusAttempt attempt;
    // An effect that did not run has no verdict to wait for, so the method ends here instead of
    // running into the timeout.
    if (!runFocusEffect(window, *profile, plan, request, transactionID, owner, model, attempt)) throw DesktopProfileError::focusTransitionSuperseded();
    // A logical launch does not present the observed focus from here, even when the request asks
    // for publishing.
    const bool presents = request.publishesPresentation && request.presentationKind != FocusPresentationKind::logicalLaunch;
    // An early attempt to show the focus without waiting for the verdict. The result is kept so
    // that the later step does not publish a second time.
    const bool confirmed = presents && model.publishObservedFocusPresentationIfConfirmed(window, *profile, transactionID, request.presentationKind);

    if (!model.waitForFocusTransition(transactionID, kFocusRequestTimeout)) {
        // The order of the checks below decides which error the caller sees. An overtaken
        // transition, a lost Space and a user's own choice are told apart first; only what remains
        // is reported as an unconfirmed focus.
        model.validateFocusTransition(transactionID);
        // The user left the Desktop while the focus waited: it gave up there,
        // overtaken by the switch, which nothing asks the user to act on.
        model.validateActiveSpaceLease(*profile, transactionID);
        // The user chose another window of the Desktop while the visit
        // waited: the visit was overtaken by that choice, which nothing
        // asks the user to act on.
        if (request.restoration == WindowFocusRestoration::desktopVisit && model.visitYieldedToUserChoice(transactionID)) {
            throw DesktopProfileError::focusTransitionSuperseded();
        }
        const std::string shown = shownName(*window);
        // The attempt's details are logged because the error itself carries only the window's
        // name. A missing focusedWindowError is printed as "not-settable".
        log.desktop().info("[focus] Focus execution did not complete for " + shown + " during " + request.context +
                           "; activated=" + executeFocusFlag(attempt.applicationActivated) +
                           ", focusedWindowError=" + (attempt.focusedWindowError ? name(*attempt.focusedWindowError) : std::string("not-settable")) +
                           ", raiseError=" + name(attempt.raiseError) + ".");
        throw WindowError::focusNotConfirmed(shown);
    }
    // The wait may have succeeded while the Space changed, so the lease is checked on this path
    // too.
    model.validateActiveSpaceLease(*profile, transactionID);
    // The restoring phase is entered only when the target needs raising or one of the plan's lists
    // has a window. Otherwise the transition goes straight to verifying.
    if (targetNeedsRaise || !plan.immediateFrontWindows.empty() || !plan.activationFrontWindows.empty()) {
        model.advanceFocusTransition(transactionID, FocusTransitionPhase::restoringFrontWindows);
    }
    model.advanceFocusTransition(transactionID, FocusTransitionPhase::verifying);

    // The request's snapshots were taken before the effect and cannot show what it did, so the
    // verification reads new ones.
    const auto freshSnapshots = model.currentSnapshots();
    const auto nowFocused = model.focusedWindow();
    // A favourable verdict from the wait is not enough: the focused window is read again and must
    // be the target.
    if (!nowFocused || !model.isObservedFocusedWindow(nowFocused, window, *profile, freshSnapshots)) throw focusNotConfirmed(*window);
    // Placed after the identity check, because before it the metadata could come from another
    // window.
    window->refreshMetadata(*nowFocused);
    if (presents && !confirmed) {
        // Without a location nothing is published, but the focus does not fail for it; placing the
        // window in a WorkArea is a matter for the commit.
        if (const auto location = model.workAreaLocation(*window, *profile, freshSnapshots)) {
            model.publishObservedFocusPresentation(window, *location, freshSnapshots, *profile, transactionID, request.presentationKind);
        }
    }

    // The focused window is settled by now. What can still differ is the stacking of the front
    // windows, which is why only this part is corrected below.
    const FocusZOrderDelta delta = model.awaitFocusZOrderConvergence(window, *profile, request.restoration, transactionID, pacing_);
    log.trace("focus.verify", transactionID.rawValue, executeFocusVerifyDetails("initial", delta, *window), log.desktop());
    // Without deadlines the front order is checked once and never corrected.
    if (pacing_.deadlines.empty() || delta.converged()) return;
    // A request that forbids correction fails here, though its target does hold the focus.
    if (!request.allowsCorrectionEffect) throw focusNotConfirmed(*window);
    correctFrontOrderOnce(window, *profile, request, delta, transactionID, owner, model);
}

// Repeats the effect once with a narrower plan. It does not call itself or loop, so a front order
// that keeps changing ends in an error instead of endless raising.
void WorkspaceFocusExecutor::correctFrontOrderOnce(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                   const FocusRequest& request, const FocusZOrderDelta& remaining, FocusTransitionID transactionID,
                                                   const FocusTransitionOwnerMode& owner, WorkspaceFocusExecutionModel& model) const {
    const AppLog& log = model.log();
    const auto snapshots = model.currentSnapshots();
    // The immediate list holds just the windows the first check found wrong. If three were to be
    // kept and one is still misplaced, one is repaired. The activation list is computed anew from
    // current snapshots.
    const WindowFocusPreservationPlan plan{
        .immediateFrontWindows = remaining.remainingFrontRepairs,
        .activationFrontWindows = model.frontWindowsToPreserve(window, profile, snapshots, request.restoration, true),
    };
    // Replaces the plan remembered for the first effect. Without this the model would still hold
    // the wider plan while the narrower one runs.
    model.withFocusTransitionLease(transactionID, owner, {profile.nativeSpaceID()},
                                   [&] { model.rememberFocusTarget(window, plan, request.restoration, transactionID); });
    WindowFocusAttempt attempt;
    const bool recorded = runFocusEffect(window, profile, plan, request, transactionID, owner, model, attempt);
    // The wait is skipped when the effect did not run, because no verdict would come from it.
    if (recorded && model.waitForFocusTransition(transactionID, kFocusRequestTimeout)) {
        model.validateActiveSpaceLease(profile, transactionID);
        const FocusZOrderDelta delta = model.awaitFocusZOrderConvergence(window, profile, request.restoration, transactionID, pacing_);
        log.trace("focus.verify", transactionID.rawValue, executeFocusVerifyDetails("bounded-correction", delta, *window), log.desktop());
        // Only the front order is judged again here, not the focused window, which executeFocus
        // confirmed before asking for the correction.
        if (delta.converged()) return;
        throw focusNotConfirmed(*window);
    }
    // Reached when the effect did not run or the wait timed out. Both checks throw their own error
    // if the transition or the Space was overtaken, so the general one below is left for a focus
    // that really went unconfirmed.
    model.validateFocusTransition(transactionID);
    model.validateActiveSpaceLease(profile, transactionID);
    throw focusNotConfirmed(*window);
}

}  // namespace corvane
