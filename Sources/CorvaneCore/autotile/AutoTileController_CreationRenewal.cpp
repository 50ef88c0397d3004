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
// The longest a superseded new window waits for the focus transitions to end
// before it is renewed all the same.
constexpr double kDeferredCreationRenewalBackstop = 1.0;

// The window a creation names, as its traces give it: 0 for none.
std::string windowIDOf(const ManagedWindowEvent& event) {
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    return std::to_string(identity ? identity->windowID : 0);
}
}  // namespace

// A new window's creation or launch whose leases went stale before it could
// be placed gets one fresh chain under the generations now in force.
void AutoTileController::rebaseCreationCandidate(const WindowCandidateScheduler::Attempt& attempt) {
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
    if (layoutManager_->currentFocusTransition()) {
        deferCreationRenewal(attempt);
        return;
    }
    renewCreationWithoutLaunchContext(attempt);
}

// Every activation of a burst supersedes the creations still waiting behind
// the focus transition it ends; a renewal made now would wait behind the
// next transition and be superseded by the next activation in turn, so that
// each window of the burst was renewed once for every window after it. The
// renewal waits instead until the focus transitions are over, and each
// waiting window is renewed once, under the generations then in force. A
// backstop bounds the wait should no end of the transitions be reported.
void AutoTileController::deferCreationRenewal(const WindowCandidateScheduler::Attempt& attempt) {
    const bool armBackstop = state_.withLock([&](State& state) {
        state.creationsAwaitingRenewal.push_back(attempt);
        return !std::exchange(state.creationRenewalBackstopArmed, true);
    });
    traceDesktop("autotile.creation.renewal-deferred", {{"attemptID", attempt.id.uuidString()},
                                                        {"pid", std::to_string(attempt.hint.event.pid)},
                                                        {"triggerKind", std::string(caseName(attempt.hint.event.kind))},
                                                        {"cause", "focusTransition"}});
    if (!armBackstop) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kDeferredCreationRenewalBackstop, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->renewDeferredCreations();
    });
}

// On the queue.
void AutoTileController::renewDeferredCreations() {
    const std::vector<WindowCandidateScheduler::Attempt> waiting = state_.withLock([](State& state) {
        state.creationRenewalBackstopArmed = false;
        return std::exchange(state.creationsAwaitingRenewal, {});
    });
    for (const WindowCandidateScheduler::Attempt& attempt : waiting) renewCreationWithoutLaunchContext(attempt);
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
        resubmitSupersededCreation(attempt);
        return;
    }
    const std::optional<AutomaticEnrollmentIntent> intent = layoutManager_->rebaseFocusedWindowCreationIntent(hint);
    if (!intent) {
        resubmitSupersededCreation(attempt);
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

}  // namespace corvane
