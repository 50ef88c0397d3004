/*
 * Takes a window candidate's attempt from the scheduler through execution to its outcome, and
 * reports the result in status, traces and log. An attempt is first checked against the current
 * settings and layout generations, then run on the workspace event loop with a callback that
 * claims the exact window. Its result returns to the controller's queue, where it becomes an
 * outcome and reason given to the scheduler under the attempt's id. The reason matters as much as
 * the outcome, since later bookkeeping compares it to decide on rebasing and on focus waiting
 * time. Shared State is touched here only inside withLock.
 */
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include "CorvaneCore/autotile/RestrictedCandidateRetryPolicy.hpp"

namespace corvane {

namespace {
constexpr const char* kAttemptEventDrivenStopped = "event-driven mode stopped";

// The events that announce a new window: its creation, and the launch of
// its process, which may be all a window shows of itself when it maps
// before its process is observed.
bool announcesNewWindow(ManagedWindowEventKind kind) {
    return kind == ManagedWindowEventKind::windowCreated || kind == ManagedWindowEventKind::applicationLaunched;
}

// Adds an open wait behind a focus transition to the candidate's total.
void closeFocusTransitionWait(AutoTileController::CandidateAttemptDiagnostics& diagnostics, double uptime) {
    // With no wait open there is nothing to add, so callers may call this on any result. The reset
    // below keeps a second call from counting the same wait twice.
    if (!diagnostics.focusTransitionBlockedSinceUptime) return;
    // A wait opened at 10.0 and closed at 12.5 adds 2.5. A start later than the given uptime adds
    // 0 instead of shrinking the total.
    diagnostics.focusTransitionBlockedDuration += std::max(0.0, uptime - *diagnostics.focusTransitionBlockedSinceUptime);
    diagnostics.focusTransitionBlockedSinceUptime.reset();
}
}  // namespace

void AutoTileController::runCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt) {
    // The mode may have been switched off since the attempt was scheduled. The attempt still has
    // to be completed, but with its own reason, because recordCandidateOutcome rebases only on the
    // lease-invalidated one.
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) {
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, kAttemptEventDrivenStopped);
        return;
    }
    // The hint carries the generations it was made under, and a change in either makes it stale. A
    // hint from space 4, operation 9 is superseded once the current operation is 10, even if the
    // space is still 4.
    if (attempt.hint.spaceGeneration != layoutManager_->currentSpaceGeneration() ||
        attempt.hint.operationGeneration != layoutManager_->currentOperationGeneration()) {
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, WindowCandidateScheduler::kLeaseInvalidatedReason);
        return;
    }
    updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
        diagnostics.attemptNumber = attempt.attemptNumber;
        diagnostics.attemptUptime = attempt.scheduledAtUptime;
    });
    // The queued work holds the controller weakly, so it does not prolong its life, and copies the
    // attempt, whose reference may not outlive this call.
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    workspaceEventLoop_->submit(WorkspaceEventKind::accessibility, [weakSelf, attempt](const WorkspaceEvent& event) {
        if (auto self = weakSelf.lock()) self->performCandidateAttempt(attempt, event);
    });
}

// On the workspace event loop's queue; every result goes back to the
// controller's queue.
void AutoTileController::performCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt, const WorkspaceEvent& event) {
    // The attempt may have been replaced while it waited for the event loop. It is then dropped
    // without completing anything.
    if (!candidateScheduler_->isCurrent(attempt)) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    // Once the controller is gone the claim answers false, so no window is claimed on its behalf.
    const ClaimExactWindow claim = [weakSelf, attempt](const AutomaticWindowKey& key, const std::optional<NativeWindowIdentity>& identity) {
        auto self = weakSelf.lock();
        return self && self->claimExactWindow(attempt, key, identity);
    };
    try {
        const RestrictedCandidateExecutionResult result =
            automaticCoordinator_->performRestrictedWindowCandidate(event, attempt.hint, layoutManager_->automaticModel(), claim);
        queue_->async([weakSelf, attempt, result] {
            if (auto self = weakSelf.lock()) self->handleCandidateResult(attempt, result);
        });
    } catch (const std::exception& error) {
        // The text and the refusal flag are worked out here because the exception no longer exists
        // when the queued block runs.
        const std::string description = describeForUser(error, configuration_.desktopWords);
        const bool isRefusal = isAutomaticWorkRefusal(error);
        queue_->async([weakSelf, attempt, description, isRefusal] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->traceCandidate("autotile.candidate.failed", attempt, std::nullopt, description);
            // A thrown error completes as transient whether or not it is a refusal. The flag only
            // affects how record logs it.
            self->candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::transient, description);
            self->record(description, isRefusal);
        });
    }
}

// An attempt places one window: claiming another first forgets what Space
// ownership remembered of the window it held before.
bool AutoTileController::claimExactWindow(const WindowCandidateScheduler::Attempt& attempt, const AutomaticWindowKey& key,
                                          const std::optional<NativeWindowIdentity>& nativeIdentity) {
    const std::optional<AutomaticWindowKey> previous = candidateScheduler_->claimedWindowKey(attempt.id);
    // A window ID missing on either side counts as a change, since sameness cannot be shown.
    // Holding pid 40, window 7, a claim for the same pair is no change, while window 8 or no ID
    // is. A first claim has no previous key and is no change either.
    const bool changesWindow = previous && (previous->pid != key.pid || !previous->windowID || !key.windowID || *previous->windowID != *key.windowID);
    if (changesWindow) layoutManager_->forgetRestrictedCandidate(*previous);
    // The callback below gets its own shared pointer and a copy of the key, so it does not depend
    // on the controller staying alive.
    std::shared_ptr<AutoTileLayoutOperations> layoutManager = layoutManager_;
    const bool allowed =
        candidateScheduler_->claim(attempt.id, key, nativeIdentity, [layoutManager, key] { layoutManager->forgetRestrictedCandidate(key); });
    // Refused a window it did not change for: another chain holds it.
    if (!allowed && !changesWindow && announcesNewWindow(attempt.hint.event.kind)) awaitWindowHolder(attempt, key, nativeIdentity);
    return allowed;
}

void AutoTileController::handleCandidateResult(const WindowCandidateScheduler::Attempt& attempt, const RestrictedCandidateExecutionResult& result) {
    using Result = RestrictedCandidateExecutionResult;
    if (const auto* eligible = result.as<Result::CandidateEligible>()) {
        const double uptime = now();
        updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
            // Set once, so later eligible results do not move the first time.
            if (!diagnostics.firstEligibleUptime) diagnostics.firstEligibleUptime = uptime;
            closeFocusTransitionWait(diagnostics, uptime);
            diagnostics.pid = eligible->candidate.key.pid;
            diagnostics.windowID = eligible->candidate.key.windowID;
        });
        traceCandidate("autotile.candidate.eligible", attempt, eligible->candidate.key.windowID, std::nullopt);
        // Eligible does not mean placed: the attempt completes as transient with the stability
        // reason, and only a Committed result completes as committed.
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::transient, WindowCandidateScheduler::kStabilityReason);
    } else if (const auto* committed = result.as<Result::Committed>()) {
        const double uptime = now();
        updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
            diagnostics.pid = committed->candidate.key.pid;
            diagnostics.windowID = committed->candidate.key.windowID;
            diagnostics.commitUptime = uptime;
            closeFocusTransitionWait(diagnostics, uptime);
        });
        presentCommittedCandidate(attempt, *committed);
        traceCandidate("autotile.candidate.committed", attempt, committed->candidate.key.windowID, std::nullopt);
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::committed, std::nullopt);
    } else if (const auto* rejected = result.as<Result::Rejected>()) {
        handleCandidateRejection(attempt, rejected->rejection);
    } else {
        // Whatever is none of the three results above is treated like a stale generation, with the
        // same reason, so a candidate for a new window can be rebased.
        traceCandidate("autotile.candidate.superseded", attempt, std::nullopt, WindowCandidateScheduler::kLeaseInvalidatedReason);
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, WindowCandidateScheduler::kLeaseInvalidatedReason);
    }
}

// The retry policy picks the outcome from the rejection, the triggering event and the attempt
// number. The rejection's case name travels on as the reason, which recordCandidateOutcome reads
// back.
void AutoTileController::handleCandidateRejection(const WindowCandidateScheduler::Attempt& attempt, RestrictedCandidateRejection rejection) {
    const ManagedWindowEventKind trigger = attempt.hint.event.kind;
    const std::string code(caseName(rejection));
    const AutomaticCandidateOutcome outcome = RestrictedCandidateRetryPolicy::outcome(rejection, trigger, attempt.attemptNumber);
    // This trace and the observer one are extra lines that leave the outcome alone. An
    // observerNotReady rejection outside the grace case writes two lines, its own and then the
    // general rejected one.
    if (RestrictedCandidateRetryPolicy::isMaterializationGrace(rejection, trigger, attempt.attemptNumber)) {
        traceCandidate("autotile.candidate.materialization-grace", attempt, std::nullopt, "materializationGrace");
    }
    if (rejection == RestrictedCandidateRejection::observerNotReady) traceCandidate("autotile.candidate.observer-not-ready", attempt, std::nullopt, code);
    traceCandidate("autotile.candidate.rejected", attempt, std::nullopt, code);
    candidateScheduler_->complete(attempt.id, outcome, code);
}

void AutoTileController::recordCandidateOutcome(const WindowCandidateScheduler::Attempt& attempt, AutomaticCandidateOutcome outcome,
                                                const std::optional<std::string>& reason) {
    const double uptime = now();
    const ManagedWindowEvent& event = attempt.hint.event;
    TraceDetails details{{"attemptID", attempt.id.uuidString()},
                         {"attempt", std::to_string(attempt.attemptNumber)},
                         {"pid", std::to_string(event.pid)},
                         {"triggerKind", std::string(caseName(event.kind))},
                         {"outcome", std::string(caseName(outcome))}};
    // Only a reason recognised as a rejection's name is traced as a code; other text, such as an
    // error description, is left out.
    if (reason && restrictedCandidateRejection(*reason)) details["rejectionCode"] = *reason;
    traceDesktop("autotile.candidate.finished", std::move(details));

    // Erasing reads and clears the renewal mark in one locked step, whatever the outcome, so no
    // mark stays behind for this id.
    const bool wasRenewal = state_.withLock([&](State& state) { return state.creationRenewals.erase(attempt.id) > 0; });
    if (outcome == AutomaticCandidateOutcome::superseded && reason == WindowCandidateScheduler::kLeaseInvalidatedReason &&
        announcesNewWindow(event.kind)) {
        std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
        // The rebase is queued rather than called in place, and is told whether this attempt was
        // itself a renewal.
        queue_->async([weakSelf, attempt, wasRenewal] {
            if (auto self = weakSelf.lock()) self->rebaseCreationCandidate(attempt, wasRenewal);
        });
    }
    settleCreationsRefusedTheWindowOf(attempt, outcome);
    // Only a terminal outcome gives up the provisional intent here; a transient one leaves it in
    // place.
    if (outcome == AutomaticCandidateOutcome::terminal && attempt.hint.enrollmentIntentID) {
        layoutManager_->removeProvisionalIntent(*attempt.hint.enrollmentIntentID);
    }
    // A destroyed window invalidates its process's intents whatever the outcome. A pid of 0 is
    // skipped.
    if (event.kind == ManagedWindowEventKind::windowDestroyed && event.pid != 0) layoutManager_->invalidateEnrollmentIntents(event.pid);
    updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
        diagnostics.outcome = outcome;
        diagnostics.reason = reason;
        if (reason && *reason == "focusTransition") {
            // The wait starts when the first blocked attempt was scheduled, and further blocked
            // attempts keep that start. Attempts scheduled at 10.0 and 10.5 that are both blocked,
            // followed by another reason recorded at 11.2, add 1.2.
            if (!diagnostics.focusTransitionBlockedSinceUptime) diagnostics.focusTransitionBlockedSinceUptime = attempt.scheduledAtUptime;
        } else {
            closeFocusTransitionWait(diagnostics, uptime);
        }
        diagnostics.attemptNumber = attempt.attemptNumber;
        diagnostics.attemptUptime = attempt.scheduledAtUptime;
    });
}

void AutoTileController::publish(const std::string& message) {
    showPublished(message);
    log_.autoTile().info("[autotile] " + message);
}

void AutoTileController::publishDriftRepair(const RestrictedCandidateExecutionResult::Committed& committed) {
    showPublished(committed.message);
    // The message is shown at once, but the log line goes through the collected repairs. A delayed
    // write is scheduled only when add returns true.
    if (!state_.withLock([&](State& state) { return state.driftRepairs.add(committed.desktopNumber); })) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kDriftRepairLineDelay, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->logDriftRepairs();
    });
}

void AutoTileController::logDriftRepairs() {
    // The lines are taken out under the lock and written after it is released.
    for (const auto& line : state_.withLock([](State& state) { return state.driftRepairs.takeLines(); })) log_.autoTile().info("[autotile] " + line);
}

void AutoTileController::showPublished(const std::string& message) {
    state_.withLock([&](State& state) {
        state.lastMessage = message;
        // Forgetting the last logged error lets the same error be logged at once if it returns
        // after a published message.
        state.lastLoggedError.reset();
    });
    // The token is fetched between two locked steps, so the layout manager is not called while the
    // state lock is held.
    const std::optional<std::string> token = layoutManager_->refreshActivePlaceholderVisibilityToken();
    state_.withLock([&](State& state) { state.lastOverlayVisibilityToken = token; });
    feedbackPresenter_->showLayout({});
}

// The same error is logged at most once per interval; the status always
// shows the newest.
void AutoTileController::record(const std::exception& error) {
    record(describeForUser(error, configuration_.desktopWords), isAutomaticWorkRefusal(error));
}

void AutoTileController::record(const std::string& description, bool isRefusal) {
    // Refusals, and anything recorded while disabled, are logged as information each time and
    // leave the error throttle untouched.
    if (isRefusal || !state_.withLock([](const State& state) { return state.enabled; })) {
        state_.withLock([&](State& state) { state.lastMessage = description; });
        log_.autoTile().info("[autotile] " + description);
        return;
    }
    const double uptime = now();
    const bool logs = state_.withLock([&](State& state) {
        state.lastMessage = description;
        // A suppressed repeat does not move the stored time, so a constantly repeating error is
        // still logged again once the interval has passed. Only the latest description is
        // remembered, so errors alternating A, B, A are all logged.
        if (state.lastLoggedError == description && state.lastErrorLogUptime && uptime - *state.lastErrorLogUptime < kErrorLogInterval) return false;
        state.lastLoggedError = description;
        state.lastErrorLogUptime = uptime;
        return true;
    });
    if (logs) log_.autoTile().error("[autotile] " + description);
}

}  // namespace corvane
