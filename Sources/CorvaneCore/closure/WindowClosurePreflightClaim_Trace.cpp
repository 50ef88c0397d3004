/*
 * Turns claim results and their pending contexts into trace records. The waiting outcomes share
 * one set of details built from the context and add their own reason, while a decline has no
 * context and is described by the identity and generation the caller passes in. Nothing here
 * changes the claim's state.
 */
#include "CorvaneCore/closure/WindowClosurePreflightClaim.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

// The uptime is read from the coordinator's clock at the call, not when the context was made, so
// it can be set against the deadline: 100.25 with a deadline of 100.5 leaves a quarter of a
// second. Without a reservation, its ID and deadline read "none".
TraceDetails WindowClosurePreflightClaim::windowClosurePendingTraceDetails(const WindowClosurePendingContext& context) const {
    const auto& identity = context.destroyedNativeIdentity;
    return {
        {"reservationID", context.reservation ? context.reservation->id.uuidString() : "none"},
        {"windowID", std::to_string(identity.windowID)},
        {"pid", std::to_string(identity.process.pid)},
        {"processEpoch", AppLog::shortestDecimalText(identity.process.launchDate.secondsSince1970())},
        {"trackingID", context.destroyedTrackingID.uuidString()},
        {"profileID", context.profileID},
        {"profileRevision", context.profileRevision.diagnosticValue()},
        {"workAreaID", std::to_string(context.workAreaID)},
        {"operationGeneration", std::to_string(context.operationGeneration)},
        {"knownIntentRevision", std::to_string(context.knownIntentRevision)},
        {"currentUptime", AppLog::shortestDecimalText(c_.closureFocus->clock().uptime())},
        {"reservationDeadlineUptime", context.reservation ? AppLog::shortestDecimalText(context.reservation->deadlineUptime) : "none"},
    };
}

// Only the two waiting outcomes and a decline are traced; a claimed, provisional launch or retired
// background result passes through silently. The result is taken by value and returned, so a
// caller can wrap its return expression in this call.
WindowClosurePreflightClaimResult WindowClosurePreflightClaim::traceWindowClosurePreflightResult(
    WindowClosurePreflightClaimResult result, const std::optional<NativeWindowIdentity>& nativeIdentity, std::uint64_t operationGeneration) const {
    using R = WindowClosurePreflightClaimResult;
    if (const auto* awaiting = std::get_if<R::AwaitingCorroboration>(&result.value)) {
        TraceDetails details = windowClosurePendingTraceDetails(awaiting->context);
        details["reason"] = std::string(caseName(awaiting->reason));
        // The count is looked up by tracking ID as the trace is written; an unset callback gives 0
        // instead of throwing on the call.
        details["corroborationCount"] = std::to_string(c_.corroborationCount ? c_.corroborationCount(awaiting->context.destroyedTrackingID) : 0);
        c_.log.trace("workspace.window-closure.awaiting-retirement", {}, details, c_.log.desktop());
    } else if (const auto* provisional = std::get_if<R::AwaitingProvisionalFocus>(&result.value)) {
        TraceDetails details = windowClosurePendingTraceDetails(provisional->context);
        details["reason"] = "retirement-authorized-awaiting-provisional-focus";
        c_.log.trace("workspace.window-closure.awaiting-provisional-focus", {}, details, c_.log.desktop());
    } else if (const auto* declined = result.declineReason()) {
        // One text serves both keys below, so they cannot differ.
        const std::string reason = declined->diagnosticValue();
        c_.log.trace("workspace.window-closure.declined", {},
                     {{"operationGeneration", std::to_string(operationGeneration)},
                      {"windowID", nativeIdentity ? std::to_string(nativeIdentity->windowID) : "unknown"},
                      {"pid", nativeIdentity ? std::to_string(nativeIdentity->process.pid) : "unknown"},
                      {"processEpoch", nativeIdentity ? AppLog::shortestDecimalText(nativeIdentity->process.launchDate.secondsSince1970()) : "unknown"},
                      {"terminalReason", reason},
                      {"failureCode", reason}},
                     c_.log.desktop());
    }
    return result;
}

}  // namespace corvane
