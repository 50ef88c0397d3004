/*
 * Runs the periodic and event-driven full updates of the layout and decides when the next one is
 * due. Triggers go through submitTick to the workspace event loop, whose job runs tick on the
 * controller's queue. A tick passes the availability, deferral and spacing checks before it
 * updates, then either arms a retry or settles in finishSuccessfulTick. The force-scan flag, the
 * retry budgets and the last scan time live in the locked state and carry one tick's outcome to
 * the next.
 */
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

// The loop's job waits for the tick on the controller's queue, so ticks are
// ordered against every other automatic job and never overlap other work of
// the controller. A stopped controller submits none: a retry or event tick
// armed before the stop would only find it disabled, and its job holds the
// controller while it waits, past the quit that let go of it. Every caller
// runs on the controller's queue, as the stop does.
void AutoTileController::submitTick(WorkspaceEventKind kind) {
    if (!isCurrentlyEnabled()) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    workspaceEventLoop_->submit(kind, [weakSelf](const WorkspaceEvent& event) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->queue_->sync([&] { self->tick(event); });
    });
}

void AutoTileController::tick(const WorkspaceEvent& event) {
    queue_->assertCurrent("tick");
    // Asked again because a stop may have come between the submission and this run.
    if (!isCurrentlyEnabled()) return;
    layoutManager_->refreshNativeSpaceCapability();
    if (!tickAvailabilityAllowsUpdate()) return;
    if (layoutManager_->shouldDeferAutomaticUpdates()) {
        // The deferred update stays owed: with the flag up, the next tick is not held back by the
        // spacing below.
        state_.withLock([](State& state) { state.forceFullScan = true; });
        scheduleManagementResumeTick();
        return;
    }
    const double uptime = now();
    if (configuration_.eventDrivenAutoTileEnabled) {
        // An unforced tick is skipped until the spacing since the last finished scan has passed.
        // With a spacing of 10 and a scan finished at 100, a tick at 104 is skipped and one at 110
        // runs. The first tick has no earlier scan and always runs, and the watchdog time is
        // stamped even for a skipped one.
        const bool skip = state_.withLock([&](State& state) {
            state.watchdogLastRunUptime = uptime;
            const double spacing = state.lastFullScanCommittedNothing ? configuration_.unforcedUpdateSpacingAtRest : kFullScanInterval;
            return !state.forceFullScan && state.lastFullScan && uptime - *state.lastFullScan < spacing;
        });
        if (skip) return;
    }
    std::optional<std::string> message;
    try {
        // If this throws, neither the last scan time nor the force flag is touched, so a forced
        // scan is still forced on the next tick.
        message = layoutManager_->performAutomaticUpdate(event);
    } catch (const DesktopProfileError& error) {
        if (error.code() == DesktopProfileError::Code::unknownCurrentDesktopProfile) {
            // An unknown current profile is not recorded as an error. Dropping the token makes the
            // next one seen a new baseline, not a change that redraws the overlay.
            state_.withLock([](State& state) { state.lastOverlayVisibilityToken.reset(); });
        } else {
            record(error.description(configuration_.desktopWords), isAutomaticWorkRefusal(error));
        }
        scheduleManagementResumeTick();
        return;
    } catch (const std::exception& error) {
        record(error);
        scheduleManagementResumeTick();
        return;
    }
    bool retry = false;
    if (message) {
        // A message means the update committed something, so ownership retry and the overlay
        // comparison are both passed over.
        publish(*message);
    } else if (layoutManager_->automaticOwnershipRequiresRetry()) {
        retry = true;
    } else {
        refreshLayoutIfVisibleWindowsChanged();
    }
    // Read again after the update, so the spacing counts from the end of a long scan and not from
    // its start.
    const double finished = now();
    state_.withLock([&](State& state) {
        state.lastFullScan = finished;
        state.lastFullScanCommittedNothing = !message;
        state.forceFullScan = retry;
    });
    if (retry) {
        // At most one of these two arms a tick: the first needs a pending resume, the second
        // refuses while one is pending.
        scheduleManagementResumeTick();
        scheduleOwnershipRetryTick();
        return;
    }
    finishSuccessfulTick();
}

// Whether the availability lets the tick go on; a withheld one becomes the
// controller's status until the next timer tick asks again.
bool AutoTileController::tickAvailabilityAllowsUpdate() {
    const EffectiveManagementAvailability availability = layoutManager_->effectiveManagementAvailability();
    if (availability.isAvailable()) return true;
    if (availability.as<EffectiveManagementAvailability::DesktopResumePending>()) {
        try {
            // Success lets this same tick go on to its update. False or an exception ends it and
            // spends one of the resume retries.
            if (layoutManager_->reconcilePendingActiveDesktopResumeIfNeeded()) return true;
        } catch (const std::exception& error) {
            record(error);
        }
        scheduleManagementResumeTick();
        return false;
    }
    const std::optional<std::string> reason = withheldReason(availability);
    state_.withLock([&](State& state) { state.lastMessage = reason; });
    return false;
}

void AutoTileController::finishSuccessfulTick() {
    // Taking the flag and the completion out under one lock means each is consumed once, and the
    // calls below run without the lock held. Setting the budget to 0 stops further resume ticks
    // from being armed; one already queued still runs, subject to the spacing.
    const auto [resumePending, completion] = state_.withLock([](State& state) {
        state.ownershipRetryCount = 0;
        const bool pending = std::exchange(state.managementResumeReconciliationPending, false);
        state.managementResumeImmediateRetriesRemaining = 0;
        return std::pair{pending, std::exchange(state.managementResumeCompletion, nullptr)};
    });
    if (resumePending) {
        traceAutoTile("management.resume-reconciliation.completed", {});
        layoutManager_->reconcileLayerHiding();
    }
    if (completion) {
        // The completion is handed to the overlay's callback, so it follows the showing of the
        // layout.
        feedbackPresenter_->showLayout([completion] { completion->run(); });
    }
}

void AutoTileController::scheduleEventTick() {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kEventTickDelay, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Raised when the delay ends, not when it is armed, because a scan finishing in between
        // would clear the flag and this tick could then be skipped.
        self->state_.withLock([](State& state) { state.forceFullScan = true; });
        self->submitTick(WorkspaceEventKind::windowServer);
    });
}

void AutoTileController::scheduleOwnershipRetryTick() {
    const std::optional<double> answered = layoutManager_->automaticSpaceOwnershipRetryDelay();
    if (!answered) return;
    const bool armed = state_.withLock([](State& state) {
        // One ownership retry may be outstanding at a time. The count goes up when a retry is
        // armed and returns to 0 in finishSuccessfulTick, so an ownership that never settles
        // cannot keep retrying without end.
        if (!state.enabled || state.managementResumeReconciliationPending || state.ownershipRetryScheduled ||
            state.ownershipRetryCount >= kMaximumOwnershipRetries) {
            return false;
        }
        state.ownershipRetryScheduled = true;
        ++state.ownershipRetryCount;
        return true;
    });
    if (!armed) return;
    // A little past the moment ownership may settle, and never later than
    // the next safety tick would look anyway.
    const double delay = *answered <= 0 ? 0.02 : std::min(*answered, kFullScanInterval) + 0.02;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(delay, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Cleared before the tick is submitted, so that tick can arm the next retry.
        self->state_.withLock([](State& state) { state.ownershipRetryScheduled = false; });
        self->submitTick(WorkspaceEventKind::windowServer);
    });
}

void AutoTileController::refreshLayoutIfVisibleWindowsChanged() {
    const std::optional<std::string> token = layoutManager_->refreshActivePlaceholderVisibilityToken();
    const bool changed = state_.withLock([&](State& state) {
        if (!token) {
            state.lastOverlayVisibilityToken.reset();
            return false;
        }
        // The first token after none is only a baseline. For the sequence none, A, A, B the
        // overlay is redrawn once, at B.
        const std::optional<std::string> previous = std::exchange(state.lastOverlayVisibilityToken, token);
        if (!previous || *previous == *token) return false;
        state.lastMessage = "Layout overlay refreshed after visible windows changed.";
        return true;
    });
    if (!changed) return;
    feedbackPresenter_->showLayout({});
    log_.autoTile().info("[autotile] Layout overlay refreshed after visible windows changed.");
}

void AutoTileController::runBurstAction() {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool enabled = self->state_.withLock([](State& state) {
            // The flag is raised only while enabled, so a burst arriving after a stop leaves no
            // forced scan behind.
            if (state.enabled) state.forceFullScan = true;
            return state.enabled;
        });
        if (enabled) self->submitTick(WorkspaceEventKind::windowServer);
    });
}

void AutoTileController::noteFocusTransitionReleased() {
    if (!configuration_.eventDrivenAutoTileEnabled) return;
    candidateScheduler_->resumePendingAttempts("focusTransition");
    submitManagedWindowEvent(ManagedWindowEvent{ManagedWindowEventKind::windowVisibilityChanged, 0, now()});
    const bool resumePending = state_.withLock([](State& state) {
        if (!state.managementResumeReconciliationPending) return false;
        // Tops the budget up to at least 3 without cutting a larger one: 0 becomes 3, 4 stays 4.
        // Ticks deferred during the transition may have used it up, and
        // scheduleManagementResumeTick would then arm nothing.
        state.managementResumeImmediateRetriesRemaining = std::max(state.managementResumeImmediateRetriesRemaining, 3);
        return true;
    });
    if (resumePending) scheduleManagementResumeTick();
}

void AutoTileController::noteFocusTransitionsBecameIdle() {
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    focusTransitionIdleScheduler_.schedule(0, [weakSelf] {
        auto self = weakSelf.lock();
        // The controller may have been stopped or released since this was scheduled.
        if (!self || !self->isCurrentlyEnabled()) return;
        self->candidateScheduler_->resumePendingAttempts("focusTransition");
        // Discovery put off behind the transition goes on now.
        self->rebaseSpaceTransferDiscoveryIfNeeded("focusTransitionsIdle");
        // Comes after the rebase, since an attempt that still carries the old generations is
        // abandoned by runSpaceTransferDiscoveryAttempt.
        self->spaceTransferDiscovery_->noteFocusTransitionsBecameIdle();
        // A focus change that found focus busy with nothing to wait for.
        const bool waiting = self->state_.withLock([](const State& state) {
            return state.pendingFocusedWindowChange && !state.focusedWindowRetryScheduled;
        });
        if (waiting) self->deliverPendingFocusedWindowChangeAtIdle();
    });
}

}  // namespace corvane
