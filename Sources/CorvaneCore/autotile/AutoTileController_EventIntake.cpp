#include "CorvaneCore/autotile/AutoTileController.hpp"

#include "CorvanePlatform/Notifications.hpp"

#include <utility>

namespace corvane {

namespace {

bool intakeIsManualFrame(ManagedWindowEventKind kind) {
    return kind == ManagedWindowEventKind::windowMoved || kind == ManagedWindowEventKind::windowResized;
}

bool intakeRecordsEnrollmentIntent(ManagedWindowEventKind kind) {
    return kind == ManagedWindowEventKind::applicationLaunched || kind == ManagedWindowEventKind::windowCreated ||
           kind == ManagedWindowEventKind::focusedWindowChanged;
}

}  // namespace

void AutoTileController::submitManagedWindowEvent(const ManagedWindowEvent& event) {
    if (!isCurrentlyEnabled()) return;
    if (isLauncherDismissal(event)) {
        traceAutoTile("workspace.window-closure.launcher-dismissal-ignored", {{"pid", std::to_string(event.routingHint->nativeIdentity()->process.pid)}});
        return;
    }
    if (!configuration_.eventDrivenAutoTileEnabled && event.kind != ManagedWindowEventKind::windowDestroyed &&
        event.kind != ManagedWindowEventKind::applicationTerminated) {
        return;
    }
    if (event.kind == ManagedWindowEventKind::windowVisibilityChanged && layoutManager_->claimWindowRuleTitlePass(event.pid)) scheduleEventTick();
    if (event.titleChanged) {
        takeInTitleChange(event);
        return;
    }
    submitPastTitlePass(event);
}

void AutoTileController::submitPastTitlePass(const ManagedWindowEvent& event) {
    if (intakeIsManualFrame(event.kind)) noteManualFrame(event);
    settledManualFrameScheduler_->submit(event);

    const ManagedWindowEvent working = withLaunchContext(event);
    traceCreationObservation(working);
    authorizeLaunchCandidateFocus(working);
    if (!handOffFocusOrProcessLessEvent(working)) return;

    const std::optional<std::uint64_t> spaceID = layoutManager_->selectedSpaceID();
    const std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
    const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();

    const bool endsProcessWork = working.kind == ManagedWindowEventKind::applicationTerminated || working.kind == ManagedWindowEventKind::windowDestroyed;
    if (endsProcessWork && working.pid != 0) layoutManager_->invalidateEnrollmentIntents(working.pid);
    if (working.kind == ManagedWindowEventKind::applicationTerminated) {
        submitApplicationTermination(working);
    } else if (working.kind == ManagedWindowEventKind::windowDestroyed && working.routingHint && working.routingHint->nativeIdentity()) {
        // The closure of a known window is the destruction intake's; it
        // submits the window's candidate itself once closure work lets it.
        takeInWindowDestruction(working, *working.routingHint->nativeIdentity(), spaceID, spaceGeneration, operationGeneration);
        return;
    }

    if (working.pid != 0 && intakeRecordsEnrollmentIntent(working.kind)) {
        std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
        layoutManager_->captureAutomaticEnrollmentIntentAsync(
            working, spaceGeneration, [weakSelf, working, spaceID, spaceGeneration, operationGeneration](std::optional<AutomaticEnrollmentIntent> intent) {
                if (auto self = weakSelf.lock()) self->finishManagedWindowEventSubmission(working, spaceID, spaceGeneration, operationGeneration, intent);
            });
        return;
    }
    finishManagedWindowEventSubmission(working, spaceID, spaceGeneration, operationGeneration, std::nullopt);
}

// A title changes often (terminals, browsers and players retitle all the
// time) and costs what it changes. While nothing shows titles and no window
// rule tests them, nothing is read or kept: what shows a title later reads
// it from the window then. Otherwise the tracked window keeps it, an open
// palette is told, and no candidate is judged again unless a rule on the
// title now answers otherwise or the window is not tracked yet. The
// overlays show no titles. The title is read on the controller's queue,
// once for the titles a window took meanwhile, so the main thread never
// waits on the model for it.
void AutoTileController::takeInTitleChange(const ManagedWindowEvent& event) {
    if (!titlesAreWatched()) return;
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    if (!identity && event.pid <= 0) {
        // No window or process named: the event goes the usual way.
        submitPastTitlePass(event);
        return;
    }
    // Without the exact window, every window of its process is read.
    const WindowCandidateScopeKey window = identity ? WindowCandidateScopeKey::native(*identity) : WindowCandidateScopeKey::pid(event.pid);
    if (!state_.withLock([&](State& state) { return state.pendingTitleChanges.insert(window).second; })) return;
    queue_->async([weakSelf = std::weak_ptr<AutoTileController>(weak_from_this()), event, window] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->state_.withLock([&](State& state) { state.pendingTitleChanges.erase(window); });
        const AutoTileLayoutOperations::TitleChange change = self->layoutManager_->takeInTitleChange(event);
        if (change.titleChanged) self->requestTitleRefresh();
        if (change.needsDecision && self->isCurrentlyEnabled()) self->submitPastTitlePass(event);
    });
}

bool AutoTileController::showsWindowTitles() const { return !collaborators_.showsWindowTitles || collaborators_.showsWindowTitles(); }

bool AutoTileController::titlesAreWatched() const { return showsWindowTitles() || layoutManager_->windowRulesTestTitles(); }

// What opens later reads the titles then.
void AutoTileController::requestTitleRefresh() {
    if (!showsWindowTitles()) return;
    if (state_.withLock([](State& state) { return std::exchange(state.titleRefreshPending, true); })) return;
    queue_->async([weakSelf = std::weak_ptr<AutoTileController>(weak_from_this())] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->state_.withLock([](State& state) { state.titleRefreshPending = false; });
        if (self->collaborators_.defaultNotifications) self->collaborators_.defaultNotifications->post(std::string(kTrackedWindowTitleDidChange));
    });
}

bool AutoTileController::isLauncherDismissal(const ManagedWindowEvent& event) const {
    if (event.kind != ManagedWindowEventKind::windowDestroyed || !event.routingHint || !collaborators_.isLauncherProcess) return false;
    const std::optional<NativeWindowIdentity> identity = event.routingHint->nativeIdentity();
    return identity && collaborators_.isLauncherProcess(identity->process);
}

// A move or resize ends any forced ticks of an earlier settled frame; the
// newest event of its window is kept for when the window settles.
void AutoTileController::noteManualFrame(const ManagedWindowEvent& event) {
    manualFrameReconciliationBurst_->cancel();
    const WindowCandidateScopeKey scope = SettledManualFrameScheduler::scopeOf(event);
    state_.withLock([&](State& state) { state.latestManualFrameEventByScope.insert_or_assign(scope, event); });
}

ManagedWindowEvent AutoTileController::withLaunchContext(const ManagedWindowEvent& event) {
    ManagedWindowEvent working = event;
    working.launchContext.reset();
    if (event.kind == ManagedWindowEventKind::spaceTransferDiscovered) return working;
    working.launchContext = layoutManager_->captureWorkAreaLaunchEventContext(event.observedAtUptime);
    if (!working.launchContext) working.launchContext = layoutManager_->captureDirectWindowCreationContext(event);
    return working;
}

void AutoTileController::traceCreationObservation(const ManagedWindowEvent& event) {
    if (!layoutManager_->retainLogicalWorkAreaLaunchCreationObservation(event)) return;
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    if (!identity || !event.launchContext) return;
    traceAutoTile("workspace.logical-launch-handoff.creation-observed",
                  {{"destinationRevision", event.launchContext->destinationRevision.uuidString()},
                   {"eventUptime", AppLog::shortestDecimalText(event.observedAtUptime)},
                   {"standardWindowAtCreation", event.standardWindowAtCreation.value_or(false) ? "true" : "false"},
                   {"pid", std::to_string(event.pid)},
                   {"sessionID", event.launchContext->sessionID.uuidString()},
                   {"windowID", std::to_string(identity->windowID)}});
}

// False when the event ends here: a process-less event under canonical
// identity with scoped capture is left to the next full tick.
bool AutoTileController::handOffFocusOrProcessLessEvent(const ManagedWindowEvent& event) {
    if (event.kind == ManagedWindowEventKind::focusedWindowChanged && event.pid != 0) {
        if (event.hasProcessBoundFocusedWindowEvidence()) {
            reconcileFocusedWindowChangeEvent(event);
        } else {
            traceAutoTile("workspace.focused-window-change.reconciliation-withheld",
                          {{"reason", "missing-event-process-evidence"}, {"targetPID", std::to_string(event.pid)}});
        }
        return true;
    }
    if (event.pid == 0 && configuration_.canonicalIdentityEnabled && configuration_.candidateScopedCaptureEnabled) {
        state_.withLock([](State& state) { state.forceFullScan = true; });
        return false;
    }
    return true;
}

// The closure of the quitting process's focused window is taken in first,
// so closure focus hears of it before the process's windows are retired.
void AutoTileController::submitApplicationTermination(const ManagedWindowEvent& event) {
    if (std::optional<ManagedWindowEvent> closure = layoutManager_->closureEventForApplicationTermination(event)) submitManagedWindowEvent(*closure);
    std::optional<ProcessInstanceIdentity> process;
    if (event.routingHint) process = event.routingHint->process;
    layoutManager_->enqueueAutomaticApplicationTermination(process, event.pid);
}

void AutoTileController::finishManagedWindowEventSubmission(const ManagedWindowEvent& event, std::optional<std::uint64_t> spaceID,
                                                            std::uint64_t spaceGeneration, std::uint64_t operationGeneration,
                                                            const std::optional<AutomaticEnrollmentIntent>& intent) {
    // An intent that no attempt will carry does not stay behind.
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) {
        if (intent) layoutManager_->removeProvisionalIntent(intent->id);
        return;
    }
    WindowCandidateHint hint{event, std::nullopt, spaceGeneration, operationGeneration, std::nullopt};
    if (intent) hint.enrollmentIntentID = intent->id;
    const std::optional<Uuid> attemptID = candidateScheduler_->submit(hint);
    if (!attemptID) {
        if (intent) layoutManager_->removeProvisionalIntent(intent->id);
        return;
    }
    registerCandidate(*attemptID, event, spaceID);
}

void AutoTileController::registerCandidate(const Uuid& attemptID, const ManagedWindowEvent& event, std::optional<std::uint64_t> spaceID) {
    CandidateAttemptDiagnostics diagnostics;
    diagnostics.attemptID = attemptID;
    diagnostics.triggerKind = event.kind;
    diagnostics.triggerUptime = event.observedAtUptime;
    if (event.pid != 0) diagnostics.pid = event.pid;
    diagnostics.spaceID = spaceID;
    state_.withLock([&](State& state) {
        state.candidateDiagnostics.insert_or_assign(attemptID, diagnostics);
        state.candidateDiagnosticOrder.push_back(attemptID);
        while (state.candidateDiagnosticOrder.size() > kCandidateDiagnosticLimit) {
            state.candidateDiagnostics.erase(state.candidateDiagnosticOrder.front());
            state.candidateDiagnosticOrder.pop_front();
        }
        state.lastCandidateAttemptID = attemptID;
        projectCandidateDiagnostics(state, diagnostics);
    });
}

void AutoTileController::handleSettledManualFrame(const WindowCandidateScopeKey& scope) {
    const std::optional<ManagedWindowEvent> stored = state_.withLock([&](State& state) -> std::optional<ManagedWindowEvent> {
        const auto found = state.latestManualFrameEventByScope.find(scope);
        if (found == state.latestManualFrameEventByScope.end()) return std::nullopt;
        ManagedWindowEvent event = std::move(found->second);
        state.latestManualFrameEventByScope.erase(found);
        return event;
    });
    if (!stored) return;
    submitManagedWindowEvent(ManagedWindowEvent{ManagedWindowEventKind::manualFrameSettled, stored->pid, now(), std::nullopt, stored->routingHint});
    manualFrameReconciliationBurst_->request();
}

}  // namespace corvane
