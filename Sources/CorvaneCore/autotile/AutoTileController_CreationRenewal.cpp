// A new window whose creation, or its process's launch, went stale before
// the window was placed is taken up again on its own event, so that it is
// not left to the next automatic pass; each way this ends is traced.

#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

namespace {
constexpr double kAttemptLaunchSessionAge = 3.0;
// A creation taken up later than this after its window appeared is no
// longer a new window's: the automatic pass decides for it.
constexpr double kNewWindowCreationAge = 3.0;
// How long the generations stand still before the windows whose renewal
// waits are renewed, and the longest they wait should they never settle.
constexpr double kCreationRenewalSettling = 0.03;
constexpr double kCreationRenewalLongestWait = 1.0;

// The window a creation names, as its traces give it: 0 for none.
std::string windowIDOf(const ManagedWindowEvent& event) {
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    return std::to_string(identity ? identity->windowID : 0);
}
}  // namespace

// A new window's creation or launch whose leases went stale before it could
// be placed gets one fresh chain under the generations now in force.
void AutoTileController::rebaseCreationCandidate(const WindowCandidateScheduler::Attempt& attempt, bool wasRenewal) {
    if (!isCurrentlyEnabled()) {
        traceRenewalDeclined(attempt, "autoTileStopped");
        return;
    }
    const WindowCandidateHint& hint = attempt.hint;
    const ManagedWindowEvent& event = hint.event;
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
        traceDesktop("workspace.logical-launch-handoff.creation-rebased", {{"sessionID", context->sessionID.uuidString()}, {"windowID", windowIDOf(event)}});
        submitManagedWindowEvent(event);
        return;
    }
    if (wasRenewal || layoutManager_->currentFocusTransition()) {
        deferCreationRenewal(attempt, wasRenewal ? "renewedBefore" : "focusTransition");
        return;
    }
    renewCreationWithoutLaunchContext(attempt);
}

// Every activation of a burst supersedes the creations still waiting; a
// window renewed at once each time was renewed once for every window after
// it. A window is renewed at once the first time, unless a focus transition
// runs, which its renewal would only wait behind; after that its renewal
// waits until the generations have stood still for a moment, and every
// window waiting then is renewed once, under the generations in force. The
// wait ends after a bounded time all the same, should they never settle.
void AutoTileController::deferCreationRenewal(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) {
    const double uptime = now();
    const std::pair generations{layoutManager_->currentSpaceGeneration(), layoutManager_->currentOperationGeneration()};
    const bool arm = state_.withLock([&](State& state) {
        state.creationsAwaitingRenewal.push_back(attempt);
        if (state.creationRenewalWait) return false;
        state.creationRenewalWait = CreationRenewalWait{uptime, generations};
        return true;
    });
    traceRenewalDeferred(attempt, cause);
    if (arm) scheduleDeferredRenewalCheck();
}

void AutoTileController::scheduleDeferredRenewalCheck() {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kCreationRenewalSettling, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->renewDeferredCreationsOnceSettled();
    });
}

// On the queue.
void AutoTileController::renewDeferredCreationsOnceSettled() {
    const double uptime = now();
    const std::pair generations{layoutManager_->currentSpaceGeneration(), layoutManager_->currentOperationGeneration()};
    std::vector<WindowCandidateScheduler::Attempt> waiting;
    const bool waitLonger = state_.withLock([&](State& state) {
        if (!state.creationRenewalWait) return false;
        CreationRenewalWait& wait = *state.creationRenewalWait;
        if (wait.generations != generations && uptime - wait.sinceUptime < kCreationRenewalLongestWait) {
            wait.generations = generations;
            return true;
        }
        state.creationRenewalWait.reset();
        waiting = std::exchange(state.creationsAwaitingRenewal, {});
        return false;
    });
    if (waitLonger) {
        scheduleDeferredRenewalCheck();
        return;
    }
    for (const WindowCandidateScheduler::Attempt& attempt : waiting) renewCreationWithoutLaunchContext(attempt);
}

// The window manager's focus change can name a new window before the
// window's creation is taken up, under an older generation: the focus
// change's chain then holds the window and the creation's claim is refused.
// Should that chain end without placing the window (a focus change is not
// renewed when its generation goes stale), the window would wait for the
// next automatic pass; the creation is renewed instead, once the chain that
// held the window has ended.
void AutoTileController::awaitWindowHolder(const WindowCandidateScheduler::Attempt& creation, const AutomaticWindowKey& key,
                                           const std::optional<NativeWindowIdentity>& nativeIdentity) {
    const std::optional<Uuid> holder = candidateScheduler_->windowHolder(key, nativeIdentity);
    if (holder) {
        state_.withLock([&](State& state) { state.creationsAwaitingWindowHolder[*holder].push_back(creation); });
        // A holder still holding it now reports its end later, and that
        // settles the creation; one that ended meanwhile may have missed it.
        if (candidateScheduler_->windowHolder(key, nativeIdentity) == holder) {
            traceRenewalDeferred(creation, "windowClaimed");
            return;
        }
        for (const WindowCandidateScheduler::Attempt& waiting : takeCreationsAwaiting(*holder)) renewCreationRefusedItsWindow(waiting);
        return;
    }
    renewCreationRefusedItsWindow(creation);
}

std::vector<WindowCandidateScheduler::Attempt> AutoTileController::takeCreationsAwaiting(const Uuid& holder) {
    return state_.withLock([&](State& state) {
        std::vector<WindowCandidateScheduler::Attempt> waiting;
        if (const auto found = state.creationsAwaitingWindowHolder.find(holder); found != state.creationsAwaitingWindowHolder.end()) {
            waiting = std::move(found->second);
            state.creationsAwaitingWindowHolder.erase(found);
        }
        return waiting;
    });
}

// Any thread: the end of a chain reported by the scheduler.
void AutoTileController::settleCreationsRefusedTheWindowOf(const WindowCandidateScheduler::Attempt& holder, AutomaticCandidateOutcome outcome) {
    for (const WindowCandidateScheduler::Attempt& creation : takeCreationsAwaiting(holder.id)) {
        if (outcome == AutomaticCandidateOutcome::committed) {
            traceRenewalDeclined(creation, "placedByAnotherChain");
        } else {
            renewCreationRefusedItsWindow(creation);
        }
    }
}

// Under the generations now in force, which may be the refused chain's own:
// the renewal then replaces a weaker chain of the same window.
void AutoTileController::renewCreationRefusedItsWindow(const WindowCandidateScheduler::Attempt& creation) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, creation] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (!self->configuration_.eventDrivenAutoTileEnabled || !self->isCurrentlyEnabled()) {
            self->traceRenewalDeclined(creation, "autoTileStopped");
            return;
        }
        self->resubmitSupersededCreation(creation, false);
    });
}

void AutoTileController::renewCreationWithoutLaunchContext(const WindowCandidateScheduler::Attempt& attempt) {
    const WindowCandidateHint& hint = attempt.hint;
    const ManagedWindowEvent& event = hint.event;
    if (!configuration_.eventDrivenAutoTileEnabled || !isCurrentlyEnabled()) {
        traceRenewalDeclined(attempt, "autoTileStopped");
        return;
    }
    // An explicit operation since then (New Layer, the selection of the new
    // layer's empty WorkArea that follows it) leaves the window to be taken
    // in afresh, under the operation now in force: the activation it was
    // mapped with belongs to the generation that operation ended.
    if (hint.operationGeneration != layoutManager_->currentOperationGeneration()) {
        resubmitSupersededCreation(attempt, true);
        return;
    }
    const std::optional<AutomaticEnrollmentIntent> intent = layoutManager_->rebaseFocusedWindowCreationIntent(hint);
    if (!intent) {
        resubmitSupersededCreation(attempt, true);
        return;
    }
    traceDesktop("autotile.creation.activation-rebased", {{"pid", std::to_string(event.pid)}, {"windowID", windowIDOf(event)}});
    const std::optional<Uuid> attemptID =
        candidateScheduler_->submit(WindowCandidateHint{event, std::nullopt, intent->spaceGeneration, hint.operationGeneration, intent->id});
    if (!attemptID) {
        traceRenewalDeclined(attempt, "notAccepted");
        layoutManager_->removeProvisionalIntent(intent->id);
        return;
    }
    noteCreationRenewal(*attemptID);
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
void AutoTileController::resubmitSupersededCreation(const WindowCandidateScheduler::Attempt& attempt, bool onlyUnderNewGenerations) {
    const WindowCandidateHint& hint = attempt.hint;
    std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
    const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();
    const bool generationsMoved = spaceGeneration != hint.spaceGeneration || operationGeneration != hint.operationGeneration;
    if (onlyUnderNewGenerations && !generationsMoved) {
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
    noteCreationRenewal(*attemptID);
    traceDesktop("autotile.creation.resubmitted", {{"pid", std::to_string(hint.event.pid)}, {"attempt", attemptID->uuidString()}});
    registerCandidate(*attemptID, hint.event, layoutManager_->selectedSpaceID());
}

void AutoTileController::noteCreationRenewal(const Uuid& attemptID) {
    state_.withLock([&](State& state) { state.creationRenewals.insert(attemptID); });
}

void AutoTileController::traceRenewalDeferred(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) const {
    traceDesktop("autotile.creation.renewal-deferred", {{"attemptID", attempt.id.uuidString()},
                                                        {"pid", std::to_string(attempt.hint.event.pid)},
                                                        {"triggerKind", std::string(caseName(attempt.hint.event.kind))},
                                                        {"cause", cause}});
}

// Why a superseded new window is left to the automatic pass: without it a
// window the pass takes in late shows no trace of where its own events ended.
void AutoTileController::traceRenewalDeclined(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) const {
    traceDesktop("autotile.creation.renewal-declined", {{"attemptID", attempt.id.uuidString()},
                                                        {"pid", std::to_string(attempt.hint.event.pid)},
                                                        {"triggerKind", std::string(caseName(attempt.hint.event.kind))},
                                                        {"cause", cause}});
}

}  // namespace corvane
