// Preflight focus arming: while the closing window's reservation holds, its
// WorkArea's successor is chosen at once and proved ready, and a plan is
// armed with the coordinator, so the system's fallback activation can be
// corrected before the closure itself is claimed. And the settling of a
// plan that ends without becoming a transaction.

#include <algorithm>
#include <cmath>
#include <string>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightExecutionState.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using ArmAttempt = WindowClosurePreflightArmAttemptResult;
using ArmKind = WindowClosurePreflightArmResult::Kind;

// The same two texts as in closureTraceDetails. They have to stay alike if arming and claim events
// are to be matched by readinessProof.
std::string armingReadinessText(ClosureSuccessorReadinessProof proof) {
    return proof == ClosureSuccessorReadinessProof::exactWindowServerPresence ? "exactWindowServerPresence" : "singularActiveSpaceMembership";
}

// A negative span is shown as 0, so -0.002 seconds gives 0 and 0.25 seconds gives 250. The order
// of the arguments matters: std::max returns its first one when the other is NaN, so an unusable
// time also ends up as 0.
std::string armingMilliseconds(double seconds) { return AppLog::shortestDecimalText(std::max(0.0, seconds * 1000)); }

std::optional<NativeWindowIdentity> armingFocusedIdentity(AccessibilityWindowController& accessibility) {
    try {
        const auto focused = accessibility.focusedWindow();
        return focused ? focused->nativeWindowIdentity() : std::nullopt;
    } catch (...) {
        // Has to be called inside the handler, where the current exception is still set. An
        // interruption of the runtime goes on to the caller; any other failure counts as no known
        // focus.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

}  // namespace

// Anything that matches none of the three named alternatives is written as "none". The text goes
// into the trace only; decisions are made on the variant itself.
std::string LayoutManagerWindowClosure::fallbackAccountingDiagnostic(const WindowClosureFallbackAccounting& accounting) {
    using A = WindowClosureFallbackAccounting;
    if (std::holds_alternative<A::ReconciledOrdinarily>(accounting.value)) return "reconciled-ordinarily";
    if (std::holds_alternative<A::WithheldByReservation>(accounting.value)) return "withheld-by-reservation";
    if (std::holds_alternative<A::WithheldByPreflightPlan>(accounting.value)) return "withheld-by-preflight-plan";
    return "none";
}

// The placement has to equal an assignment to exactly this profile and work area. A window without
// an entry, or with any other placement, gives false. Arming asks this of the successor, and the
// repeated attempt asks it of the closing window too.
bool LayoutManagerWindowClosure::placementIsClosingWorkArea(const DesktopProfile& profile, const Uuid& trackingID, const std::string& profileID,
                                                            std::int64_t workAreaID) {
    const auto& placements = profile.activeLayer()->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(trackingID);
    return placement != placements.end() && placement->second == WindowPlacement::assigned(profileID, workAreaID);
}

// Writes the trace and builds the declined result in one step, so a refusal cannot be returned
// without being logged. The reason is stored under failureCode as well.
WindowClosurePreflightArmAttemptResult LayoutManagerWindowClosure::traceWindowClosurePreflightArmDecline(const WindowClosurePendingContext& context,
                                                                                                        const std::string& source,
                                                                                                        const std::string& reason) const {
    TraceDetails details = claim_->windowClosurePendingTraceDetails(context);
    details["attemptSource"] = source;
    details["reason"] = reason;
    details["failureCode"] = reason;
    details["destructionToArmAttemptLatencyMs"] = armingMilliseconds(c_.closureFocus->clock().uptime() - context.destructionObservedAtUptime);
    c_.log.trace("workspace.window-closure.preflight-focus-arm-declined", {}, details, c_.log.desktop());
    return ArmAttempt::declined(reason);
}

// Unlike focusAuthorization, the caller supplies the focus flag. Arming first passes false, to
// learn whether the coordinator has grounds without present focus, and later passes what it
// measured in both the model and the system.
std::optional<WindowClosureFocusAuthorization> LayoutManagerWindowClosure::armingAuthorization(const WindowClosurePendingContext& context,
                                                                                              bool wasGloballyFocused) {
    if (!std::isfinite(context.destructionObservedAtUptime)) return std::nullopt;
    return c_.closureFocus->authorization(context.destroyedTrackingID, context.destroyedNativeIdentity, context.profileID, context.workAreaID,
                                          wasGloballyFocused, context.destructionObservedAtUptime, context.operationGeneration);
}

// The closing window has focus by every account: the model's and the system's.
bool LayoutManagerWindowClosure::closingWindowHoldsModelFocus(const WindowClosurePendingContext& context, const DesktopProfile& profile) const {
    // All three reads come from the model: the work area's focus, the profile's focused window and
    // its focused work area. The callers add the system's side themselves, through
    // isExactWindowFocused or through the focused identity and the front process.
    const auto& registry = *profile.activeLayer()->runtimeWindowRegistry();
    return registry.focusedTrackingID(context.workAreaID) == context.destroyedTrackingID &&
           profile.focusedWindowTrackingID() == context.destroyedTrackingID && profile.focusedWorkAreaID() == context.workAreaID;
}

// The candidates are taken in list order and the first one with a runtime window wins. With
// closed, B, C in the list and no runtime window for B, the result is C. Whether the winner can be
// used is tested afterwards, and a failure there ends the attempt instead of moving on to the next
// candidate.
std::shared_ptr<ManagedWindow> LayoutManagerWindowClosure::armingSuccessor(const WindowClosurePendingContext& context, const DesktopProfile& profile) const {
    const auto& registry = *profile.activeLayer()->runtimeWindowRegistry();
    for (const auto& trackingID : context.returnCandidateTrackingIDs) {
        if (trackingID == context.destroyedTrackingID) continue;
        if (auto window = registry.runtimeWindow(trackingID)) return window;
    }
    return nullptr;
}

bool LayoutManagerWindowClosure::armingSuccessorIsUsable(const WindowClosurePendingContext& context, const DesktopProfile& profile,
                                                         ManagedWindow& successor) const {
    if (!placementIsClosingWorkArea(profile, successor.trackingID(), context.profileID, context.workAreaID)) return false;
    const auto identity = successor.nativeWindowIdentity();
    // The native identity must name the same process instance as the window object. A mismatch
    // means the two no longer describe the same window, and focusing by that identity could reach
    // another one.
    if (!identity || successor.processInstanceIdentity() != identity->process) return false;
    // Only a positive valid counts, so a window whose state cannot be read is not chosen.
    // Manageability is asked only once liveness has passed.
    return c_.accessibility->liveness(successor) == WindowLiveness::valid && c_.accessibility->manageability(successor).isManageable;
}

// Chooses and proves a successor, then registers the plan with the coordinator. The order is
// deliberate: the cheap tests come first, the focus reading comes after the readiness proof so
// that it is as recent as possible, and the authorization is settled on that reading.
WindowClosurePreflightArmAttemptResult LayoutManagerWindowClosure::armWindowClosurePreflightFocusIfPossible(const WindowClosurePendingContext& context,
                                                                                                           const DesktopProfile& profile,
                                                                                                           const ManagedWindow& destroyedWindow,
                                                                                                           const std::string& source) {
    auto& closure = *c_.closureFocus;
    const auto decline = [&](const std::string& reason) { return traceWindowClosurePreflightArmDecline(context, source, reason); };
    if (!context.reservation) return decline("reservation-unavailable");
    // Makes repeated calls harmless: a reservation that already has an active plan gets that
    // plan's token back, with no second plan, no new schedule and no trace.
    if (auto existing = closure.activePreflightFocusPlanToken(context.reservation->id)) return {ArmAttempt::AlreadyArmed{std::move(*existing)}};

    // A first gate before the successor is examined. Either the coordinator has grounds without
    // present focus, or the closing window must hold focus in the model and in the system. Passing
    // here is not final, since focus may move during the readiness check.
    if (!armingAuthorization(context, false) &&
        !(closingWindowHoldsModelFocus(context, profile) && c_.accessibility->isExactWindowFocused(context.destroyedNativeIdentity))) {
        return decline("focus-authorization-unavailable");
    }
    const auto successor = armingSuccessor(context, profile);
    if (!successor || !armingSuccessorIsUsable(context, profile, *successor)) return decline("successor-unavailable");
    // Without a readiness service the result is successorUnavailable, so a plan is never armed on
    // an unproved successor.
    const auto readiness = c_.successorReadiness ? c_.successorReadiness->workAreaReturnCandidateReadiness(*successor, context.visibleTarget)
                                                 : WindowClosureSuccessorReadiness::Result(WindowClosureFailureCode::successorUnavailable);
    if (const auto* code = std::get_if<WindowClosureFailureCode>(&readiness)) return decline(std::string(caseName(*code)));
    const auto proof = std::get<ClosureSuccessorReadinessProof>(readiness);

    // One reading of focused window and front process serves both wasFocused and
    // successorIsCurrent below. Reading again in between could let both come out true for
    // different moments.
    const auto focused = armingFocusedIdentity(*c_.accessibility);
    const auto& frontmostProvider = c_.accessibility->frontmostApplicationProvider();
    const std::optional<std::int32_t> frontmost = frontmostProvider ? frontmostProvider() : std::nullopt;
    // The model and the system must agree, and the front process must be the closing window's own.
    // If 41 of process 300 closes and the system already shows 42, this is false even with 300 in
    // front, and the authorization then needs another basis.
    const bool wasFocused = closingWindowHoldsModelFocus(context, profile) && focused == context.destroyedNativeIdentity && frontmost &&
                            *frontmost == destroyedWindow.pid();
    const auto authorization = armingAuthorization(context, wasFocused);
    if (!authorization) return decline("focus-authorization-unavailable");
    // When focus was already displaced, only a fallback that stood in the earlier baseline may be
    // corrected. A window that was not part of it is left alone, and no plan is armed against it.
    if (std::holds_alternative<WindowClosureDisplacementToken>(authorization->basis.value) && !authorization->fallbackWasPreexistingCanonical) {
        return decline("fallback-not-in-focused-canonical-baseline");
    }
    const auto successorIdentity = *successor->nativeWindowIdentity();
    // Both the window and its process have to be current. The successor being focused inside an
    // application that is not in front does not count.
    const bool successorIsCurrent = focused == successorIdentity && frontmost && *frontmost == successor->pid();

    std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    // Everything the later claim needs is stored with the plan, including the return candidates
    // and the fallback restoration states, because the plan may be promoted without a new lease
    // being claimed. The reservation was checked at the top of the function.
    const WindowClosurePreflightArmResult armed = closure.armPreflightFocusPlan({
        .reservation = *context.reservation,
        .profileID = context.profileID,
        .sourceProfileRevision = context.profileRevision,
        .workAreaID = context.workAreaID,
        .operationGeneration = context.operationGeneration,
        .authorization = *authorization,
        .destroyedTrackingID = context.destroyedTrackingID,
        .destroyedNativeIdentity = context.destroyedNativeIdentity,
        .destructionObservedAtUptime = context.destructionObservedAtUptime,
        .returnCandidateTrackingIDs = context.returnCandidateTrackingIDs,
        .allowedDestroyedProcessFallbackIdentities = context.allowedDestroyedProcessFallbackIdentities,
        .fallbackRestorationStates = context.fallbackRestorationStates,
        .visibleTarget = context.visibleTarget,
        .preservesLogicalEmptyFocus = context.preservesLogicalEmptyFocus,
        .successorTrackingID = successor->trackingID(),
        .successorNativeIdentity = successorIdentity,
        .successorPID = successor->pid(),
        .readiness = proof,
        .successorIsCurrent = successorIsCurrent,
        .onTerminal =
            [weak](const WindowClosurePreflightFocusPlanToken& token, const WindowClosurePreflightTerminalOutcome& outcome, WindowClosureFailureCode reason) {
                // The coordinator reports here when the plan ends without becoming a transaction.
                // The weak pointer keeps a waiting plan from holding this object alive.
                if (const auto self = weak.lock()) self->terminalWindowClosurePreflightFocus(token, outcome, reason);
            },
    });
    // Stays null for notArmed and declined, so both end in the single decline after the switch.
    // The other three kinds name which came first, the destruction or the system's fallback.
    const char* ordering = nullptr;
    switch (armed.kind) {
        case ArmKind::waitingForFallback: ordering = "destruction-first"; break;
        case ArmKind::correctNow: ordering = "fallback-first"; break;
        case ArmKind::alreadyOnSuccessor: ordering = "fallback-first-successor"; break;
        case ArmKind::notArmed:
        case ArmKind::declined: break;
    }
    if (!ordering || !armed.token) return decline("coordinator-declined");
    const WindowClosurePreflightFocusPlanToken& token = *armed.token;
    // The test for waitingForFallback has to come first: correctsAtClose does more than answer, as
    // it also claims the early focus with the coordinator, and that claim is meant only for a plan
    // that is still waiting.
    const bool atClose = armed.kind == ArmKind::waitingForFallback && correctsAtClose(token, destroyedWindow, *authorization);
    // A plan that waits and was not claimed at close gets no attempt now; it stays armed until a
    // fallback is reported. A plan whose successor is already current is scheduled as well.
    if (armed.kind != ArmKind::waitingForFallback || atClose) scheduleWindowClosureProvisionalFocus(token.id);

    TraceDetails details = claim_->windowClosurePendingTraceDetails(context);
    details["planID"] = token.id.uuidString();
    details["successorTrackingID"] = successor->trackingID().uuidString();
    details["successorPID"] = std::to_string(successor->pid());
    details["readinessProof"] = armingReadinessText(proof);
    details["callbackOrdering"] = ordering;
    details["attemptSource"] = source;
    details["correctsAtClose"] = atClose ? "true" : "false";
    details["fallbackAccounting"] = fallbackAccountingDiagnostic(authorization->fallbackAccounting);
    // The delay can be given only if a fallback has been observed. In the destruction-first order
    // there is none yet, so the key is left out rather than set to 0.
    if (const auto execution = closure.preflightExecutionState(token.id); execution && execution->fallbackObservedAtUptime) {
        details["displacementToArmLatencyMs"] = armingMilliseconds(closure.clock().uptime() - *execution->fallbackObservedAtUptime);
    }
    c_.log.trace("workspace.window-closure.preflight-focus-armed", {}, details, c_.log.desktop());
    // A second event with the same details marks the closures in which a fallback had already been
    // accounted for when the plan was armed.
    if (!std::holds_alternative<WindowClosureFallbackAccounting::None>(authorization->fallbackAccounting.value)) {
        c_.log.trace("workspace.window-closure.preflight-fallback-accounted", {}, details, c_.log.desktop());
    }
    return {ArmAttempt::Armed{token}};
}

// The window that had the keyboard is gone and the window manager's pick
// after it is not told yet, on a platform that may hold it back until the
// successor is asked for or the user acts: the successor is asked for now,
// so the pick shows no longer than the platform takes to answer. Where the
// pick is always reported, the plan waits for it and corrects it. Only the focus
// moves early: the closed window leaves the model only once its end is
// corroborated, so a window that turns out alive keeps its place, and the
// successor the user would have had after the close keeps the keyboard.
bool LayoutManagerWindowClosure::correctsAtClose(const WindowClosurePreflightFocusPlanToken& token, const ManagedWindow& destroyedWindow,
                                                 const WindowClosureFocusAuthorization& authorization) {
    // The tests run from plain reads to the one that changes something. claimPreflightFocusAtClose
    // stands last, so a plan that fails an earlier condition is not marked as claimed and can
    // still wait for its fallback.
    if (!c_.mayLeaveTheFallbackAfterACloseUntold) return false;
    if (!std::holds_alternative<WindowClosureFocusAuthorizationBasis::CurrentlyFocused>(authorization.basis.value)) return false;
    // An explicit operation under way may set focus itself, so the early correction stays out of
    // its way.
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty()) return false;
    // Only a definite invalid will do. A window that still answers, or whose state cannot be read,
    // gives no ground for moving the keyboard early.
    if (c_.accessibility->liveness(destroyedWindow) != WindowLiveness::invalid) return false;
    return c_.closureFocus->claimPreflightFocusAtClose(token.id);
}

void LayoutManagerWindowClosure::reattemptWindowClosurePreflightFocusArming(const WindowClosurePendingContext& context, const std::string& source) {
    auto& closure = *c_.closureFocus;
    // These first tests return without a trace: the reservation is gone, the generation or the
    // intent has moved on, or an explicit operation is running. From the model queue onwards, each
    // refusal is traced as stale-arm-context.
    if (!context.reservation || !closure.hasReservation(*context.reservation)) return;
    if (context.operationGeneration != c_.operations->currentGeneration() || context.knownIntentRevision != closure.knownIntentRevision()) return;
    if (!c_.operations->stateSnapshot().activeExplicitOperations.empty()) return;
    // The checks and the arming run in one block on the model queue, so the profile they judge is
    // the one the plan is armed from. The caller waits for the block to finish, which is what
    // permits capturing its locals by reference.
    c_.modelRuntime->queue()->sync([&] {
        const auto stale = [&] { static_cast<void>(traceWindowClosurePreflightArmDecline(context, source, "stale-arm-context")); };
        if (managementIsUnavailable()) return stale();
        const auto profile = loadedProfile(context.profileID);
        if (!profile) return stale();
        const WorkspaceProfileRevision current = profile->revision();
        // A changed revision is not stale in itself. The coordinator may accept the step from the
        // old revision to the current one for this closing window; only a change it does not
        // accept ends the attempt.
        if (current != context.profileRevision &&
            !closure.closureAuthorityAcceptsProfileRevision(context.destroyedTrackingID, context.profileRevision, current)) {
            return stale();
        }
        if (!closureTargetIsCurrent(*profile, context.visibleTarget)) return stale();
        const auto window = exactWindowClosureCandidate(context.destroyedNativeIdentity, *profile);
        // The lookup goes by native identity, so the tracking ID and the process instance are
        // compared as well. Otherwise another model window found under that identity could be
        // taken for the one that closed.
        if (!window || window->trackingID() != context.destroyedTrackingID || window->processInstanceIdentity() != context.destroyedNativeIdentity.process) {
            return stale();
        }
        // Only a window that is really gone: one that still answers, or cannot be read, is not.
        if (c_.accessibility->liveness(*window) != WindowLiveness::invalid) return stale();
        // A window that has since been placed in another work area must not trigger a successor in
        // the old one.
        if (!placementIsClosingWorkArea(*profile, window->trackingID(), context.profileID, context.workAreaID)) return stale();
        // The result can be dropped because arming writes its own trace for both armed and
        // declined; a plan that already exists needs no further step.
        static_cast<void>(armWindowClosurePreflightFocusIfPossible(context, *profile, *window, source));
    });
}

// Settles a plan in two stages. The focus transition and the terminal reconciliation are handled
// before returning, so that nothing keeps waiting on the ended plan; the general update request
// and the trace follow later on the model queue.
void LayoutManagerWindowClosure::terminalWindowClosurePreflightFocus(const WindowClosurePreflightFocusPlanToken& token,
                                                                    const WindowClosurePreflightTerminalOutcome& outcome, WindowClosureFailureCode reason) {
    // The transition is finished only if it is still the current one. If a newer transition has
    // taken over, ending it on behalf of this plan would cut off focus work that belongs to
    // someone else.
    if (outcome.transitionID && c_.focusTransitions.currentTransitionID() == outcome.transitionID) {
        c_.layoutManager->modelFocusTransitions().finishFocusTransition(*outcome.transitionID);
    }
    if (outcome.terminalReconciliation && c_.beginTerminalReconciliation) {
        c_.beginTerminalReconciliation(*outcome.terminalReconciliation, outcome.requiresBroadReconciliation);
    }
    std::weak_ptr<LayoutManagerWindowClosure> weak = weak_from_this();
    // Token, outcome and reason are captured by value, since the block runs after this call has
    // returned and references to the parameters would no longer be valid.
    c_.modelRuntime->queue()->async([weak, token, outcome, reason] {
        const auto self = weak.lock();
        if (!self) return;
        // The general request is made only when the outcome carries no terminal reconciliation.
        // Where it carries one, the broad flag is an argument of that call instead, and a request
        // here would ask for the same work twice.
        if (outcome.requiresBroadReconciliation && !outcome.terminalReconciliation) {
            if (const auto handler = self->c_.modelRuntime->automaticUpdateRequestHandler()) handler(WorkspaceEventKind::accessibility);
        }
        const std::string code(caseName(reason));
        const AppLog& log = self->c_.log;
        // An outcome without a transition is logged under "0", so the event always has a
        // transition text, even for a plan that never began to move focus.
        log.trace("workspace.window-closure.provisional-focus-cancelled", outcome.transitionID ? outcome.transitionID->traceText() : std::string("0"),
                  {{"planID", token.id.uuidString()},
                   {"reservationID", token.reservationID.uuidString()},
                   {"profileID", token.profileID},
                   {"workAreaID", std::to_string(token.workAreaID)},
                   {"operationGeneration", std::to_string(token.operationGeneration)},
                   {"knownIntentRevision", std::to_string(token.knownIntentRevision)},
                   {"releaseGenericWork", outcome.releaseGenericWork ? "true" : "false"},
                   {"requiresBroadReconciliation", outcome.requiresBroadReconciliation ? "true" : "false"},
                   {"cancellationReason", code},
                   {"failureCode", code}},
                  log.desktop());
    });
}

void LayoutManagerWindowClosure::scheduleWindowClosureProvisionalFocus(const Uuid& planID) {
    auto& closure = *c_.closureFocus;
    // The flag is read under the coordinator's lock. Once shutdown has begun no new attempt is
    // queued, and the plan is left to the coordinator.
    if (closure.state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; })) return;
    // A delay of 0 asks for the attempt without waiting, but still by way of the coordinator's
    // scheduler. Only the plan's ID is captured, not its token, so the attempt is not tied to a
    // copy of the plan made at arming time.
    closure.schedule(0, [weak = weak_from_this(), planID] {
        if (const auto self = weak.lock()) self->attemptWindowClosureProvisionalFocus(planID);
    });
}

}  // namespace corvane
