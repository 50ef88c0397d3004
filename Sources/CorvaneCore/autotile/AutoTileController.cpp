/*
 * Builds the controller's schedulers, switches them on and off together, and keeps the event
 * source in line with the enabled flag. start() and stop() enter the serial queue, flip the flag
 * under the state lock and then work on the components with the lock released. Installing or
 * removing observers and the source is posted to the main queue under a generation number, so a
 * request overtaken by a newer one does nothing. Source events then pass through
 * deliverSourceEvent into the common event intake.
 */
#include "CorvaneCore/autotile/AutoTileController.hpp"

#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"

namespace corvane {

std::shared_ptr<AutoTileController> AutoTileController::make(Collaborators collaborators, Configuration configuration) {
    // The constructor is private, which rules out make_shared. A shared owner must exist before
    // bindComponents, because weak_from_this gives an empty pointer until then.
    std::shared_ptr<AutoTileController> controller(new AutoTileController(std::move(collaborators), std::move(configuration)));
    controller->bindComponents();
    return controller;
}

AutoTileController::AutoTileController(Collaborators collaborators, Configuration configuration)
    : runtime_(collaborators.runtime),
      log_(collaborators.log),
      layoutManager_(collaborators.layoutManager),
      feedbackPresenter_(collaborators.feedbackPresenter),
      queue_(collaborators.runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)),
      workspaceEventLoop_(collaborators.workspaceEventLoop),
      automaticCoordinator_(collaborators.automaticCoordinator),
      monotonicClock_(collaborators.monotonicClock),
      uuids_(collaborators.uuids),
      collaborators_(collaborators),
      configuration_(std::move(configuration)),
      observerLifecycle_(collaborators.workspaceNotifications, collaborators.defaultNotifications) {
    // The fallback for each scheduler the configuration leaves out. Each one is replaced
    // separately, so injecting one leaves the others on the controller's queue.
    const CandidateRetryScheduler onQueue = CandidateRetryScheduler::dispatch(queue_);
    candidateScheduler_ = WindowCandidateScheduler::make(
        monotonicClock_, configuration_.candidateRetryScheduler.value_or(onQueue), configuration_.candidateSchedulerConfiguration, uuids_,
        [this](const WindowCandidateScheduler::Attempt& attempt) { candidateAttemptBox_.invoke(attempt); },
        [this](const WindowCandidateScheduler::Attempt& attempt, AutomaticCandidateOutcome outcome, const std::optional<std::string>& reason) {
            candidateOutcomeBox_.invoke(CandidateOutcome{attempt, outcome, reason});
        });
    settledManualFrameScheduler_ =
        SettledManualFrameScheduler::make(configuration_.manualFrameSettleScheduler.value_or(onQueue), configuration_.manualFrameSettleDelay,
                                          [this](const WindowCandidateScopeKey& scope) { settledManualFrameBox_.invoke(scope); });
    // The burst follows an injected manual-frame scheduler, so a test that
    // times the settling also times the forced ticks after it.
    manualFrameReconciliationBurst_ =
        AutomaticReconciliationBurst::make(configuration_.manualFrameReconciliationRetryDelays, configuration_.manualFrameSettleScheduler.value_or(onQueue),
                                           [this] { burstActionBox_.invoke(); });
    focusTransitionIdleScheduler_ = configuration_.focusTransitionIdleScheduler.value_or(onQueue);
    // Space-transfer discovery: sessions paced here, attempts run by the controller.
    spaceTransferDiscovery_ = SpaceTransferDiscoveryCoordinator::make(
        monotonicClock_, configuration_.spaceTransferDiscoveryRetryScheduler.value_or(onQueue), configuration_.spaceTransferDiscoveryConfiguration,
        uuids_, [this](const SpaceTransferDiscoveryCoordinator::Attempt& attempt) { discoveryAttemptBox_.invoke(attempt); });
}

// The components above hold the controller itself only through the boxes,
// which refer to it weakly: a callback arriving after it is gone does nothing.
void AutoTileController::bindComponents() {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    candidateAttemptBox_.set([weakSelf](const WindowCandidateScheduler::Attempt& attempt) {
        if (auto self = weakSelf.lock()) self->runCandidateAttempt(attempt);
    });
    candidateOutcomeBox_.set([weakSelf](const CandidateOutcome& ended) {
        if (auto self = weakSelf.lock()) self->recordCandidateOutcome(ended.attempt, ended.outcome, ended.reason);
    });
    discoveryAttemptBox_.set([weakSelf](const SpaceTransferDiscoveryCoordinator::Attempt& attempt) {
        if (auto self = weakSelf.lock()) self->runSpaceTransferDiscoveryAttempt(attempt);
    });
    settledManualFrameBox_.set([weakSelf](const WindowCandidateScopeKey& scope) {
        if (auto self = weakSelf.lock()) self->handleSettledManualFrame(scope);
    });
    burstActionBox_.set([weakSelf] {
        if (auto self = weakSelf.lock()) self->runBurstAction();
    });
}

std::string AutoTileController::start() {
    // Waits for the queue, so a call from a block already running on it would never return.
    return queue_->syncResult([this] { return startOnQueue(); });
}

std::string AutoTileController::stop(bool preservingObserverLifecycle) {
    return queue_->syncResult([this, preservingObserverLifecycle] { return stopOnQueue(preservingObserverLifecycle); });
}

bool AutoTileController::isEnabled() {
    // Goes through the queue although the flag has its own lock, so the answer reflects any start
    // or stop queued earlier.
    return queue_->syncResult([this] { return isCurrentlyEnabled(); });
}

std::string AutoTileController::startOnQueue() {
    // Testing and setting the flag in one locked step lets a repeated start return before it can
    // arm a second timer.
    const bool wasEnabled = state_.withLock([](State& state) { return std::exchange(state.enabled, true); });
    if (wasEnabled) return "Auto tile is already enabled.";
    std::optional<std::string> token;
    // Read before the lock is taken, since the layout manager must not be called while it is held.
    // With management unavailable the token stays empty.
    if (layoutManager_->effectiveManagementAvailability().isAvailable()) token = layoutManager_->refreshActivePlaceholderVisibilityToken();
    state_.withLock([&](State& state) {
        state.lastOverlayVisibilityToken = token;
        // stopOnQueue keeps lastFullScan, so after a quick stop and start the last update may be
        // less than 3 s old. Forcing keeps the first timer tick from being held back by that
        // spacing.
        state.forceFullScan = true;
    });
    candidateScheduler_->start();
    settledManualFrameScheduler_->start();
    spaceTransferDiscovery_->start();

    const bool eventDriven = configuration_.eventDrivenAutoTileEnabled;
    // Event-driven mode ticks first after 0.1 s and then every 3 s; polling starts after 0.7 s and
    // repeats every 0.75 s. The override replaces the first delay only, not the interval.
    const double firstDelay = configuration_.initialTickDelayOverride.value_or(eventDriven ? 0.1 : 0.7);
    const double interval = eventDriven ? kFullScanInterval : 0.75;
    // The timer handle is stored in the controller's own state, so a strong capture here would
    // form a cycle that keeps the controller alive until the timer is cancelled.
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    std::shared_ptr<WorkHandle> timer = runtime_.scheduleRepeatingTimer(queue_, firstDelay, interval, [weakSelf] {
        if (auto self = weakSelf.lock()) self->submitTick(WorkspaceEventKind::timer);
    });
    state_.withLock([&](State& state) { state.timer = std::move(timer); });
    requestObserverLifecycleReconciliation();
    return "Auto tile enabled.";
}

std::string AutoTileController::stopOnQueue(bool preservingObserverLifecycle) {
    // The flag falls before anything is torn down, so work that checks it during the teardown
    // already sees the controller as disabled.
    const bool wasEnabled = state_.withLock([](State& state) { return std::exchange(state.enabled, false); });
    if (wasEnabled) endFastAttempt(false);
    if (!wasEnabled) {
        // A pause keeps the event source; a later full stop (the quit) must
        // still remove it, or its observers and watchdog outlive the program.
        if (!preservingObserverLifecycle) requestObserverLifecycleReconciliation();
        return "Auto tile is already disabled.";
    }
    layoutManager_->invalidateFastPath();
    layoutManager_->clearAllIntents();
    candidateScheduler_->stop();
    settledManualFrameScheduler_->stop();
    manualFrameReconciliationBurst_->cancel();
    // The handle is taken out under the lock but cancelled after it is released, which keeps
    // outside calls out of the locked section.
    std::shared_ptr<WorkHandle> timer = state_.withLock([](State& state) {
        state.latestManualFrameEventByScope.clear();
        state.pendingTitleChanges.clear();
        return std::exchange(state.timer, nullptr);
    });
    spaceTransferDiscovery_->stop();
    if (timer) timer->cancel();
    // Runs after the schedulers, the burst, the discovery and the timer have been told to stop,
    // and drops the waits and retries of the ending run so the next start does not inherit them.
    // The last outcome, message and error fields are kept for the status.
    std::shared_ptr<ManagementResumeCompletion> completion = state_.withLock([](State& state) {
        state.lastOverlayVisibilityToken.reset();
        state.forceFullScan = false;
        state.managementResumeReconciliationPending = false;
        state.managementResumeImmediateRetriesRemaining = 0;
        state.pendingFocusedWindowChange.reset();
        state.focusedWindowRetryScheduled = false;
        state.pendingLaunchPresentations.clear();
        state.creationsAwaitingRenewal.clear();
        state.creationRenewalWait.reset();
        state.creationRenewals.clear();
        state.creationsAwaitingWindowHolder.clear();
        return std::exchange(state.managementResumeCompletion, nullptr);
    });
    // A resume still waiting for its first update gets its completion run here instead of waiting
    // on a controller that no longer ticks. The exchange above emptied the field, so a second stop
    // finds nothing to run.
    if (completion) runtime_.mainQueue()->async([completion] { completion->run(); });
    if (!preservingObserverLifecycle) requestObserverLifecycleReconciliation();
    return "Auto tile disabled.";
}

void AutoTileController::requestObserverLifecycleReconciliation() {
    // Each request takes a new number. If a start posts 4 and a stop posts 5 before the main queue
    // runs, the task for 4 finds 5 and returns, and the task for 5 sees the flag off and removes
    // the source.
    const std::uint64_t generation = state_.withLock([](State& state) { return ++state.observerLifecycleGeneration; });
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    runtime_.mainQueue()->async([weakSelf, generation] {
        if (auto self = weakSelf.lock()) self->reconcileObserverLifecycle(generation);
    });
}

void AutoTileController::reconcileObserverLifecycleNow() {
    // Uses the current number without raising it, so a task already posted for it still runs if
    // the main loop goes on. That repeat does no harm, as installed observers and an existing
    // source are left alone.
    reconcileObserverLifecycle(state_.withLock([](const State& state) { return state.observerLifecycleGeneration; }));
}

void AutoTileController::reconcileObserverLifecycle(std::uint64_t generation) {
    for (;;) {
        const auto [current, enabled] = state_.withLock([](const State& state) { return std::pair{state.observerLifecycleGeneration, state.enabled}; });
        if (current != generation) return;
        if (enabled) {
            installWorkspaceObserversNow();
            // An existing source is kept, so repeated requests while enabled do not start a second
            // one. If the factory returns null, the member stays empty and the next reconciliation
            // asks again.
            if (!managedWindowEventSource_ && collaborators_.makeEventSource) {
                std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
                managedWindowEventSource_ = collaborators_.makeEventSource(
                    [weakSelf](const ManagedWindowEvent& event) {
                        if (auto self = weakSelf.lock()) self->deliverSourceEvent(event);
                    },
                    !configuration_.eventDrivenAutoTileEnabled);
                if (managedWindowEventSource_) managedWindowEventSource_->start();
            }
        } else {
            observerLifecycle_.stop();
            // Cleared with the observers, or the next enable would take them for installed and add
            // none.
            workspaceObserversInstalled_ = false;
            // The member is emptied before stop() is called, so code reached from that call no
            // longer finds the source here.
            if (std::shared_ptr<AutoTileEventSource> source = std::exchange(managedWindowEventSource_, nullptr)) source->stop();
        }
        // A request that came in meanwhile is carried out here rather than by
        // its own task, which will find the generation moved on.
        const std::uint64_t latest = state_.withLock([](const State& state) { return state.observerLifecycleGeneration; });
        if (latest == generation) return;
        // The next round reads the flag again, since the newer request may be a start or a stop.
        // If yet another arrives before that read, the round returns at the top and leaves the
        // work to that request's own task.
        generation = latest;
    }
}

void AutoTileController::deliverSourceEvent(const ManagedWindowEvent& event) {
    // A launcher panel's place is recorded from the events that move it.
    if (!event.titleChanged) traceConfiguredLauncherPanelEvent(event);
    layoutManager_->noteFullScreenReturnEvent(event);
    submitManagedWindowEvent(event);
}

void AutoTileController::installWorkspaceObserversNow() {
    // Without a notification centre this returns before the flag is set, so nothing is recorded as
    // installed.
    if (workspaceObserversInstalled_ || configuration_.eventDrivenAutoTileEnabled || !collaborators_.workspaceNotifications) return;
    workspaceObserversInstalled_ = true;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    for (const std::string_view name : {workspace_notification::kApplicationDidLaunch, workspace_notification::kApplicationDidActivate,
                                        workspace_notification::kApplicationDidTerminate}) {
        // The token goes to observerLifecycle_, whose stop() in the disabled branch ends the
        // observation.
        observerLifecycle_.addWorkspaceToken(collaborators_.workspaceNotifications->addObserver(std::string(name), [weakSelf](const Notification& notification) {
            auto self = weakSelf.lock();
            // A notification that names no application brings no tick forward.
            if (!self || !ManagedWindowEventSourcePolicy::application(notification)) return;
            self->scheduleEventTick();
        }));
    }
}

void AutoTileController::accessibilityPermissionDidChange() {
    if (collaborators_.clearLauncherPanelHints) collaborators_.clearLauncherPanelHints();
    // The same source object is stopped and started again. One that is absent or already stopped
    // stays so, and a permission change therefore never enables automatic work by itself.
    if (managedWindowEventSource_ && !managedWindowEventSource_->isStopped()) {
        managedWindowEventSource_->stop();
        managedWindowEventSource_->start();
    }
}

// Only the safety pause adds its own detail: a reason of "display lost" gives "Safety pause:
// display lost". No value means that the availability is none of the states tested here.
std::optional<std::string> AutoTileController::withheldReason(const EffectiveManagementAvailability& availability) {
    using A = EffectiveManagementAvailability;
    if (const auto* paused = availability.as<A::SafetyPaused>()) return "Safety pause: " + paused->reason;
    if (availability.as<A::DesktopUnmanaged>()) return "Active Desktop is unmanaged";
    if (availability.as<A::DesktopResumePending>()) return "Active Desktop resume pending";
    if (availability.as<A::StableIdentityUnavailable>()) return "Stable Desktop identity unavailable";
    if (availability.as<A::ShuttingDown>()) return "Shutting down";
    if (availability.as<A::GloballyPaused>()) return "Global management paused";
    return std::nullopt;
}

}  // namespace corvane
