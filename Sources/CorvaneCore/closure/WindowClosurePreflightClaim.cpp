/*
 * Turns a window's destruction into a closure claim and starts whatever the claim's outcome calls
 * for. A claim passes a set of gates, is prepared on the model queue, gathers evidence off that
 * queue and goes back to it to commit. The reservation travels through these stages, and its
 * deadline bounds how long a claim may wait for an explicit operation to end. The public entries
 * wait for the model queue synchronously, so they must be called from outside it.
 */
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include "CorvaneCore/closure/WindowClosureClaimStages.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/layers/ParkedClosureSuccessor.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

using DeclineKind = WindowClosurePreflightDeclineReason::Kind;

std::optional<NativeWindowIdentity> claimDestroyedIdentity(const ManagedWindowEvent& event) {
    if (!event.routingHint) return std::nullopt;
    return event.routingHint->nativeIdentity();
}

// Whole milliseconds of a span; a span that is not a finite, non-negative
// number of seconds counts as none.
std::string claimWholeMilliseconds(double seconds) {
    // The fraction is cut off, not rounded: 0.0129 seconds is 12.9 milliseconds and gives 12.
    const double milliseconds = seconds * 1000;
    if (!std::isfinite(milliseconds) || milliseconds < 0) return "0";
    return std::to_string(static_cast<std::uint64_t>(milliseconds));
}

// The Desktop's accepted focus, as closure focus last heard of it, is on `window`.
bool acceptedFocusIsOn(const WindowClosureFocusCoordinator& closureFocus, const NativeWindowIdentity& window) {
    return closureFocus.focusedIdentityForTerminatedProcess(window.process) == window;
}

}  // namespace

void WindowClosurePreflightClaim::requireOffModelQueue(const char* entry) const {
    // Every entry waits for the model queue; entered from it, it would wait on itself.
    if (c_.modelQueue->isCurrent()) throw RuntimeFault(std::string(entry) + " entered on the model queue");
}

// True means the closure is in hand, either now or through a scheduled retry. False means no
// restoration was started and the reservation is still to be settled, as the retry in
// waitsOutExplicitOperation does by resolving it as declined.
bool WindowClosurePreflightClaim::restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                                           const WindowClosurePreflightReservation& reservation) {
    requireOffModelQueue("restoreReservedFocusAfterWindowDestroyed");
    // This has to come before the claim, whose own gate would decline at once while an explicit
    // operation is active.
    if (waitsOutExplicitOperation(event, expectedOperationGeneration, reservation)) return true;
    const WindowClosurePreflightClaimResult result = claimWindowClosurePreflight(event, expectedOperationGeneration, reservation, false);
    return std::visit(
        [&]<class Case>(const Case& outcome) -> bool {
            using R = WindowClosurePreflightClaimResult;
            if constexpr (std::is_same_v<Case, R::Claimed>) {
                // Winning the claim is not enough: if the restoration does not start, the caller
                // gets the same false as for a decline.
                return c_.beginWindowClosureRestoration(outcome.lease, reservation, outcome.adopting).has_value();
            } else if constexpr (std::is_same_v<Case, R::ProvisionalLaunch>) {
                return c_.beginProvisionalLaunchClosureRestoration(outcome.plan).has_value();
            } else if constexpr (std::is_same_v<Case, R::AwaitingCorroboration>) {
                scheduleWindowClosureCorroborationRetry(outcome.context);
                return true;
            } else if constexpr (std::is_same_v<Case, R::Declined>) {
                return false;
            } else {
                // The remaining outcomes need no restoration from here and count as handled.
                return true;
            }
        },
        result.value);
}

// Returns true only after scheduling a retry. With any other decline reason, or with none, it
// returns false and the normal claim path runs and reports the result.
bool WindowClosurePreflightClaim::waitsOutExplicitOperation(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                            const WindowClosurePreflightReservation& reservation) {
    const auto reason = gateDeclineReason(event, expectedOperationGeneration, reservation);
    if (!reason || reason->kind != DeclineKind::explicitOperationActive) return false;
    // The retry must fall strictly before the deadline. Were the interval 0.1 seconds and the
    // deadline 20.0, a check at 19.8 would wait, while one at 19.95 would go on to the claim and
    // be declined there.
    if (!(c_.closureFocus->clock().uptime() + kExplicitOperationRetryInterval < reservation.deadlineUptime)) return false;
    // Only while the closed window is still the one Desktop focus was left
    // on: an operation that moved the focus elsewhere was the user's choice.
    if (!acceptedFocusIsOn(*c_.closureFocus, reservation.nativeIdentity)) return false;
    c_.log.trace("workspace.window-closure.awaiting-explicit-operation", {},
                 {{"reservationID", reservation.id.uuidString()}, {"windowID", std::to_string(reservation.nativeIdentity.windowID)}},
                 c_.log.desktop());
    // The callback holds copies of the event and reservation but only a weak reference to this
    // object, so a pending retry does not keep it alive.
    c_.closureFocus->scheduleReservationRetry(reservation, kExplicitOperationRetryInterval,
                                              [weak = weak_from_this(), event, expectedOperationGeneration, reservation] {
                                                  const auto self = weak.lock();
                                                  if (!self) return;
                                                  // Focus is tested again because it may have moved
                                                  // during the wait. The restoration may itself find
                                                  // the operation still active and schedule another
                                                  // wait, which also returns true, so the rounds
                                                  // continue until the operation ends, focus moves or
                                                  // the deadline is too near.
                                                  if (acceptedFocusIsOn(*self->c_.closureFocus, reservation.nativeIdentity) &&
                                                      self->restoreReservedFocusAfterWindowDestroyed(event, expectedOperationGeneration, reservation)) {
                                                      return;
                                                  }
                                                  // Reached when focus has moved on or the restoration
                                                  // returned false; no further round is pending then,
                                                  // so the reservation is settled here.
                                                  self->c_.closureFocus->resolveReservation(reservation, WindowClosureReservationResolution::declined);
                                              });
    return true;
}

// The first failing check names the reason, and no value means all gates passed. An explicit
// operation is therefore reported even if the reservation has expired too, which is why
// waitsOutExplicitOperation tests the deadline itself.
std::optional<WindowClosurePreflightDeclineReason> WindowClosurePreflightClaim::gateDeclineReason(
    const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration, const std::optional<WindowClosurePreflightReservation>& reservation) const {
    const auto identity = claimDestroyedIdentity(event);
    // This check must stay first, since the reservation check below dereferences the identity. A
    // routing hint that names another process than the event does is refused like a missing one.
    if (event.kind != ManagedWindowEventKind::windowDestroyed || !std::isfinite(event.observedAtUptime) || !identity ||
        identity->process.pid != event.pid) {
        return DeclineKind::invalidDestructionEvent;
    }
    if (c_.operations.currentGeneration() != expectedOperationGeneration) return DeclineKind::generationChanged;
    if (!c_.operations.stateSnapshot().activeExplicitOperations.empty()) return DeclineKind::explicitOperationActive;
    if (reservation) {
        const double now = c_.closureFocus->clock().uptime();
        if (reservation->nativeIdentity != *identity || !c_.closureFocus->hasReservation(*reservation)) {
            // The clock only chooses the label here; what fails the gate is a reservation for
            // another window or one no longer held. With a deadline of 20.0, a failure at exactly
            // 20.0 already reads as expired.
            return now >= reservation->deadlineUptime ? DeclineKind::reservationExpired : DeclineKind::reservationUnavailable;
        }
    }
    if (c_.management.isPaused() || c_.isShuttingDown()) return DeclineKind::managementUnavailable;
    return std::nullopt;
}

void WindowClosurePreflightClaim::correlateTerminationFallback(const NativeWindowIdentity& destroyedIdentity,
                                                               const WindowClosurePreflightReservation& reservation) {
    // The quitting application's other window that the system focuses at
    // once belongs to this closure, not to the user.
    std::optional<NativeWindowIdentity> focused;
    // Reading the focus is optional help for the claim: an ordinary failure skips the correlation
    // and lets the claim go on, while a RuntimeFault is passed up.
    try {
        if (c_.focusedWindowIdentity) focused = c_.focusedWindowIdentity();
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        return;
    }
    if (!focused || *focused == destroyedIdentity || !reservation.permitsFallback(*focused)) return;
    // The focus just read goes through the normal callback handler, stamped with the current time,
    // as if the system had reported it. The claim does not depend on the answer; only a withheld
    // fallback is traced.
    const auto disposition = c_.closureCallbacks->handleWindowClosureFocusCallback(focused, focused->process, c_.closureFocus->clock().uptime());
    if (disposition.kind != WindowClosureFocusCallbackDisposition::Kind::withheld) return;
    c_.log.trace("workspace.window-closure.termination-fallback-correlated", {},
                 {{"pid", std::to_string(destroyedIdentity.process.pid)},
                  {"windowID", std::to_string(destroyedIdentity.windowID)},
                  {"fallbackPID", std::to_string(focused->process.pid)},
                  {"fallbackWindowID", std::to_string(focused->windowID)}},
                 c_.log.desktop());
}

WindowClosurePreflightClaimResult WindowClosurePreflightClaim::claimWindowClosurePreflight(
    const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration, const std::optional<WindowClosurePreflightReservation>& reservation,
    bool retirementOnly) {
    requireOffModelQueue("claimWindowClosurePreflight");
    const auto identity = claimDestroyedIdentity(event);
    if (auto reason = gateDeclineReason(event, expectedOperationGeneration, reservation)) {
        return traceWindowClosurePreflightResult(WindowClosurePreflightClaimResult::declined(*reason), identity, expectedOperationGeneration);
    }
    // Done before the preparation, so that the handler has already dealt with the fallback when
    // the claim is prepared. A claim that only retires the window leaves focus alone.
    if (!retirementOnly && reservation && reservation->processTermination) correlateTerminationFallback(*identity, *reservation);

    const auto claim = [&] { return prepareAndClaim(event, *identity, expectedOperationGeneration, reservation, retirementOnly); };
    auto result = claim();
    // The claim is repeated at most once, with the same arguments; a second result is returned
    // even if the Desktop has moved on again.
    if (preparedDesktopMovedOn(result, reservation)) result = claim();
    return traceWindowClosurePreflightResult(std::move(result), identity, expectedOperationGeneration);
}

WindowClosurePreflightClaimResult WindowClosurePreflightClaim::prepareAndClaim(const ManagedWindowEvent& event, const NativeWindowIdentity& identity,
                                                                               std::uint64_t expectedOperationGeneration,
                                                                               const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                               bool retirementOnly) {
    WindowClosurePreflightPreparation preparation = c_.modelQueue->syncResult([&] {
        return c_.stages->prepareWindowClosurePreflight(event, identity, expectedOperationGeneration, reservation, retirementOnly);
    });
    // The preparation holds either a finished result, which ends the claim here, or a context to
    // carry into the evidence read.
    if (auto* finished = std::get_if<WindowClosurePreflightClaimResult>(&preparation.value)) {
        // Runs after the model queue block has returned, not inside it, and is skipped when the
        // window is only being retired.
        if (preparation.parkedSuccessor && !retirementOnly) c_.restoreParkedSuccessor(*preparation.parkedSuccessor, kParkedSuccessorConfirmationTimeout);
        return std::move(*finished);
    }
    return claimPrepared(std::get<WindowClosurePendingContext>(preparation.value));
}

// Another closure on the same Desktop may commit between this claim's
// preparation and its read, such as the quitting program's other window
// leaving the model. What the claim prepared is then out of date though its
// reservation still holds: prepared again, it sees the WorkArea as it now is
// (perhaps empty) and keeps the closed window's focus from going to whatever
// the window manager picks.
bool WindowClosurePreflightClaim::preparedDesktopMovedOn(const WindowClosurePreflightClaimResult& result,
                                                         const std::optional<WindowClosurePreflightReservation>& reservation) const {
    // An outcome that is not a decline has no reason to point to and is never repeated, nor is a
    // claim made without a reservation.
    const auto* reason = result.declineReason();
    return reason && reason->kind == DeclineKind::activeSpaceChanged && reservation && c_.closureFocus->hasReservation(*reservation);
}

// Resumes from a context prepared earlier: the event gates and the preparation are not run again,
// and a changed Space is returned as a decline instead of being prepared anew.
WindowClosurePreflightClaimResult WindowClosurePreflightClaim::claimWindowClosurePreflight(const WindowClosurePendingContext& context) {
    requireOffModelQueue("claimWindowClosurePreflight");
    return traceWindowClosurePreflightResult(claimPrepared(context), context.destroyedNativeIdentity, context.operationGeneration);
}

WindowClosurePreflightClaimResult WindowClosurePreflightClaim::claimPrepared(const WindowClosurePendingContext& context) {
    // The first queue visit yields either what to read or a reason to stop, so a declined claim
    // costs no read.
    auto start = c_.modelQueue->syncResult([&] { return c_.stages->windowClosureRetirementReadRequest(context); });
    if (const auto* reason = std::get_if<WindowClosurePreflightDeclineReason>(&start)) return WindowClosurePreflightClaimResult::declined(*reason);
    // The read talks to other applications: never on the model queue.
    const auto evidence = c_.stages->readWindowClosureRetirementEvidence(context, std::get<WindowClosureRetirementReadRequest>(start));
    // Taken once the read is over, so the traced wait covers only the time spent getting back onto
    // the queue.
    const double readAt = c_.systemUptime();
    return c_.modelQueue->syncResult([&] {
        c_.log.trace("workspace.window-closure.retirement-commit-admitted", {},
                     {{"windowID", std::to_string(context.destroyedNativeIdentity.windowID)},
                      {"queueWaitMs", claimWholeMilliseconds(c_.systemUptime() - readAt)}},
                     c_.log.desktop());
        // The model could change while the evidence was being read, so judging that evidence and
        // claiming share this one queue visit.
        return c_.stages->observeAndClaimWindowClosure(context, evidence);
    });
}

}  // namespace corvane
