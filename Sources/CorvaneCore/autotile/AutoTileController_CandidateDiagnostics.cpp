#include "CorvaneCore/autotile/AutoTileController.hpp"

#include <cmath>

namespace corvane {

namespace {

constexpr double kDiagnosticsCoalescingWindow = 0.5;
constexpr double kDiagnosticsCoalescingRetention = 5.0;
constexpr std::size_t kDiagnosticsCoalescingLimit = 128;

std::string diagnosticsMilliseconds(double seconds) { return std::to_string(static_cast<std::int64_t>(std::trunc(seconds * 1000))); }

}  // namespace

void AutoTileController::updateCandidateDiagnostics(const Uuid& attemptID, const std::function<void(CandidateAttemptDiagnostics&)>& update) {
    state_.withLock([&](State& state) {
        const auto found = state.candidateDiagnostics.find(attemptID);
        if (found == state.candidateDiagnostics.end()) return;
        update(found->second);
        projectCandidateDiagnostics(state, found->second);
    });
}

void AutoTileController::projectCandidateDiagnostics(State& state, const CandidateAttemptDiagnostics& diagnostics) {
    if (state.lastCandidateAttemptID != diagnostics.attemptID) return;
    state.lastCandidateOutcome = diagnostics.outcome;
    state.lastCandidateReason = diagnostics.reason;
    state.lastCandidateTriggerKind = diagnostics.triggerKind;
    state.lastCandidateTriggerUptime = diagnostics.triggerUptime;
    state.lastCandidatePID = diagnostics.pid;
    state.lastCandidateWindowID = diagnostics.windowID;
    state.lastCandidateSpaceID = diagnostics.spaceID;
    state.firstEligibleCandidateUptime = diagnostics.firstEligibleUptime;
    state.lastCandidateCommitUptime = diagnostics.commitUptime;
    state.lastCandidateAttempt = diagnostics.attemptNumber;
    state.lastCandidateAttemptUptime = diagnostics.attemptUptime;
}

void AutoTileController::traceCandidate(const std::string& event, const WindowCandidateScheduler::Attempt& attempt,
                                        std::optional<std::int64_t> windowID, const std::optional<std::string>& reason) {
    const ManagedWindowEvent& trigger = attempt.hint.event;
    const double uptime = now();
    const std::optional<CandidateAttemptDiagnostics> record = state_.withLock([&](const State& state) -> std::optional<CandidateAttemptDiagnostics> {
        const auto found = state.candidateDiagnostics.find(attempt.id);
        if (found == state.candidateDiagnostics.end()) return std::nullopt;
        return found->second;
    });
    const std::int32_t pid = record && record->pid ? *record->pid : trigger.pid;
    const double triggerUptime = record ? record->triggerUptime : trigger.observedAtUptime;
    if (!windowID && record) windowID = record->windowID;

    int suppressedCount = 0;
    if (event == "autotile.candidate.rejected") {
        // Bursts of one refusal of one candidate make one line, which then
        // says how many it stands for.
        const std::string key = event + "|" + std::to_string(pid) + "|" + reason.value_or("none") + "|" + AppLog::shortestDecimalText(triggerUptime);
        const bool suppressed = state_.withLock([&](State& state) {
            auto& coalescing = state.candidateTraceCoalescing;
            if (auto* found = coalescing.find(key)) {
                const double age = uptime - found->lastEmissionUptime;
                if (age >= 0 && age < kDiagnosticsCoalescingWindow) {
                    ++found->suppressedCount;
                    return true;
                }
                suppressedCount = found->suppressedCount;
            }
            coalescing.recordEmission(key, uptime);
            if (coalescing.size() > kDiagnosticsCoalescingLimit) coalescing.dropEntriesOlderThan(uptime, kDiagnosticsCoalescingRetention);
            return false;
        });
        if (suppressed) return;
    }

    TraceDetails details{{"pid", std::to_string(pid)},
                         {"attempt", std::to_string(attempt.attemptNumber)},
                         {"triggerUptime", AppLog::shortestDecimalText(triggerUptime)},
                         {"scheduledUptime", AppLog::shortestDecimalText(attempt.scheduledAtUptime)},
                         {"elapsedMs", diagnosticsMilliseconds(uptime - triggerUptime)},
                         {"attemptID", attempt.id.uuidString()},
                         {"triggerKind", std::string(caseName(trigger.kind))}};
    if (record && record->spaceID) details["spaceID"] = std::to_string(*record->spaceID);
    if (windowID) details["windowID"] = std::to_string(*windowID);
    if (reason) {
        details["reason"] = *reason;
        if (restrictedCandidateRejection(*reason)) details["rejectionCode"] = *reason;
    }
    if (suppressedCount > 0) details["suppressedCount"] = std::to_string(suppressedCount);
    if (record) {
        if (record->firstEligibleUptime) details["triggerToFirstEligibleLatencyMs"] = diagnosticsMilliseconds(*record->firstEligibleUptime - record->triggerUptime);
        if (record->firstEligibleUptime && record->commitUptime) {
            details["firstEligibleToCommitLatencyMs"] = diagnosticsMilliseconds(*record->commitUptime - *record->firstEligibleUptime);
        }
        double blocked = record->focusTransitionBlockedDuration;
        if (record->focusTransitionBlockedSinceUptime && uptime - *record->focusTransitionBlockedSinceUptime >= 0) {
            blocked += uptime - *record->focusTransitionBlockedSinceUptime;
        }
        if (blocked > 0) details["focusTransitionBlockedMs"] = diagnosticsMilliseconds(blocked);
    }
    if (reason && *reason == "focusTransition") {
        if (const std::optional<FocusTransitionSnapshot> transition = layoutManager_->currentFocusTransition()) {
            details["blockingTransitionID"] = transition->id.traceText();
            details["blockingTransitionCause"] = transition->cause.text();
        }
    }
    traceAutoTile(event, std::move(details));
}

void AutoTileController::traceAutoTile(std::string_view event, TraceDetails details) const { log_.trace(event, {}, details, log_.autoTile()); }

void AutoTileController::traceDesktop(std::string_view event, TraceDetails details) const { log_.trace(event, {}, details, log_.desktop()); }

}  // namespace corvane
