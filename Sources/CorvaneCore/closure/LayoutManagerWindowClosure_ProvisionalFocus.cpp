// Provisional focus: an armed plan whose fallback the system already
// focused, or whose window had the keyboard when it was seen gone, puts
// focus on the planned successor before the closure is claimed, verifies
// it and commits it through the coordinator. Any check
// that no longer holds cancels the plan; its terminal settles the rest.

#include <algorithm>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightExecutionState.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using ProvisionalCode = WindowClosureFailureCode;

// Negative spans are clamped to zero: 0.0125 seconds become 12.5 milliseconds, and -0.002 seconds
// become 0.
std::string provisionalMilliseconds(double seconds) { return AppLog::shortestDecimalText(std::max(0.0, seconds * 1000)); }

std::string provisionalReadinessText(ClosureSuccessorReadinessProof proof) {
    return proof == ClosureSuccessorReadinessProof::exactWindowServerPresence ? "exactWindowServerPresence" : "singularActiveSpaceMembership";
}

// The transitions Corvane runs on its own: a Desktop visit (after a change
// it made, such as a window leaving full screen, or one it saw), the model
// catching up with focus the system moved, and closure focus. The user's
// keys, clicks, activation requests, launches and commands begin
// transitions of other causes. None current: focus is idle again.
bool isCorvanesOwnTransition(const std::optional<FocusTransitionSnapshot>& current) {
    using Kind = FocusTransitionCause::Kind;
    if (!current) return true;
    const Kind kind = current->cause.kind();
    return kind == Kind::desktopNavigation || kind == Kind::systemReconciliation || kind == Kind::windowClosure;
}

}  // namespace

// The transition is passed separately because the state may be a copy taken before the plan was
// bound to it, in which case the state's own transition is still empty.
TraceDetails LayoutManagerWindowClosure::preflightTraceDetails(const WindowClosurePreflightExecutionState& state, FocusTransitionID transitionID) {
    const auto& token = state.token;
    return {{"planID", token.id.uuidString()},
            {"reservationID", token.reservationID.uuidString()},
            {"profileID", token.profileID},
            {"profileRevision", state.currentProfileRevision.diagnosticValue()},
            {"workAreaID", std::to_string(token.workAreaID)},
            {"destroyedTrackingID", token.destroyedTrackingID.uuidString()},
            {"destroyedPID", std::to_string(token.destroyedNativeIdentity.process.pid)},
            {"destroyedWindowID", std::to_string(token.destroyedNativeIdentity.windowID)},
            {"correctiveFocusAttempts", std::to_string(state.correctiveFocusAttempts)},
            {"successorTrackingID", state.successorTrackingID.uuidString()},
            {"successorPID", std::to_string(state.successorPID)},
            {"transitionID", transitionID.traceText()},
            {"operationGeneration", std::to_string(token.operationGeneration)},
            {"knownIntentRevision", std::to_string(token.knownIntentRevision)},
            {"readinessProof", provisionalReadinessText(state.readiness)}};
}

// A plan claimed at the close has no fallback to correct: the keyboard
// must still be where the close left it (the closed window, nobody, or the
// successor already), not on a window someone chose since. The window
// manager's own pick after the close, applied before it is reported, is no
// one's choice: with nothing pressed since the close the successor takes
// the keyboard from it, as it would once the pick is reported.
bool LayoutManagerWindowClosure::keyboardIsWhereTheCloseLeftIt(const WindowClosurePreflightExecutionState& state) const {
    // A plan whose fallback is already accounted for is judged by that fallback instead, so it
    // does not pass here.
    if (!std::holds_alternative<WindowClosureFallbackAccounting::None>(state.fallbackAccounting.value)) return false;
    std::optional<NativeWindowIdentity> focused;
    try {
        const auto window = c_.accessibility->focusedWindow();
        // No focused window and a window without a native identity both leave this empty, which
        // counts below as nobody having the keyboard.
        focused = window ? window->nativeWindowIdentity() : std::nullopt;
    } catch (...) {
        // A runtime interruption must travel on and not be swallowed as a failed read. Any other
        // error answers false, because focus that could not be read proves nothing about where the
        // keyboard is.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    if (!focused || *focused == state.token.destroyedNativeIdentity || *focused == state.successorNativeIdentity) return true;
    return c_.closureFocus->isWindowManagersClosureFallback(*focused);
}

// Another focus transition is current when the plan needs its own. When it
// is the user's, or the user did anything since the close, the keyboard is
// theirs to place and the plan gives way. One of Corvane's own only delays
// the successor: the plan is given back and tried again once focus is
// idle, until its own deadline ends it.
bool LayoutManagerWindowClosure::awaitsFocusIdle(const Uuid& planID, const WindowClosurePreflightExecutionState& state) {
    const auto busy = c_.focusTransitions.currentSnapshot();
    if (!isCorvanesOwnTransition(busy) || c_.operations->currentGeneration() != state.token.operationGeneration) return false;
    // The attempt claimed the plan when it began, and the retry has to claim it anew. If the claim
    // cannot be given back, waiting would be useless and the caller cancels instead.
    if (!c_.closureFocus->releasePreflightFocusExecution(planID)) return false;
    const FocusTransitionID blocking = busy ? busy->id : FocusTransitionID{};
    // Traced with an empty transition ID, since the plan has none yet; the one it waits for goes
    // into separate fields.
    TraceDetails details = preflightTraceDetails(state, FocusTransitionID{});
    details["blockingTransitionID"] = blocking.traceText();
    details["blockingTransitionCause"] = busy ? busy->cause.text() : "none";
    c_.log.trace("workspace.window-closure.provisional-focus-awaiting-focus-idle", blocking.traceText(), details, c_.log.desktop());
    // Runs inside the transition coordinator's critical section: it only
    // hands the attempt to the closure coordinator's queue.
    auto retry = [closure = c_.closureFocus, weak = weak_from_this(), planID] {
        closure->schedule(0, [weak, planID] {
            if (const auto self = weak.lock()) self->attemptWindowClosureProvisionalFocus(planID);
        });
    };
    // If the callback was not registered, it will not be called later, so the retry is queued
    // right away; otherwise the released plan would be left without a next attempt.
    if (!c_.focusTransitions.registerIdleCallback(retry)) retry();
    return true;
}

// Claims the plan, makes sure a focus transition belongs to it, then does the checked work on the
// model queue. Each failure after the claim either cancels the plan with a code or, while another
// of Corvane's transitions is running, hands it back for later.
void LayoutManagerWindowClosure::attemptWindowClosureProvisionalFocus(const Uuid& planID) {
    auto& closure = *c_.closureFocus;
    if (!closure.claimPreflightFocusExecution(planID)) return;
    const auto state = closure.preflightExecutionState(planID);
    // The state is read after the claim. An attempt that arrives late, for a plan that is gone,
    // has no claimed correction or is already verified, ends here without cancelling anything.
    if (!state || !state->correctionClaimed || state->provisionalFocusVerified) return;
    // A plan without a fallback identity may go on only if its accounting says there was none,
    // which is the plan claimed at the close. Any other accounting without an identity has nothing
    // that could be corrected.
    if (!state->fallbackNativeIdentity && !std::holds_alternative<WindowClosureFallbackAccounting::None>(state->fallbackAccounting.value)) return;
    const auto cancel = [&](ProvisionalCode code) { static_cast<void>(closure.cancelPreflightFocusPlan(planID, code)); };

    FocusTransitionID transitionID{};
    // A plan that has no transition begins one, and only if focus is idle, so a transition already
    // under way is not displaced. A plan that brings its own must still find it current.
    if (!state->transitionID) {
        const auto begun = c_.focusTransitions.beginIfIdle(
            FocusTransitionCause::windowClosure, state->token.profileID,
            FocusTransitionTarget{.pid = state->successorPID, .trackingID = state->successorTrackingID, .descriptor = "window-closure-provisional"});
        if (!begun) {
            if (!awaitsFocusIdle(planID, *state)) cancel(ProvisionalCode::focusTransitionBusy);
            return;
        }
        transitionID = begun->id;
        if (!closure.bindPreflightFocusTransition(planID, transitionID)) {
            // The transition was begun just above and the plan did not take it, so nobody else
            // would end it; left open, it would keep focus busy for everyone.
            c_.layoutManager->modelFocusTransitions().finishFocusTransition(transitionID);
            return cancel(ProvisionalCode::superseded);
        }
    } else {
        transitionID = *state->transitionID;
        if (c_.focusTransitions.currentTransitionID() != transitionID) return cancel(ProvisionalCode::superseded);
    }

    const double now = closure.clock().uptime();
    TraceDetails details = preflightTraceDetails(*state, transitionID);
    details["fallbackAccounting"] = fallbackAccountingDiagnostic(state->fallbackAccounting);
    if (const auto fallbackAt = state->fallbackObservedAtUptime) {
        // Negative when the fallback was seen before the destruction. With the destruction at
        // 100.00, the fallback at 99.98 and now at 100.03, the relative value is -20, the
        // close-to-fallback latency is clamped to 0 and the correction latency is 50 milliseconds.
        const double relative = (*fallbackAt - state->token.destructionObservedAtUptime) * 1000;
        details["fallbackToCorrectionLatencyMs"] = provisionalMilliseconds(now - *fallbackAt);
        details["fallbackRelativeToDestructionMs"] = AppLog::shortestDecimalText(relative);
        details["closeToFallbackLatencyMs"] = AppLog::shortestDecimalText(std::max(0.0, relative));
    }
    c_.log.trace("workspace.window-closure.provisional-focus-started", transitionID.traceText(), details, c_.log.desktop());

    // Waits for the model queue and gets back a failure code, or nothing on success. The cancel
    // follows only once that work has returned, so it does not run inside it.
    const auto code = c_.modelRuntime->queue()->syncResult([&] { return provisionalFocusOnModelQueue(planID, transitionID, state->fallbackNativeIdentity); });
    if (code) cancel(*code);
}

// The closing window's identity shows up again as another live element.
bool LayoutManagerWindowClosure::destroyedWindowIsLiveAgain(const ManagedWindow& closing) const {
    std::vector<std::shared_ptr<ManagedWindow>> visible;
    try {
        visible = c_.accessibility->visibleWindows(c_.snapshots(), false);
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    const auto identity = closing.nativeWindowIdentity();
    return std::ranges::any_of(visible, [&](const std::shared_ptr<ManagedWindow>& window) {
        if (!window || window.get() == &closing || window->nativeWindowIdentity() != identity) return false;
        // The same element in a compatible process epoch is just another object for the window
        // that closed. Only a different element or process run under the same identity can be a
        // window that came back.
        if (window->hasCompatibleProcessEpoch(closing) && window->element() == closing.element()) return false;
        return c_.accessibility->liveness(*window) == WindowLiveness::valid;
    });
}

// Finds the planned successor in the active layer and checks that it is still what the plan was
// made for: same native identity and process instance, alive, manageable and placed in the closing
// window's WorkArea. A null result makes the caller give the plan up as superseded.
std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::provisionalSuccessor(const WindowClosurePreflightExecutionState& state,
                                                                               const DesktopProfile& profile) const {
    const auto& token = state.token;
    auto successor = profile.activeLayer()->runtimeWindowRegistry()->runtimeWindow(state.successorTrackingID);
    if (!successor || successor->nativeWindowIdentity() != state.successorNativeIdentity ||
        successor->processInstanceIdentity() != state.successorNativeIdentity.process) {
        return nullptr;
    }
    if (c_.accessibility->liveness(*successor) != WindowLiveness::valid || !c_.accessibility->manageability(*successor).isManageable) return nullptr;
    if (!placementIsClosingWorkArea(profile, successor->trackingID(), token.profileID, token.workAreaID)) return nullptr;
    return successor;
}

// Both conditions are needed, since a window can be its application's focused one while another
// application is in front. A missing provider or an unknown front application counts as no.
bool LayoutManagerWindowClosure::isFocusedAndFrontmost(const NativeWindowIdentity& identity) const {
    const auto& frontmost = c_.accessibility->frontmostApplicationProvider();
    const std::optional<std::int32_t> pid = frontmost ? frontmost() : std::nullopt;
    return c_.accessibility->isExactWindowFocused(identity) && pid && *pid == identity.process.pid;
}

// Checks everything again, because time may have passed before the model queue got to it. The
// order is: plan and transition, Desktop, closing window, successor, readiness, keyboard, then
// authorization; only after that is focus moved, verified and committed. An empty result means
// success, and any code makes the caller cancel the plan.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::provisionalFocusOnModelQueue(const Uuid& planID, FocusTransitionID transitionID,
                                                                                                 const std::optional<NativeWindowIdentity>& claimedFallback) {
    auto& closure = *c_.closureFocus;
    const auto stateNow = closure.preflightExecutionState(planID);
    // An explicit operation in progress or a newer generation means the model is being changed by
    // someone else, so a plan made before that gives way.
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty() || !stateNow ||
        c_.operations->currentGeneration() != stateNow->token.operationGeneration) {
        return ProvisionalCode::superseded;
    }
    // The transition must be the current one and also the one stored in the plan. Either alone
    // could hold after the plan was bound anew or another transition began.
    if (c_.focusTransitions.currentTransitionID() != transitionID || stateNow->transitionID != transitionID || stateNow->token.id != planID) {
        return ProvisionalCode::superseded;
    }
    const WindowClosurePreflightExecutionState& state = *stateNow;
    const auto& token = state.token;
    // A plan claimed at the close whose fallback was reported meanwhile
    // corrects that fallback as any plan does.
    const std::optional<NativeWindowIdentity> fallback = claimedFallback ? claimedFallback : state.fallbackNativeIdentity;
    const auto profile = loadedProfile(token.profileID);
    if (!profile || !closureTargetIsCurrent(*profile, token.visibleTarget)) return ProvisionalCode::superseded;
    const auto closing = exactWindowClosureCandidate(token.destroyedNativeIdentity, *profile);
    // The closing window must still be in the model under the same tracking ID and in the same
    // WorkArea, and its element must read as invalid. Any other liveness answer, even an
    // inconclusive one, stops the provisional focus, as the window might still exist.
    if (!closing || closing->trackingID() != token.destroyedTrackingID || c_.accessibility->liveness(*closing) != WindowLiveness::invalid ||
        !placementIsClosingWorkArea(*profile, closing->trackingID(), token.profileID, token.workAreaID)) {
        return ProvisionalCode::superseded;
    }
    const auto successor = provisionalSuccessor(state, *profile);
    if (!successor || !c_.restorationModel) return ProvisionalCode::superseded;
    if (destroyedWindowIsLiveAgain(*closing)) return ProvisionalCode::destroyedWindowBecameLive;
    // Without a readiness service there is no proof that the successor can take focus, so its
    // absence is treated like an unavailable successor.
    const auto readiness = c_.successorReadiness ? c_.successorReadiness->workAreaReturnCandidateReadiness(*successor, token.visibleTarget)
                                                 : WindowClosureSuccessorReadiness::Result(ProvisionalCode::successorUnavailable);
    if (const auto* code = std::get_if<ProvisionalCode>(&readiness)) return *code;
    // Last look at the keyboard before focus is touched. With a fallback, exactly that window must
    // still be focused and in front; without one, the keyboard must be where the close left it.
    // Otherwise focus has moved on and the plan does not take it back.
    if (fallback ? !isFocusedAndFrontmost(*fallback) : !keyboardIsWhereTheCloseLeftIt(state)) return ProvisionalCode::superseded;

    auto& model = *c_.restorationModel;
    // These are the front windows of other places that the fallback disturbed, worked out from the
    // states saved with the plan. The same list is authorized, handed to the focus execution and
    // used for the commit, so the three steps agree on what may be touched.
    const auto collateral = model.windowClosureCollateralFrontWindows(fallback, token.fallbackRestorationStates, token.profileID, token.workAreaID);
    if (!model.authorizeWindowClosureCollateralFrontEffect(fallback, token.fallbackRestorationStates, collateral,
                                                           WindowClosureFocusEffectAuthority::preflight(token))) {
        return ProvisionalCode::superseded;
    }
    // True only when the system's fallback was the successor itself and everything is in place
    // already; then no focus is executed and the plan is just committed. With no fallback the
    // first comparison fails, so a plan claimed at the close runs the focus step even if the
    // successor has the keyboard.
    const bool alreadyCurrent =
        fallback == state.successorNativeIdentity && isFocusedAndFrontmost(state.successorNativeIdentity) &&
        model.successorAndCollateralAreInPlace(*successor, token.profileID, collateral);
    if (!alreadyCurrent) {
        if (const auto code = executeProvisionalFocus(successor, profile, state, collateral, transitionID)) return code;
        // The executor returning without an error is not taken as proof: keyboard, model position
        // and transition are all read again. The transition is included because another may have
        // become current while focus was being moved.
        if (!isFocusedAndFrontmost(state.successorNativeIdentity) || !model.successorAndCollateralAreInPlace(*successor, token.profileID, {}) ||
            c_.focusTransitions.currentTransitionID() != transitionID) {
            return ProvisionalCode::focusNotVerified;
        }
    }
    // Readiness holds the proof here, since its failure code was returned further up.
    return commitProvisionalFocus(state, transitionID, successor, collateral, std::get<ClosureSuccessorReadinessProof>(readiness), alreadyCurrent);
}

// Turns the outcome of the executor into a code: empty if it returned normally, the failure's own
// code if it reported one, and focusNotVerified for any other exception.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::executeProvisionalFocus(const std::shared_ptr<ManagedWindow>& successor,
                                                                                            const std::shared_ptr<DesktopProfile>& profile,
                                                                                            const WindowClosurePreflightExecutionState& state,
                                                                                            const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                                            FocusTransitionID transitionID) {
    if (!successor->nativeWindowIdentity()) return ProvisionalCode::successorUnavailable;
    if (!c_.focusExecutor) return ProvisionalCode::focusNotVerified;
    try {
        // The owner mode carries the plan's preflight authority, the same kind that was authorized
        // for the collateral windows, so the focus change is tied to this plan and not to a
        // general request.
        c_.focusExecutor->executeWorkAreaReturnFocus(successor, profile, state.token.workAreaID, {}, collateral, transitionID,
                                                     FocusTransitionOwnerMode::closure(WindowClosureFocusEffectAuthority::preflight(state.token)),
                                                     *c_.layoutManager);
    } catch (const RuntimeFault&) {
        throw;
    } catch (const WindowClosureFailure& failure) {
        return failure.code();
    } catch (...) {
        return ProvisionalCode::focusNotVerified;
    }
    return std::nullopt;
}

// Commits the verified focus through the coordinator, then publishes the highlight and writes the
// trace. A code returned after the commit step still makes the caller cancel the plan, although
// the commit itself has gone through.
std::optional<WindowClosureFailureCode> LayoutManagerWindowClosure::commitProvisionalFocus(const WindowClosurePreflightExecutionState& state,
                                                                                           FocusTransitionID transitionID,
                                                                                           const std::shared_ptr<ManagedWindow>& successor,
                                                                                           const std::vector<std::shared_ptr<ManagedWindow>>& collateral,
                                                                                           ClosureSuccessorReadinessProof readiness, bool alreadyCurrent) {
    auto& closure = *c_.closureFocus;
    const auto& token = state.token;
    const std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    const NativeWindowIdentity successorIdentity = state.successorNativeIdentity;
    // Only prepares the commit; the coordinator carries it out below if the plan is still current.
    // An empty result means it could not be prepared, and the plan is superseded.
    const auto commit = c_.restorationModel->verifiedCommitOperation(
        {.profileID = token.profileID,
         .workAreaID = token.workAreaID,
         .fallbackRestorationStates = token.fallbackRestorationStates,
         .visibleTarget = token.visibleTarget,
         .beforeCommit = [weak, successorIdentity]() -> std::optional<WindowClosureFailureCode> {
             const auto self = weak.lock();
             // Reads the keyboard once more directly before the commit, so that focus which moved
             // after the earlier verification is not recorded as the successor's. The weak pointer
             // also covers this object being gone by then.
             if (!self || !self->isFocusedAndFrontmost(successorIdentity)) return ProvisionalCode::superseded;
             return std::nullopt;
         }},
        successor, collateral, transitionID);
    if (!commit) return ProvisionalCode::superseded;
    // Plan, transition and generation are passed along so the coordinator can refuse a commit for
    // a plan that has been replaced. Stale maps to superseded; a failure keeps its own code, or
    // canonicalOwnershipChanged when it names none.
    const auto result = closure.commitPreflightFocusIfCurrent(state.token.id, transitionID, c_.operations->currentGeneration(), readiness,
                                                              closure.clock().uptime(), *commit);
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::stale) return ProvisionalCode::superseded;
    if (result.kind == WindowClosureVerifiedCommitResult::Kind::failed) return result.failure.value_or(ProvisionalCode::canonicalOwnershipChanged);

    // The profile is loaded again because the commit may have changed it, and the highlight needs
    // the successor's location as it is afterwards. A profile or location that cannot be found
    // counts as focus not verified.
    const auto profile = loadedProfile(token.profileID);
    const auto snapshots = c_.snapshots();
    const auto location = profile ? c_.layoutManager->focusLocation().workAreaLocation(*successor, *profile, snapshots) : std::nullopt;
    if (!location) return ProvisionalCode::focusNotVerified;
    // The highlight belongs to the plan: the withheld fallback still holds
    // back any focus highlight on this Desktop that no closure work owns.
    if (!c_.publishSuccessorHighlight ||
        !c_.publishSuccessorHighlight(successor, *location, snapshots, *profile, transitionID, VisibleTargetPresentationOwner::ClosurePreflight{token.id})) {
        return ProvisionalCode::focusNotVerified;
    }
    // The state held here was taken before the commit, so it is read anew for the trace; if the
    // plan can no longer be read, the earlier copy is used.
    const auto reread = closure.preflightExecutionState(token.id);
    TraceDetails details = preflightTraceDetails(reread.value_or(state), transitionID);
    details["closeToVerificationLatencyMs"] = provisionalMilliseconds(closure.clock().uptime() - token.destructionObservedAtUptime);
    c_.log.trace(alreadyCurrent ? "workspace.window-closure.provisional-focus-already-current" : "workspace.window-closure.provisional-focus-verified",
                 transitionID.traceText(), details, c_.log.desktop());
    return std::nullopt;
}

}  // namespace corvane
