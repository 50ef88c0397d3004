// The end of a closure claim, on the model queue: window retirement's
// verdict on the fresh look at the window, and who owns the aftermath of a
// retirement it authorised: nobody (the window leaves in the background),
// the armed preflight plan (promoted), or a fresh closure lease.

#include <algorithm>
#include <cmath>
#include <variant>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRetirementEvidenceReader.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

using ObserveDeclineKind = WindowClosurePreflightDeclineReason::Kind;
using ObservedResult = WindowClosurePreflightClaimResult;

// Any failed read other than a RuntimeFault gives the same empty result as no focused window, so
// callers cannot tell the two apart. The promotion check below relies on this: an empty identity
// can never pass as the window manager's fallback.
std::optional<NativeWindowIdentity> observedFocusedIdentity(AccessibilityWindowController& accessibility) {
    try {
        const auto focused = accessibility.focusedWindow();
        return focused ? focused->nativeWindowIdentity() : std::nullopt;
    } catch (const RuntimeFault&) {
        // This handler has to stand before the catch-all, which would otherwise turn a
        // RuntimeFault into "nothing focused" and let the claim carry on.
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// The first ten keys are written for each lease; the optional arguments add theirs only when
// given. Both claim traces in this file pass none of them, so a claimed event carries just those
// ten.
TraceDetails LayoutManagerWindowClosure::closureTraceDetails(const WindowClosureLease& lease, const ManagedWindow* successor,
                                                             std::optional<ClosureSuccessorReadinessProof> readiness,
                                                             std::optional<int> convergenceAttempt,
                                                             std::optional<WindowClosureFailureCode> terminalReason) {
    TraceDetails details{{"transactionID", lease.transactionID.uuidString()},
                         {"profileID", lease.profileID},
                         {"profileRevision", lease.sourceProfileRevision.diagnosticValue()},
                         {"focusOwner", "closureTransaction"},
                         {"workAreaID", std::to_string(lease.workAreaID)},
                         {"destroyedTrackingID", lease.destroyedTrackingID.uuidString()},
                         {"destroyedPID", std::to_string(lease.destroyedNativeIdentity.process.pid)},
                         {"destroyedWindowID", std::to_string(lease.destroyedNativeIdentity.windowID)},
                         {"operationGeneration", std::to_string(lease.operationGeneration)},
                         {"knownIntentRevision", std::to_string(lease.knownIntentRevision)}};
    if (successor) {
        details["successorTrackingID"] = successor->trackingID().uuidString();
        details["successorPID"] = std::to_string(successor->pid());
    }
    if (readiness) {
        // Two texts cover the whole enum: whatever is not exactWindowServerPresence is written as
        // the second. An added proof kind would be reported under that name until this line tells
        // it apart.
        details["readinessProof"] =
            *readiness == ClosureSuccessorReadinessProof::exactWindowServerPresence ? "exactWindowServerPresence" : "singularActiveSpaceMembership";
    }
    if (convergenceAttempt) details["convergenceAttempt"] = std::to_string(*convergenceAttempt);
    if (terminalReason) {
        details["terminalReason"] = std::string(caseName(*terminalReason));
        // The same text goes under both keys. The line copies from the entry above, so
        // terminalReason has to be written first.
        details["failureCode"] = details["terminalReason"];
    }
    return details;
}

WindowClosureRetirementReadResult LayoutManagerWindowClosure::readWindowClosureRetirementEvidence(const WindowClosurePendingContext& context,
                                                                                                  const WindowClosureRetirementReadRequest& request) {
    return reader_->read(context, request);
}

// The cancel is made in the caller's own flow, so the plan has been told to end before
// observeAndClaimWindowClosure hands back its declined result. Only the recovered and invalidated
// verdicts come here; a retirement that still awaits corroboration keeps its plan.
void LayoutManagerWindowClosure::cancelWindowClosurePreflightFocusSynchronously(const WindowClosurePendingContext& context,
                                                                                WindowClosureFailureCode reason) {
    // Plans are looked up by the reservation's ID, so a context without a reservation has no plan
    // to find and nothing is cancelled.
    if (!context.reservation) return;
    if (const auto token = c_.closureFocus->activePreflightFocusPlanToken(context.reservation->id)) {
        static_cast<void>(c_.closureFocus->cancelPreflightFocusPlan(token->id, reason));
    }
}

// Turns one fresh reading into one of three kinds of answer: declined with a reason, still
// waiting, or whatever claimAuthorizedRetirement makes of an authorised retirement. Retirement is
// consulted only after the context has been validated, so a stale context leaves no observation
// behind.
WindowClosurePreflightClaimResult LayoutManagerWindowClosure::observeAndClaimWindowClosure(const WindowClosurePendingContext& context,
                                                                                           const WindowClosureRetirementReadResult& evidence) {
    auto validated = validateWindowClosureReadContext(context);
    if (const auto* reason = std::get_if<WindowClosurePreflightDeclineReason>(&validated)) return ObservedResult::declined(*reason);
    // This refers into the variant above, which therefore has to stay alive and unchanged until
    // the function returns.
    const ReadContext& read = std::get<ReadContext>(validated);

    // Tracking ID and native identity come from the pending context, while the process identity is
    // taken from the window validation has just returned. The presence flags and liveness are
    // passed on exactly as the evidence reader gave them.
    const WindowRetirementObservation observation{.trackingID = context.destroyedTrackingID,
                                                  .nativeIdentity = context.destroyedNativeIdentity,
                                                  .processIdentity = read.second->processInstanceIdentity(),
                                                  .profileID = context.profileID,
                                                  .workAreaID = context.workAreaID,
                                                  .liveness = evidence.liveness,
                                                  .exactCGWindowIsPresent = evidence.exactCGWindowIsPresent,
                                                  .freshWrapperIsPresent = evidence.freshWrapperIsPresent,
                                                  .targetProcessEvidenceIsPresent = evidence.targetProcessEvidenceIsPresent};
    const double ownershipNow = c_.automaticOwnershipUptime();
    // The observation is never dated before the destruction it is about. With destruction at 12.0
    // and the ownership clock at 11.5 the result is 12.0; with the clock at 14.2 it is 14.2. A NaN
    // clock reading falls back to the destruction time.
    const double now = std::isnan(ownershipNow) ? context.destructionObservedAtUptime : std::max(context.destructionObservedAtUptime, ownershipNow);
    auto& retirement = *c_.modelRuntime->components().windowRetirementCoordinator;
    // Exactly one observation is handed over, which is why the code below looks only at the first
    // disposition. An empty list means retirement gave no verdict, and that is declined as missing
    // evidence rather than read as permission.
    const auto dispositions = retirement.observe({observation}, evidence.captureHealth, evidence.captureSignature, WorkspaceEventKind::accessibility, now);
    if (dispositions.empty()) return ObservedResult::declined(WindowClosurePreflightDeclineReason::retirementInvalidated(
        WindowRetirementInvalidationReason::destructionEvidenceUnavailable));

    using D = WindowRetirementObservationDisposition;
    const auto& disposition = dispositions.front().value;
    // The window turned out to be alive, so the plan that would move focus away from it has to end
    // too. The plan gets its own reason, destroyedWindowBecameLive, while the caller gets the one
    // retirement gave.
    if (const auto* recovered = std::get_if<D::Recovered>(&disposition)) {
        cancelWindowClosurePreflightFocusSynchronously(context, WindowClosureFailureCode::destroyedWindowBecameLive);
        return ObservedResult::declined(WindowClosurePreflightDeclineReason::retirementRecovered(recovered->reason));
    }
    if (const auto* invalidated = std::get_if<D::Invalidated>(&disposition)) {
        cancelWindowClosurePreflightFocusSynchronously(context, WindowClosureFailureCode::superseded);
        return ObservedResult::declined(WindowClosurePreflightDeclineReason::retirementInvalidated(invalidated->reason));
    }
    // Nothing is cancelled here: the evidence is not yet enough, but it does not speak against the
    // closure either. The context travels back with the reason, so a later attempt can start from
    // the same facts.
    if (const auto* awaiting = std::get_if<D::AwaitingCorroboration>(&disposition)) {
        return {ObservedResult::AwaitingCorroboration{context, awaiting->reason}};
    }
    // Authorized is what remains after the three tests above. std::get throws on any other
    // alternative, so a new disposition needs its own branch before this line.
    return claimAuthorizedRetirement(context, read, std::get<D::Authorized>(disposition).authorization, evidence);
}

// Both halves must match: the profile's focused window and its focused work area. This reads the
// model alone and does not ask the system which window has the keyboard.
bool LayoutManagerWindowClosure::wasGloballyFocused(const WindowClosurePendingContext& context, const DesktopProfile& profile) const {
    return profile.focusedWindowTrackingID() == context.destroyedTrackingID && profile.focusedWorkAreaID() == context.workAreaID;
}

// The focus flag is worked out from the profile at each call. A closure on the fresh lease path
// asks twice, once in claimAuthorizedRetirement to choose the path and again in claimFreshLease
// for the authorization the lease will carry.
std::optional<WindowClosureFocusAuthorization> LayoutManagerWindowClosure::focusAuthorization(const WindowClosurePendingContext& context,
                                                                                             const DesktopProfile& profile) {
    // NaN and both infinities stop here, so the coordinator is not asked to match focus events
    // against a time that cannot be compared.
    if (!std::isfinite(context.destructionObservedAtUptime)) return std::nullopt;
    return c_.closureFocus->authorization(context.destroyedTrackingID, context.destroyedNativeIdentity, context.profileID, context.workAreaID,
                                          wasGloballyFocused(context, profile), context.destructionObservedAtUptime, context.operationGeneration);
}

// Decides who handles the aftermath, in a fixed order. With neither an authorization nor an armed
// plan the window is retired in the background; otherwise a retirement-only context is turned
// away, an armed plan is promoted, and only then is a new lease claimed. Either one, authorization
// or plan, is enough to leave the background path.
WindowClosurePreflightClaimResult LayoutManagerWindowClosure::claimAuthorizedRetirement(const WindowClosurePendingContext& context,
                                                                                        const ReadContext& read,
                                                                                        const WindowRetirementAuthorization& authorization,
                                                                                        const WindowClosureRetirementReadResult& evidence) {
    const auto& [profile, window] = read;
    // A lambda rather than a stored value: each use asks the coordinator again. A plan that has
    // ended since the first look is therefore not promoted, and the claim goes on to a fresh
    // lease.
    const auto planToken = [&]() -> std::optional<WindowClosurePreflightFocusPlanToken> {
        if (!context.reservation) return std::nullopt;
        return c_.closureFocus->activePreflightFocusPlanToken(context.reservation->id);
    };
    // Nobody may steer focus: the window only leaves the model.
    if (!focusAuthorization(context, *profile) && !planToken()) {
        // The commit gets the same capture health and signature that retirement judged in observe,
        // so it rests on the reading that authorised it. A commit that returns false is reported
        // as leaseRejected, though no lease was involved.
        const bool retired = commitVisibleBackgroundRetirement(context, profile, window, authorization, evidence.captureHealth, evidence.captureSignature,
                                                               evidence.targetProcessEvidenceIsPresent);
        return retired ? ObservedResult{ObservedResult::RetiredBackground{}} : ObservedResult::declined(ObserveDeclineKind::leaseRejected);
    }
    // This test has to follow the background branch: a retirement-only context may still remove
    // its window there, but it may not take part once focus has to be steered.
    if (context.retirementOnly) return ObservedResult::declined(ObserveDeclineKind::focusAuthorizationUnavailable);
    // An armed plan comes before a fresh lease even when an authorization exists too, because the
    // plan already holds a chosen successor and may have begun to move focus.
    if (const auto token = planToken()) return promotePreflightPlan(context, *token);
    return claimFreshLease(context, *profile);
}

// The plan has not moved focus yet, and the window manager's own fallback
// holds what the closed window held: the claim goes on, and the transaction
// focuses the successor over it. No window focused is no such fallback: the
// plan is cancelled as for any other focus it did not ask for.
bool LayoutManagerWindowClosure::windowManagersFallbackHoldsClosedWindowsFocus(const WindowClosurePromotionFocusRequirement& requirement,
                                                                               const WindowClosurePreflightFocusPlanToken& token,
                                                                               const std::optional<NativeWindowIdentity>& observed,
                                                                               std::optional<std::int32_t> frontmostPID) const {
    const auto* exact = std::get_if<WindowClosurePromotionFocusRequirement::ExactWindow>(&requirement.value);
    // The exception applies only while the plan still expects focus on the closed window itself.
    // If window 41 closed and 42 of process 300 is focused, the front process must be 300 as well;
    // with 301, or an unknown front process, the answer is false.
    if (!exact || exact->nativeIdentity != token.destroyedNativeIdentity || !observed || frontmostPID != observed->process.pid) return false;
    return c_.closureFocus->isWindowManagersClosureFallback(*observed);
}

// Turns the armed plan into the closure transaction, provided focus is still where the plan can
// account for it. Every refusal after that focus check also cancels the plan, so no plan outlives
// a claim that was declined for it.
WindowClosurePreflightClaimResult LayoutManagerWindowClosure::promotePreflightPlan(const WindowClosurePendingContext& context,
                                                                                   const WindowClosurePreflightFocusPlanToken& token) {
    auto& closure = *c_.closureFocus;
    const auto execution = closure.preflightExecutionState(token.id);
    if (!execution) return ObservedResult::declined(ObserveDeclineKind::leaseRejected);
    const auto requirement = execution->promotionFocusRequirement();
    // A focus request of the plan is still being verified, so the plan is left as it is, neither
    // promoted nor cancelled, and the caller is told to wait.
    if (std::holds_alternative<WindowClosurePromotionFocusRequirement::AwaitingVerification>(requirement.value)) {
        return {ObservedResult::AwaitingProvisionalFocus{context}};
    }
    const auto& frontmost = c_.accessibility->frontmostApplicationProvider();
    // Without a provider the front process stays unknown. The fallback test then fails, and only
    // the requirement itself can still accept the reading.
    const std::optional<std::int32_t> frontmostPID = frontmost ? frontmost() : std::nullopt;
    const std::optional<NativeWindowIdentity> observed = observedFocusedIdentity(*c_.accessibility);
    if (!requirement.accepts(observed, frontmostPID) && !windowManagersFallbackHoldsClosedWindowsFocus(requirement, token, observed, frontmostPID)) {
        static_cast<void>(closure.cancelPreflightFocusPlan(token.id, WindowClosureFailureCode::superseded));
        return ObservedResult::declined(ObserveDeclineKind::focusAuthorizationUnavailable);
    }
    // The callback is handed to the coordinator, so it holds only a weak pointer and does not keep
    // this object alive. If the object is gone when the transaction ends, the callback does
    // nothing.
    std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    auto onTerminal = [weak](const Uuid& transactionID, WindowClosureTerminalReason reason) {
        const auto self = weak.lock();
        if (!self || !self->c_.terminalWindowClosure) return;
        // Only superseded and expired are passed on as failure codes. For any other ending the
        // code stays empty, and the receiver gets the transaction ID alone.
        std::optional<WindowClosureFailureCode> code;
        if (reason == WindowClosureTerminalReason::superseded) code = WindowClosureFailureCode::superseded;
        if (reason == WindowClosureTerminalReason::expired) code = WindowClosureFailureCode::expired;
        self->c_.terminalWindowClosure(transactionID, code);
    };
    // The reservation has a value here because the token was found through it in
    // claimAuthorizedRetirement. A call from elsewhere has to keep to that.
    const auto promotion = closure.promotePreflightFocusPlan(token, *context.reservation, context.operationGeneration, std::move(onTerminal));
    if (!promotion) {
        static_cast<void>(closure.cancelPreflightFocusPlan(token.id, WindowClosureFailureCode::superseded));
        return ObservedResult::declined(ObserveDeclineKind::leaseRejected);
    }
    const TraceDetails details = closureTraceDetails(promotion->lease, nullptr, std::nullopt, std::nullopt, std::nullopt);
    c_.log.trace("workspace.window-closure.claimed", {}, details, c_.log.desktop());
    // The second trace is written only when the promotion brought focus state over from the plan.
    // It extends a copy of the claim's details, so both events can be joined by transactionID.
    if (const auto& adopted = promotion->adoptedFocusState) {
        TraceDetails promoted = details;
        promoted["planID"] = adopted->planID.uuidString();
        promoted["successorTrackingID"] = adopted->successorTrackingID.uuidString();
        promoted["transitionID"] = adopted->transitionID.traceText();
        promoted["fallbackAccounting"] = "consumed";
        c_.log.trace("workspace.window-closure.provisional-focus-promoted", adopted->transitionID.traceText(), promoted, c_.log.desktop());
    }
    return {ObservedResult::Claimed{promotion->lease, promotion->adoptedFocusState}};
}

// Claims a lease when no plan was there to promote. The authorization must hold on a second
// asking, agree with the work area's own focus, and leave no fallback unaccounted for; only then
// does the coordinator decide.
WindowClosurePreflightClaimResult LayoutManagerWindowClosure::claimFreshLease(const WindowClosurePendingContext& context, const DesktopProfile& profile) {
    auto& closure = *c_.closureFocus;
    const bool wasLocallyFocused = profile.activeLayer()->runtimeWindowRegistry()->focusedTrackingID(context.workAreaID) == context.destroyedTrackingID;
    const auto authorization = focusAuthorization(context, profile);
    if (!authorization) return ObservedResult::declined(ObserveDeclineKind::focusAuthorizationUnavailable);
    // Authority that rests on the window being focused now also needs the work area's registry to
    // name that window. Other bases skip this test, since there focus may already have moved on.
    if (std::holds_alternative<WindowClosureFocusAuthorizationBasis::CurrentlyFocused>(authorization->basis.value) && !wasLocallyFocused) {
        return ObservedResult::declined(ObserveDeclineKind::localFocusCorrelationChanged);
    }
    using Accounting = WindowClosureFallbackAccounting;
    const auto& accounting = authorization->fallbackAccounting.value;
    // A known fallback window must have been accounted for. One reconciled ordinarily or withheld
    // by the reservation passes; one with no accounting, or still booked to a plan although this
    // path found none to promote, is declined.
    if (authorization->fallbackNativeIdentity &&
        (std::holds_alternative<Accounting::WithheldByPreflightPlan>(accounting) || std::holds_alternative<Accounting::None>(accounting))) {
        return ObservedResult::declined(ObserveDeclineKind::fallbackCorrelationUnreconciled);
    }
    // The lease counts from the moment the window disappeared.
    const double now = closure.clock().uptime();
    // The start is never later than the present. Destruction at 100.0 seen at 100.4 gives 100.0,
    // so the 0.4 seconds already spent count against the lease; a destruction time of 101.0 would
    // be cut back to 100.4.
    const double startedAt = std::isnan(context.destructionObservedAtUptime) ? now : std::min(context.destructionObservedAtUptime, now);
    // Profile revision, generation and intent revision are those the pending context holds, not
    // values read again here. The lease is thus claimed for the state in which the closure was
    // noticed.
    const auto lease = closure.claimLeaseInternal({.profileID = context.profileID,
                                                   .sourceProfileRevision = context.profileRevision,
                                                   .workAreaID = context.workAreaID,
                                                   .operationGeneration = context.operationGeneration,
                                                   .expectedKnownIntentRevision = context.knownIntentRevision,
                                                   .authorization = authorization,
                                                   .reservation = context.reservation,
                                                   .destroyedTrackingID = context.destroyedTrackingID,
                                                   .destroyedNativeIdentity = context.destroyedNativeIdentity,
                                                   .returnCandidateTrackingIDs = context.returnCandidateTrackingIDs,
                                                   .fallbackRestorationStates = context.fallbackRestorationStates,
                                                   .visibleTarget = context.visibleTarget,
                                                   .preservesLogicalEmptyFocus = context.preservesLogicalEmptyFocus,
                                                   .startedAtUptime = startedAt});
    if (!lease) return ObservedResult::declined(ObserveDeclineKind::leaseRejected);
    c_.log.trace("workspace.window-closure.claimed", {}, closureTraceDetails(*lease, nullptr, std::nullopt, std::nullopt, std::nullopt),
                 c_.log.desktop());
    // The empty second member tells the caller that no focus state was taken over, unlike a
    // promoted plan, which may bring one.
    return {ObservedResult::Claimed{*lease, std::nullopt}};
}

}  // namespace corvane
