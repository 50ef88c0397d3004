#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include "CorvaneCore/autotile/RestrictedCandidateRetryPolicy.hpp"

namespace corvane {

namespace {
constexpr const char* kAttemptEventDrivenStopped = "event-driven mode stopped";
constexpr double kAttemptLaunchSessionAge = 3.0;
// A creation taken up later than this after its window appeared is no
// longer a new window's: the automatic pass decides for it.
constexpr double kNewWindowCreationAge = 3.0;

// The events that announce a new window: its creation, and the launch of
// its process, which may be all a window shows of itself when it maps
// before its process is observed.
bool announcesNewWindow(ManagedWindowEventKind kind) {
    return kind == ManagedWindowEventKind::windowCreated || kind == ManagedWindowEventKind::applicationLaunched;
}

// Adds an open wait behind a focus transition to the candidate's total.
void closeFocusTransitionWait(AutoTileController::CandidateAttemptDiagnostics& diagnostics, double uptime) {
    if (!diagnostics.focusTransitionBlockedSinceUptime) return;
    diagnostics.focusTransitionBlockedDuration += std::max(0.0, uptime - *diagnostics.focusTransitionBlockedSinceUptime);
    diagnostics.focusTransitionBlockedSinceUptime.reset();
}
}  // namespace

void AutoTileController::runCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt) {
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) {
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, kAttemptEventDrivenStopped);
        return;
    }
    if (attempt.hint.spaceGeneration != layoutManager_->currentSpaceGeneration() ||
        attempt.hint.operationGeneration != layoutManager_->currentOperationGeneration()) {
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, WindowCandidateScheduler::kLeaseInvalidatedReason);
        return;
    }
    updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
        diagnostics.attemptNumber = attempt.attemptNumber;
        diagnostics.attemptUptime = attempt.scheduledAtUptime;
    });
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    workspaceEventLoop_->submit(WorkspaceEventKind::accessibility, [weakSelf, attempt](const WorkspaceEvent& event) {
        if (auto self = weakSelf.lock()) self->performCandidateAttempt(attempt, event);
    });
}

// On the workspace event loop's queue; every result goes back to the
// controller's queue.
void AutoTileController::performCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt, const WorkspaceEvent& event) {
    if (!candidateScheduler_->isCurrent(attempt)) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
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
        const std::string description = describeForUser(error, configuration_.desktopWords);
        const bool isRefusal = isAutomaticWorkRefusal(error);
        queue_->async([weakSelf, attempt, description, isRefusal] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->traceCandidate("autotile.candidate.failed", attempt, std::nullopt, description);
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
    if (previous && (previous->pid != key.pid || !previous->windowID || !key.windowID || *previous->windowID != *key.windowID)) {
        layoutManager_->forgetRestrictedCandidate(*previous);
    }
    std::shared_ptr<AutoTileLayoutOperations> layoutManager = layoutManager_;
    return candidateScheduler_->claim(attempt.id, key, nativeIdentity, [layoutManager, key] { layoutManager->forgetRestrictedCandidate(key); });
}

void AutoTileController::handleCandidateResult(const WindowCandidateScheduler::Attempt& attempt, const RestrictedCandidateExecutionResult& result) {
    using Result = RestrictedCandidateExecutionResult;
    if (const auto* eligible = result.as<Result::CandidateEligible>()) {
        const double uptime = now();
        updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
            if (!diagnostics.firstEligibleUptime) diagnostics.firstEligibleUptime = uptime;
            closeFocusTransitionWait(diagnostics, uptime);
            diagnostics.pid = eligible->candidate.key.pid;
            diagnostics.windowID = eligible->candidate.key.windowID;
        });
        traceCandidate("autotile.candidate.eligible", attempt, eligible->candidate.key.windowID, std::nullopt);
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
        traceCandidate("autotile.candidate.superseded", attempt, std::nullopt, WindowCandidateScheduler::kLeaseInvalidatedReason);
        candidateScheduler_->complete(attempt.id, AutomaticCandidateOutcome::superseded, WindowCandidateScheduler::kLeaseInvalidatedReason);
    }
}

void AutoTileController::handleCandidateRejection(const WindowCandidateScheduler::Attempt& attempt, RestrictedCandidateRejection rejection) {
    const ManagedWindowEventKind trigger = attempt.hint.event.kind;
    const std::string code(caseName(rejection));
    const AutomaticCandidateOutcome outcome = RestrictedCandidateRetryPolicy::outcome(rejection, trigger, attempt.attemptNumber);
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
    if (reason && restrictedCandidateRejection(*reason)) details["rejectionCode"] = *reason;
    traceDesktop("autotile.candidate.finished", std::move(details));

    if (outcome == AutomaticCandidateOutcome::superseded && reason == WindowCandidateScheduler::kLeaseInvalidatedReason &&
        announcesNewWindow(event.kind)) {
        std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
        queue_->async([weakSelf, attempt] {
            if (auto self = weakSelf.lock()) self->rebaseCreationCandidate(attempt);
        });
    }
    if (outcome == AutomaticCandidateOutcome::terminal && attempt.hint.enrollmentIntentID) {
        layoutManager_->removeProvisionalIntent(*attempt.hint.enrollmentIntentID);
    }
    if (event.kind == ManagedWindowEventKind::windowDestroyed && event.pid != 0) layoutManager_->invalidateEnrollmentIntents(event.pid);
    updateCandidateDiagnostics(attempt.id, [&](CandidateAttemptDiagnostics& diagnostics) {
        diagnostics.outcome = outcome;
        diagnostics.reason = reason;
        if (reason && *reason == "focusTransition") {
            if (!diagnostics.focusTransitionBlockedSinceUptime) diagnostics.focusTransitionBlockedSinceUptime = attempt.scheduledAtUptime;
        } else {
            closeFocusTransitionWait(diagnostics, uptime);
        }
        diagnostics.attemptNumber = attempt.attemptNumber;
        diagnostics.attemptUptime = attempt.scheduledAtUptime;
    });
}

// A new window's creation or launch whose leases went stale before it could
// be placed gets one fresh chain under the generations now in force.
void AutoTileController::rebaseCreationCandidate(const WindowCandidateScheduler::Attempt& attempt) {
    if (!isCurrentlyEnabled()) return;
    const WindowCandidateHint& hint = attempt.hint;
    const ManagedWindowEvent& event = hint.event;
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    const std::string windowID = std::to_string(identity ? identity->windowID : 0);
    if (event.launchContext) {
        if (hint.spaceGeneration == layoutManager_->currentSpaceGeneration() &&
            hint.operationGeneration == layoutManager_->currentOperationGeneration()) {
            traceRenewalDeclined(attempt, "generationsCurrent");
            return;
        }
        const std::optional<WorkAreaLaunchEventContext> context = layoutManager_->launchEventContext(event.observedAtUptime, kAttemptLaunchSessionAge);
        if (!context || context->sessionID != event.launchContext->sessionID ||
            context->destinationRevision != event.launchContext->destinationRevision) {
            traceRenewalDeclined(attempt, "launchSessionEnded");
            return;
        }
        traceDesktop("workspace.logical-launch-handoff.creation-rebased", {{"sessionID", context->sessionID.uuidString()}, {"windowID", windowID}});
        submitManagedWindowEvent(event);
        return;
    }
    // An explicit operation since then (New Layer, the selection of the new
    // layer's empty WorkArea that follows it) leaves the window to be taken
    // in afresh, under the operation now in force: the activation it was
    // mapped with belongs to the generation that operation ended.
    if (hint.operationGeneration != layoutManager_->currentOperationGeneration()) {
        resubmitSupersededCreation(attempt);
        return;
    }
    const std::optional<AutomaticEnrollmentIntent> intent = layoutManager_->rebaseFocusedWindowCreationIntent(hint);
    if (!intent) {
        resubmitSupersededCreation(attempt);
        return;
    }
    traceDesktop("autotile.creation.activation-rebased", {{"pid", std::to_string(event.pid)}, {"windowID", windowID}});
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) {
        layoutManager_->removeProvisionalIntent(intent->id);
        return;
    }
    const std::optional<Uuid> attemptID =
        candidateScheduler_->submit(WindowCandidateHint{event, std::nullopt, intent->spaceGeneration, hint.operationGeneration, intent->id});
    if (!attemptID) {
        layoutManager_->removeProvisionalIntent(intent->id);
        return;
    }
    registerCandidate(*attemptID, event, intent->activeSpaceID);
}

// In a burst of new windows the window manager activates each as it maps
// it, and every activation moves the Space generation on, superseding the
// creations of the windows mapped before it that are still waiting; an
// explicit operation moves the operation generation on alike. Each is
// submitted again, under the generations now in force, so that it is placed
// on its own event rather than left to the next automatic pass; so is the
// launch of a process whose window mapped before the process was observed,
// for which the launch is the only event the window has. The
// window's age is taken when the superseded chain began: under load a young
// window's retries can outlast the bound before a pass supersedes them, and
// it still waits for its own event. A chain begun when the window was
// already old is not renewed, so the renewals end soon after it appeared.
//
// The renewed chain names an intent captured under the new generation.
// Without one every attempt would promote another of the process's intents
// left from the superseded generations, which the next attempt drops as
// stale: each sighting would name a different intent, and the candidate
// would never be seen the same twice.
void AutoTileController::resubmitSupersededCreation(const WindowCandidateScheduler::Attempt& attempt) {
    const WindowCandidateHint& hint = attempt.hint;
    std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
    const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();
    const bool generationsMoved = spaceGeneration != hint.spaceGeneration || operationGeneration != hint.operationGeneration;
    if (!generationsMoved) {
        traceRenewalDeclined(attempt, "generationsCurrent");
        return;
    }
    if (attempt.chainStartedAtUptime - hint.event.observedAtUptime > kNewWindowCreationAge) {
        traceRenewalDeclined(attempt, "windowNoLongerNew");
        return;
    }
    const std::optional<AutomaticEnrollmentIntent> intent = layoutManager_->captureAutomaticEnrollmentIntent(hint.event);
    if (intent) spaceGeneration = intent->spaceGeneration;
    const std::optional<Uuid> intentID = intent ? std::optional(intent->id) : std::nullopt;
    const std::optional<Uuid> attemptID =
        candidateScheduler_->submit(WindowCandidateHint{hint.event, hint.key, spaceGeneration, operationGeneration, intentID});
    if (!attemptID) {
        traceRenewalDeclined(attempt, "notAccepted");
        if (intentID) layoutManager_->removeProvisionalIntent(*intentID);
        return;
    }
    if (intentID && hint.enrollmentIntentID) layoutManager_->removeProvisionalIntent(*hint.enrollmentIntentID);
    traceDesktop("autotile.creation.resubmitted", {{"pid", std::to_string(hint.event.pid)}, {"attempt", attemptID->uuidString()}});
    registerCandidate(*attemptID, hint.event, layoutManager_->selectedSpaceID());
}

// Why a superseded new window is left to the automatic pass: without it a
// window the pass takes in late shows no trace of where its own events ended.
void AutoTileController::traceRenewalDeclined(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) const {
    traceDesktop("autotile.creation.renewal-declined", {{"attemptID", attempt.id.uuidString()},
                                                        {"pid", std::to_string(attempt.hint.event.pid)},
                                                        {"triggerKind", std::string(caseName(attempt.hint.event.kind))},
                                                        {"cause", cause}});
}

void AutoTileController::publish(const std::string& message) {
    showPublished(message);
    log_.autoTile().info("[autotile] " + message);
}

void AutoTileController::publishDriftRepair(const RestrictedCandidateExecutionResult::Committed& committed) {
    showPublished(committed.message);
    if (!state_.withLock([&](State& state) { return state.driftRepairs.add(committed.desktopNumber); })) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kDriftRepairLineDelay, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->logDriftRepairs();
    });
}

void AutoTileController::logDriftRepairs() {
    for (const auto& line : state_.withLock([](State& state) { return state.driftRepairs.takeLines(); })) log_.autoTile().info("[autotile] " + line);
}

void AutoTileController::showPublished(const std::string& message) {
    state_.withLock([&](State& state) {
        state.lastMessage = message;
        state.lastLoggedError.reset();
    });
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
    if (isRefusal || !state_.withLock([](const State& state) { return state.enabled; })) {
        state_.withLock([&](State& state) { state.lastMessage = description; });
        log_.autoTile().info("[autotile] " + description);
        return;
    }
    const double uptime = now();
    const bool logs = state_.withLock([&](State& state) {
        state.lastMessage = description;
        if (state.lastLoggedError == description && state.lastErrorLogUptime && uptime - *state.lastErrorLogUptime < kErrorLogInterval) return false;
        state.lastLoggedError = description;
        state.lastErrorLogUptime = uptime;
        return true;
    });
    if (logs) log_.autoTile().error("[autotile] " + description);
}

}  // namespace corvane
