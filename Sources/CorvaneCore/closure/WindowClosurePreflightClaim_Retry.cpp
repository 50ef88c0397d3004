/*
 * Keeps a waiting closure claim moving: a result that still awaits corroboration arms a timer, and
 * the timer, or a wake from outside, runs the claim's second half again from the saved context.
 * Each new result goes through one dispatcher, which may arm the next timer. The reservation ties
 * the rounds together, and its deadline ends them.
 */
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"

#include <type_traits>
#include <variant>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

void WindowClosurePreflightClaim::scheduleWindowClosureCorroborationRetry(const WindowClosurePendingContext& context) {
    if (!context.reservation) return;
    const WindowClosurePreflightReservation& reservation = *context.reservation;
    auto& closureFocus = *c_.closureFocus;
    // Past its deadline the reservation ends by itself; nothing is owed here.
    if (closureFocus.clock().uptime() >= reservation.deadlineUptime) return;
    // A newer operation, an explicit one under way, a changed intent or a lost reservation would
    // make the saved context stale, so the reservation is declined now instead of being held until
    // its deadline.
    const bool mayGoOn = c_.operations.currentGeneration() == context.operationGeneration &&
                         c_.operations.stateSnapshot().activeExplicitOperations.empty() &&
                         closureFocus.knownIntentRevision() == context.knownIntentRevision && closureFocus.hasReservation(reservation);
    if (!mayGoOn) {
        closureFocus.resolveReservation(reservation, WindowClosureReservationResolution::declined);
        return;
    }
    // The callback outlives this call's reference parameters, so it copies the context and the
    // reservation.
    closureFocus.scheduleReservationRetry(reservation, kCorroborationRetryInterval, [weak = weak_from_this(), context, reservation] {
        const auto self = weak.lock();
        if (!self) return;
        // The claim enters the model queue synchronously, so this callback must run off that
        // queue.
        self->handleScheduledWindowClosurePreflightResult(self->claimWindowClosurePreflight(context), reservation);
    });
}

void WindowClosurePreflightClaim::resumeWindowClosurePreflightClaim(const WindowClosurePendingContext& context, const std::string& source) {
    if (!context.reservation) return;
    TraceDetails details = windowClosurePendingTraceDetails(context);
    details["wakeSource"] = source;
    c_.log.trace("workspace.window-closure.preflight-claim-woken", {}, details, c_.log.desktop());
    handleScheduledWindowClosurePreflightResult(claimWindowClosurePreflight(context), *context.reservation);
}

// A result that awaits provisional focus matches no branch below and leaves the reservation as it
// is, for a later wake.
void WindowClosurePreflightClaim::handleScheduledWindowClosurePreflightResult(const WindowClosurePreflightClaimResult& result,
                                                                               const WindowClosurePreflightReservation& reservation) {
    using R = WindowClosurePreflightClaimResult;
    const auto decline = [&] { c_.closureFocus->resolveReservation(reservation, WindowClosureReservationResolution::declined); };
    std::visit(
        [&]<class Case>(const Case& outcome) {
            if constexpr (std::is_same_v<Case, R::Claimed>) {
                // No message means the restoration did not begin, so the reservation is resolved
                // here.
                if (!c_.beginWindowClosureRestoration(outcome.lease, reservation, outcome.adopting)) decline();
            } else if constexpr (std::is_same_v<Case, R::ProvisionalLaunch>) {
                if (!c_.beginProvisionalLaunchClosureRestoration(outcome.plan)) decline();
            } else if constexpr (std::is_same_v<Case, R::AwaitingCorroboration>) {
                scheduleWindowClosureCorroborationRetry(outcome.context);
            } else if constexpr (std::is_same_v<Case, R::Declined>) {
                decline();
            }
        },
        result.value);
}

}  // namespace corvane
