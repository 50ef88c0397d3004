/*
 * Answers one focus callback in stages: a quick check for pending closure work, a gathering of
 * evidence, then up to two questions to the coordinator. Preflight is asked first and may settle
 * the matter; otherwise the transaction answer is what the caller gets back. Both public entries
 * share this path and differ in how they learn whether the window may be the fallback. Follow-up
 * work is scheduled with ids captured by value, and none is scheduled once shutdown has begun.
 */
#include "CorvaneCore/closure/WindowClosureFocusCallbacks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "CorvaneCore/closure/WindowClosureCorrectionBudget.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using PreflightKind = WindowClosurePreflightCallbackDisposition::Kind;
using CallbackKind = WindowClosureFocusCallbackDisposition::Kind;

std::string closureCallbackWindowNumber(const NativeWindowIdentity& identity) { return std::to_string(identity.windowID); }

}  // namespace

// The operations and log collaborators are references, so both must outlive this object, while the
// model queue and the coordinator are kept alive by shared ownership. Those two are dereferenced
// without a test and must not be null; the function collaborators are tested before use and may be
// empty.
WindowClosureFocusCallbacks::WindowClosureFocusCallbacks(Collaborators collaborators) : c_(std::move(collaborators)) {}

// Worked out from the verification deadlines on each call. Both coordinator questions receive it,
// so preflight and transaction work are held to the same minimum.
double WindowClosureFocusCallbacks::minimumCorrectionBudget() const { return windowClosureMinimumCorrectionBudget(c_.focusVerificationDeadlines); }

std::optional<NativeWindowIdentity> WindowClosureFocusCallbacks::readFocusedWindowIdentity() const {
    // The rethrow comes before the fallback value so that a runtime interruption leaves this
    // function instead of passing for an ordinary "no focused window".
    try {
        return c_.focusedWindowIdentity ? c_.focusedWindowIdentity() : std::nullopt;
    } catch (...) {
        // An unreadable focus counts as none.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

// Unlike the focused-window read there is no catch here, so an exception from the collaborator
// reaches the caller of the entry.
std::optional<std::int32_t> WindowClosureFocusCallbacks::readFrontmostPID() const { return c_.frontmostPID ? c_.frontmostPID() : std::nullopt; }

// The clock is read once, and that instant serves expiry, the candidate lookup and both later
// questions, so one callback is judged at one moment.
WindowClosureFocusCallbacks::Gathered WindowClosureFocusCallbacks::gather(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                          double observedAtUptime) {
    WindowClosureFocusCoordinator& closure = *c_.closureFocus;
    Gathered gathered;
    gathered.now = closure.clock().uptime();
    // Expiry goes first so that the plan and candidate lookups below see the state it leaves
    // behind.
    closure.expireCompletedDrains(gathered.now);
    gathered.freshGlobal = readFocusedWindowIdentity();
    // This value serves the candidate lookup. The generation is read again when the coordinator is
    // questioned, so if it moves in between, the candidate belongs to the older value and the
    // questions carry the newer one.
    const std::uint64_t generation = c_.operations.currentGeneration();
    gathered.activePlan = closure.activePreflightFocusPlanToken(std::nullopt);
    // An event that names just a process, or carries a NaN or infinite time, gets no reservation
    // candidate. It is still classified, on the active plan and the fresh readings.
    if (eventNativeIdentity && std::isfinite(observedAtUptime)) {
        gathered.candidate = closure.reservationCallbackCandidate(eventNativeIdentity, observedAtUptime, generation, gathered.now);
    }
    return gathered;
}

// Waits on the model queue for the eligibility test, whereas the commit entry below calls its own
// predicate directly on the calling thread.
WindowClosureFocusCallbackDisposition WindowClosureFocusCallbacks::handleWindowClosureFocusCallback(
    const std::optional<NativeWindowIdentity>& eventNativeIdentity, const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
    double observedAtUptime) {
    // Most focus changes happen with no closure in flight: they are the
    // user's, and cost no Accessibility read here.
    if (!c_.closureFocus->hasFocusCallbackWork()) return WindowClosureFocusCallbackDisposition::ordinary();
    Gathered gathered = gather(eventNativeIdentity, observedAtUptime);
    bool eligible = false;
    // Without a window, or with neither a plan nor a candidate, there is nothing to be a fallback
    // for. Eligibility then stays false and the wait on the model queue is avoided.
    if (eventNativeIdentity && (gathered.activePlan || gathered.candidate) && c_.fallbackIsEligible) {
        eligible = c_.modelQueue->syncResult([&] { return c_.fallbackIsEligible(eventNativeIdentity, gathered.activePlan, gathered.candidate); });
    }
    return resolveGathered(eventNativeIdentity, eventProcessIdentity, observedAtUptime, std::move(gathered), eligible);
}

// The Desktop is passed in by the caller, so no queue hop is made. The predicate is called even
// when the identity, the plan and the candidate are all empty, and has to accept that.
WindowClosureFocusCallbackDisposition WindowClosureFocusCallbacks::handleWindowClosureFocusCallbackForCommit(
    const std::optional<NativeWindowIdentity>& eventNativeIdentity, const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
    double observedAtUptime, const DesktopProfile& profile) {
    if (!c_.closureFocus->hasFocusCallbackWork()) return WindowClosureFocusCallbackDisposition::ordinary();
    Gathered gathered = gather(eventNativeIdentity, observedAtUptime);
    const bool eligible =
        c_.fallbackIsEligibleForCommit && c_.fallbackIsEligibleForCommit(eventNativeIdentity, gathered.activePlan, gathered.candidate, profile);
    return resolveGathered(eventNativeIdentity, eventProcessIdentity, observedAtUptime, std::move(gathered), eligible);
}

// The frontmost process is read here and not in gather, which makes it the latest reading: it
// follows the eligibility test, and that may have waited on the model queue.
WindowClosureFocusCallbackDisposition WindowClosureFocusCallbacks::resolveGathered(const std::optional<NativeWindowIdentity>& eventNativeIdentity,
                                                                                const std::optional<ProcessInstanceIdentity>& eventProcessIdentity,
                                                                                double observedAtUptime, Gathered gathered, bool fallbackIsEligible) {
    return resolveWindowClosureFocusCallback({.eventNativeIdentity = eventNativeIdentity,
                                              .eventProcessIdentity = eventProcessIdentity,
                                              .observedAtUptime = observedAtUptime,
                                              .now = gathered.now,
                                              .freshGlobal = std::move(gathered.freshGlobal),
                                              .freshFrontmostPID = readFrontmostPID(),
                                              .activePlan = std::move(gathered.activePlan),
                                              .fallbackIsEligible = fallbackIsEligible,
                                              .reservationCandidate = std::move(gathered.candidate)});
}

WindowClosureFocusCallbackDisposition WindowClosureFocusCallbacks::resolveWindowClosureFocusCallback(const Evidence& evidence) {
    WindowClosureFocusCoordinator& closure = *c_.closureFocus;
    const auto& candidate = evidence.reservationCandidate;
    // The reservation id and the profile revision come from the same candidate, so the coordinator
    // receives both or neither.
    const WindowClosurePreflightCallbackDisposition preflight = closure.preflightCallbackDisposition({
        .eventNativeIdentity = evidence.eventNativeIdentity,
        .eventProcessIdentity = evidence.eventProcessIdentity,
        .freshGlobalNativeIdentity = evidence.freshGlobal,
        .freshFrontmostPID = evidence.freshFrontmostPID,
        .operationGeneration = c_.operations.currentGeneration(),
        .observedAtUptime = evidence.observedAtUptime,
        .fallbackIsEligible = evidence.fallbackIsEligible,
        .reservationCandidateID = candidate ? std::optional(candidate->reservationID) : std::nullopt,
        .callbackProfileRevision = candidate ? std::optional(candidate->profileRevision) : std::nullopt,
        .now = evidence.now,
        .minimumCorrectionBudget = minimumCorrectionBudget(),
    });
    if (auto decided = actOnPreflightAnswer(preflight, evidence)) return *decided;

    // Reached after an ordinary preflight answer and also after a cancellation, so a callback that
    // ended a plan is still compared with the transactions.
    const WindowClosureFocusCallbackDisposition answer =
        closure.callbackDisposition(evidence.eventNativeIdentity, evidence.freshGlobal, evidence.freshFrontmostPID, c_.operations.currentGeneration(),
                                    evidence.observedAtUptime, evidence.now, minimumCorrectionBudget());
    actOnTransactionAnswer(answer);
    return answer;
}

// Relies on the answer carrying the ids its kind calls for: reservation and displacement for a
// withheld reservation, a plan for the plan kinds, a hand-off for a cancelled reservation. They
// are dereferenced without a test.
std::optional<WindowClosureFocusCallbackDisposition> WindowClosureFocusCallbacks::actOnPreflightAnswer(
    const WindowClosurePreflightCallbackDisposition& answer, const Evidence& evidence) {
    const AppLog& log = c_.log;
    switch (answer.kind) {
        case PreflightKind::withholdReservation: {
            const Uuid reservationID = *answer.reservationID;
            const Uuid displacementID = *answer.displacementID;
            log.trace("workspace.window-closure.reservation-fallback-withheld", {},
                      {{"focusOwner", "reservation"},
                       {"focusProvenance", "withheldCallback"},
                       {"reservationID", reservationID.uuidString()},
                       {"displacementID", displacementID.uuidString()},
                       {"fallbackAccounting", "withheld-by-reservation"}},
                      log.desktop());
            // The coordinator is captured weakly, so queued work does not keep it alive, and the
            // empty-focus request is dropped if it has gone. The repair is waited for before that
            // request; with no repair function the request is still made.
            scheduleUnlessShuttingDown([repair = c_.repairReservationCollateralFront, queue = c_.modelQueue,
                                        closure = std::weak_ptr(c_.closureFocus), reservationID, displacementID] {
                if (repair) queue->sync([&] { repair(reservationID, displacementID); });
                if (const auto live = closure.lock()) live->requestReservationEmptyFocus(reservationID, displacementID);
            });
            return WindowClosureFocusCallbackDisposition::of(CallbackKind::withheld);
        }
        case PreflightKind::withhold:
            log.trace("workspace.window-closure.preflight-fallback-accounted", {},
                      {{"planID", answer.planID->uuidString()}, {"fallbackAccounting", "already-owned"}}, log.desktop());
            return WindowClosureFocusCallbackDisposition::of(CallbackKind::withheld);
        case PreflightKind::correct: {
            traceFallbackAccounted(answer, evidence);
            // Just the plan's id travels with the work, so the attempt has to look the plan up
            // again when it runs.
            scheduleUnlessShuttingDown([attempt = c_.attemptProvisionalFocus, planID = *answer.planID] {
                if (attempt) attempt(planID);
            });
            return WindowClosureFocusCallbackDisposition::of(CallbackKind::withheld);
        }
        // Schedules the same attempt as a correction, but returns its own disposition so that the
        // caller can tell the successor's echo from a withheld fallback.
        case PreflightKind::successorEvidence:
            log.trace("workspace.window-closure.preflight-successor-echo-withheld", {},
                      {{"planID", answer.planID->uuidString()}, {"evidence", evidence.eventNativeIdentity ? "exact-successor" : "pid-only"}},
                      log.desktop());
            scheduleUnlessShuttingDown([attempt = c_.attemptProvisionalFocus, planID = *answer.planID] {
                if (attempt) attempt(planID);
            });
            return WindowClosureFocusCallbackDisposition::of(CallbackKind::successorEvidence);
        case PreflightKind::cancelReservationAndReconcile:
            log.trace("workspace.window-closure.callback-handoff-created", {},
                      {{"focusOwner", "callbackHandoff"},
                       {"handoffID", answer.handoff->id.uuidString()},
                       {"profileRevision", answer.handoff->profileRevision.diagnosticValue()},
                       {"failureCode", "verified-intent-supersession"}},
                      log.desktop());
            return std::nullopt;
        case PreflightKind::cancelAndReconcile:
            log.trace("workspace.window-closure.provisional-focus-cancelled", {},
                      {{"planID", answer.planID->uuidString()}, {"cancellationReason", "callback-unrelated-or-ambiguous"}}, log.desktop());
            return std::nullopt;
        case PreflightKind::ordinary:
            return std::nullopt;
    }
    // Not reached for the kinds listed above; it gives a defined result for a value outside them.
    return std::nullopt;
}

void WindowClosureFocusCallbacks::traceFallbackAccounted(const WindowClosurePreflightCallbackDisposition& answer, const Evidence& evidence) const {
    TraceDetails details{{"planID", answer.planID->uuidString()}, {"fallbackAccounting", "withheld-by-preflight-plan"}};
    if (const auto& fallback = answer.fallbackNativeIdentity) {
        details["fallbackPID"] = std::to_string(fallback->process.pid);
        details["fallbackWindowID"] = closureCallbackWindowNumber(*fallback);
    }
    if (evidence.activePlan) {
        // A destruction at 100.0 s and a callback at 100.25 s give 250 ms. A callback stamped
        // before the destruction gives 0, and so does NaN, because max keeps its first argument
        // when the comparison fails. Positive infinity is left out of the trace by the test below.
        const double milliseconds = std::max(0.0, (evidence.observedAtUptime - evidence.activePlan->destructionObservedAtUptime) * 1000);
        if (std::isfinite(milliseconds)) details["closeToFallbackLatencyMs"] = AppLog::shortestDecimalText(milliseconds);
    }
    c_.log.trace("workspace.window-closure.preflight-fallback-accounted", {}, details, c_.log.desktop());
}

// Runs after the classification is final: it traces and schedules, and cannot change what the
// caller is told.
void WindowClosureFocusCallbacks::actOnTransactionAnswer(const WindowClosureFocusCallbackDisposition& answer) {
    const AppLog& log = c_.log;
    switch (answer.kind) {
        case CallbackKind::correctiveFocus: {
            const Uuid transactionID = *answer.transactionID;
            log.trace("workspace.window-closure.correction-attempted", {}, {{"transactionID", transactionID.uuidString()}}, log.desktop());
            scheduleUnlessShuttingDown([attempt = c_.attemptCorrection, transactionID] {
                if (attempt) attempt(transactionID);
            });
            return;
        }
        case CallbackKind::withheld:
        case CallbackKind::successorEvidence:
            log.trace("workspace.window-closure.fallback-withheld", {}, {}, log.desktop());
            return;
        case CallbackKind::stale:
            log.trace("workspace.window-closure.fallback-withheld", {}, {{"reason", "stale"}}, log.desktop());
            return;
        case CallbackKind::ordinary:
            return;
    }
}

// The state lock is held just long enough to read the flag, and the work is handed over after its
// release. A shutdown that begins in between therefore does not stop the work at this point.
void WindowClosureFocusCallbacks::scheduleUnlessShuttingDown(std::function<void()> work) {
    WindowClosureFocusCoordinator& closure = *c_.closureFocus;
    if (closure.state().withLock([](const WindowClosureFocusCoordinator::State& state) { return state.isShuttingDown; })) return;
    closure.schedule(0, std::move(work));
}

}  // namespace corvane
