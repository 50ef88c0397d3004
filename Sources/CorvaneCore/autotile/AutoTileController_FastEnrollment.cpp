// Fast enrollment after an activation: when an activation is confirmed on
// the current Desktop, the activated application's focused window is
// enrolled within one second of arming, without waiting for a tick. One
// attempt at a time: a try right after arming, retries every 120 ms while
// the candidate is refused or not yet seen stable, and the enrollment
// itself as one automatic event once Space ownership confirms the window.
// Every armed attempt tells the completion once, on the main thread,
// whether a fast enrollment was committed for its activation.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include <cmath>

#include "CorvaneCore/autotile/AutomaticElapsedTime.hpp"

namespace corvane {

namespace {
// Seconds, counted from startedAtUptime, which is read when the attempt is armed on the queue.
// Time spent waiting before arming is not charged to it.
constexpr double kFastAttemptBudget = 1.0;
// Seconds between tries. Running promptly, tries fall at about 0, 0.12, 0.24 and so on to 0.96;
// the next, near 1.08, is past the budget. No separate timer ends an attempt, so a timeout is
// noticed by a retry and not at the one-second mark itself.
constexpr double kFastRetryDelay = 0.12;
constexpr const char* kFastFocusChanged = "focusChanged";

// A key without a window ID matches nothing, not even an equal key: two keys with pid 40 and no ID
// count as different windows.
bool sameFastWindow(const AutomaticWindowKey& first, const AutomaticWindowKey& second) {
    return first.pid == second.pid && first.windowID && second.windowID && *first.windowID == *second.windowID;
}
}  // namespace

// notifyFastCompletion copies the function when it posts a notice, so a replacement set here
// serves later notices while one already posted still calls the older function.
void AutoTileController::setFastEnrollmentCompletion(FastEnrollmentCompletion completion) {
    state_.withLock([&](State& state) { state.fastEnrollmentCompletion = std::move(completion); });
}

// The token is made on the queue, in order with the other controller work, and handed over on the
// main thread. If the controller is gone before the queued block runs, onCompleted is not called.
void AutoTileController::noteApplicationActivation(std::function<void(std::optional<AutomaticActivationToken>)> onCompleted) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, onCompleted = std::move(onCompleted)] {
        auto self = weakSelf.lock();
        if (!self) return;
        const std::optional<AutomaticActivationToken> token = self->noteApplicationActivationOnQueue();
        self->runtime_.mainQueue()->async([onCompleted, token] {
            if (onCompleted) onCompleted(token);
        });
    });
}

std::optional<AutomaticActivationToken> AutoTileController::noteApplicationActivationOnQueue() {
    // The new activation is noted before the older attempt is ended below. The token may be empty;
    // the rest of the work is done either way.
    const std::optional<AutomaticActivationToken> token = layoutManager_->noteAutomaticApplicationActivation();
    if (configuration_.eventDrivenAutoTileEnabled) {
        candidateScheduler_->invalidate(layoutManager_->currentSpaceGeneration(), std::nullopt);
        rebaseSpaceTransferDiscoveryIfNeeded("applicationActivation");
        submitManagedWindowEvent(ManagedWindowEvent{ManagedWindowEventKind::applicationActivated, 0, now()});
    }
    // An attempt still stored here belongs to an earlier activation and is answered with false.
    // Without event-driven work a full scan is forced as well, even when no attempt was stored.
    endFastAttempt(!configuration_.eventDrivenAutoTileEnabled);
    return token;
}

// Setting the flag and taking the attempt out share one lock, so a try on the queue sees the
// attempt either still stored or gone. Whoever takes it out owes the answer, which is given after
// the lock is released.
void AutoTileController::endFastAttempt(bool setForceFullScan) {
    const std::optional<FastAttempt> ended = state_.withLock([&](State& state) {
        if (setForceFullScan) state.forceFullScan = true;
        return std::exchange(state.fastAttempt, std::nullopt);
    });
    if (ended) notifyFastAttemptCompletion(*ended, false);
}

// Routes a confirmed activation: event-driven work gets an event and an immediate false, since no
// attempt is armed. Otherwise the answer is left to armFastAttempt when the fast path is on and an
// anchor exists, and is false here when not.
void AutoTileController::noteConfirmedSameDesktopActivation(const AutomaticActivationToken& activation, std::int32_t targetPID) {
    const bool eventDriven = configuration_.eventDrivenAutoTileEnabled;
    const ManagedWindowEvent event{eventDriven ? ManagedWindowEventKind::applicationActivated : ManagedWindowEventKind::focusedWindowChanged, targetPID,
                                   now()};
    if (eventDriven) {
        submitManagedWindowEvent(event);
        notifyFastCompletion(activation, false);
        return;
    }
    // Captured before the fast path conditions are looked at, so the intent is kept even when no
    // attempt follows.
    layoutManager_->captureAutomaticEnrollmentIntent(event);
    if (configuration_.confirmedFastEnrollmentEnabled && isCurrentlyEnabled()) {
        // The anchor is taken before the hop to the queue. Arming and every later try compare
        // against it, so focus that moves while the block waits is noticed instead of being taken
        // as the starting point.
        if (std::shared_ptr<ManagedWindow> anchor = layoutManager_->automaticFastFocusAnchor(targetPID)) {
            std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
            queue_->async([weakSelf, activation, targetPID, anchor] {
                if (auto self = weakSelf.lock()) self->armFastAttempt(activation, targetPID, anchor);
            });
            return;
        }
    }
    notifyFastCompletion(activation, false);
}

// On the queue.
void AutoTileController::armFastAttempt(const AutomaticActivationToken& activation, std::int32_t targetPID, const std::shared_ptr<ManagedWindow>& anchor) {
    // Asked again because the controller may have been stopped between the caller's check and this
    // block.
    if (!isCurrentlyEnabled() || !configuration_.confirmedFastEnrollmentEnabled) {
        notifyFastCompletion(activation, false);
        return;
    }
    if (!layoutManager_->automaticFastFocusAnchorIsCurrent(*anchor, targetPID)) {
        layoutManager_->abortFastPath();
        recordFastPath("rejected", kFastFocusChanged);
        notifyFastCompletion(activation, false);
        return;
    }
    // When arming is refused here, no outcome is recorded, so the last recorded one still
    // describes something earlier.
    if (!layoutManager_->armFastPath(activation, targetPID)) {
        notifyFastCompletion(activation, false);
        return;
    }
    const FastAttempt attempt{activation, targetPID, now(), anchor, std::nullopt};
    TraceDetails details = fastDetails(attempt, std::nullopt, std::nullopt);
    // fastDetails reads the clock again and might report a millisecond or more; the armed trace is
    // the zero point, so the value is set outright.
    details["elapsedMs"] = "0";
    traceAutoTile("autotile.fast.armed", std::move(details));
    recordFastPath("armed", std::nullopt);
    // Must come before the first try, which reads the attempt from the state and returns at once
    // if none is stored.
    state_.withLock([&](State& state) { state.fastAttempt = attempt; });
    tryFastEnrollment();
}

// On the queue. Each check below ends the try; the first that applies wins.
void AutoTileController::tryFastEnrollment() {
    // Works on a copy so the lock is not held across the calls into the layout manager. A stopped
    // controller or an ended attempt gives nothing, and the try stops without scheduling another.
    std::optional<FastAttempt> stored = state_.withLock([](const State& state) {
        return state.enabled ? state.fastAttempt : std::nullopt;
    });
    if (!stored) return;
    FastAttempt attempt = *stored;
    // Claims the attempt before recording or telling anything. If main has already ended it, this
    // does nothing, so the completion is not told twice and the recorded outcome is left alone.
    const auto endAttempt = [&](const std::string& outcome, const std::optional<std::string>& reason) {
        if (!takeFastAttempt(attempt.activation)) return;
        recordFastPath(outcome, reason);
        notifyFastAttemptCompletion(attempt, false);
    };

    // One reading serves both the budget check and the observation below, so both judge the try at
    // the same moment.
    const double uptime = now();
    // Exactly the budget still tries.
    if (uptime - attempt.startedAtUptime > kFastAttemptBudget + kAutomaticElapsedSlack) return endAttempt("timeout", std::nullopt);
    if (!layoutManager_->isActivationCurrent(attempt.activation)) return endAttempt("rejected", "staleActivation");
    if (layoutManager_->automaticFastPathShouldAbort()) {
        layoutManager_->resetFastObservation();
        return endAttempt("transaction-withheld", std::string(caseName(layoutManager_->automaticFastPathAbortReason())));
    }
    if (!layoutManager_->automaticFastFocusAnchorIsCurrent(*attempt.focusAnchor, attempt.targetPID)) return abortFastAttempt(attempt, kFastFocusChanged);
    // Skipped until some try has built a candidate. After that, focus must still match that
    // candidate as well as the anchor.
    if (attempt.firstCandidate && !layoutManager_->confirmedFocusedWindowMatchesFastCandidate(*attempt.firstCandidate, attempt.targetPID)) {
        return abortFastAttempt(attempt, kFastFocusChanged);
    }

    const FastEnrollmentCandidateResult built = layoutManager_->confirmedEnrollmentCandidate(attempt.activation, attempt.targetPID);
    // A rejected candidate does not end the attempt. The observation is reset, so stability has to
    // be shown afresh, and the retry goes on until the budget runs out. A first candidate stored
    // earlier stays and still binds later tries.
    if (const auto* rejection = std::get_if<FastEnrollmentRejection>(&built)) {
        const std::string reason(caseName(*rejection));
        traceAutoTile("autotile.fast.candidate-rejected", fastDetails(attempt, std::nullopt, reason));
        recordFastPath("rejected", reason);
        layoutManager_->resetFastObservation();
        return scheduleFastRetry(attempt);
    }
    const auto& candidate = std::get<ConfirmedEnrollmentCandidate>(built);
    if (!attempt.firstCandidate) {
        // Written to the stored attempt, not to this try's copy, so the next try is the first to
        // compare against it. The activation is compared because the attempt may have been ended
        // or replaced since it was copied.
        state_.withLock([&](State& state) {
            if (state.fastAttempt && state.fastAttempt->activation == attempt.activation) state.fastAttempt->firstCandidate = candidate;
        });
    } else if (!sameFastWindow(attempt.firstCandidate->key, candidate.key)) {
        return abortFastAttempt(attempt, kFastFocusChanged);
    }

    const std::string signature = layoutManager_->confirmedEnrollmentSignature(candidate, attempt.activation);
    const std::optional<AutomaticSpaceOwnershipLease> lease = layoutManager_->observeFastCandidate(
        attempt.activation, candidate, signature, uptime, layoutManager_->currentOperationGeneration());
    // No lease yet usually means another try: a first sighting, a changed signature and plain
    // waiting all lead to the retry below. Only an aborted observation ends the attempt.
    if (!lease) {
        using Progress = AutoTileSpaceOwnership::FastObservationProgress;
        switch (layoutManager_->fastObservationProgress()) {
            case Progress::firstObservation:
                traceAutoTile("autotile.fast.first-observation", fastDetails(attempt, candidate.key.windowID, std::nullopt));
                break;
            case Progress::observationReset:
                traceAutoTile("autotile.fast.observation-reset", fastDetails(attempt, candidate.key.windowID, "signatureChanged"));
                break;
            case Progress::aborted:
                return endAttempt("rejected", kFastFocusChanged);
            case Progress::waiting:
            case Progress::confirmed:
                break;
        }
        return scheduleFastRetry(attempt);
    }

    // Ended meanwhile from main (a Space transition), and answered there.
    if (!takeFastAttempt(attempt.activation)) return;
    // The attempt is no longer stored, so pending retries and endFastAttempt cannot reach it. From
    // here performFastEnrollment owes the completion its answer.
    traceAutoTile("autotile.fast.confirmed", fastDetails(attempt, candidate.key.windowID, std::nullopt));
    recordFastPath("confirmed", std::nullopt);
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    workspaceEventLoop_->submit(WorkspaceEventKind::activation, [weakSelf, attempt, candidate](const WorkspaceEvent& event) {
        if (auto self = weakSelf.lock()) self->performFastEnrollment(attempt, candidate, event);
    });
}

// The layout manager's fast path is aborted even when the attempt was already taken by someone
// else; only the trace, the record and the answer depend on winning it.
void AutoTileController::abortFastAttempt(const FastAttempt& attempt, const std::string& reason) {
    layoutManager_->abortFastPath();
    if (!takeFastAttempt(attempt.activation)) return;
    const std::optional<std::int64_t> windowID = attempt.firstCandidate ? attempt.firstCandidate->key.windowID : std::nullopt;
    traceAutoTile("autotile.fast.aborted", fastDetails(attempt, windowID, reason));
    recordFastPath("rejected", reason);
    notifyFastAttemptCompletion(attempt, false);
}

// A try works on a copy of the attempt while main may end the stored one
// (and answer its completion); only the one that takes it out answers.
bool AutoTileController::takeFastAttempt(const AutomaticActivationToken& activation) {
    return state_.withLock([&](State& state) {
        // The activation must match, so a try for an older activation cannot remove a newer
        // attempt.
        if (!state.fastAttempt || !(state.fastAttempt->activation == activation)) return false;
        state.fastAttempt.reset();
        return true;
    });
}

void AutoTileController::scheduleFastRetry(const FastAttempt& attempt) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    // Captures only the activation, because the next try needs the stored attempt with any first
    // candidate written since. Timers are not cancelled; one whose attempt has ended or been
    // replaced finds no match and does nothing.
    queue_->asyncAfter(kFastRetryDelay, [weakSelf, activation = attempt.activation] {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool current = self->state_.withLock([&](const State& state) { return state.fastAttempt && state.fastAttempt->activation == activation; });
        if (current) self->tryFastEnrollment();
    });
}

// On the workspace event loop; the bookkeeping returns to the queue.
void AutoTileController::performFastEnrollment(const FastAttempt& attempt, const ConfirmedEnrollmentCandidate& candidate, const WorkspaceEvent& event) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    const std::optional<std::int64_t> windowID = candidate.key.windowID;
    try {
        // A message means the enrollment was committed, and no message means it was withheld. The
        // test is whether a value is present, so even an empty text would count as committed.
        const std::optional<std::string> message =
            automaticCoordinator_->performConfirmedFocusedEnrollment(attempt.activation, attempt.targetPID, event, layoutManager_->automaticModel());
        queue_->async([weakSelf, attempt, windowID, message] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (message) {
                self->publish(*message);
                self->traceAutoTile("autotile.fast.committed", self->fastDetails(attempt, windowID, std::nullopt));
                self->recordFastPath("committed", std::nullopt);
            } else {
                self->traceAutoTile("autotile.fast.transaction-withheld", self->fastDetails(attempt, windowID, "leaseOrBoundary"));
                self->recordFastPath("transaction-withheld", "leaseOrBoundary");
            }
            self->notifyFastAttemptCompletion(attempt, message.has_value());
        });
    } catch (const std::exception& error) {
        // The text and the refusal flag are worked out here because the exception lives only as
        // long as this handler, while the queued block runs later.
        const std::string description = describeForUser(error, configuration_.desktopWords);
        const bool isRefusal = isAutomaticWorkRefusal(error);
        queue_->async([weakSelf, attempt, description, isRefusal] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->record(description, isRefusal);
            self->traceAutoTile("autotile.fast.transaction-withheld", self->fastDetails(attempt, std::nullopt, "error"));
            self->recordFastPath("transaction-withheld", "error");
            self->notifyFastAttemptCompletion(attempt, false);
        });
    }
}

// The function is copied under the lock but runs on the main thread without it, so a completion
// may call setFastEnrollmentCompletion without meeting a held lock. With none set, nothing is
// posted.
void AutoTileController::notifyFastCompletion(const AutomaticActivationToken& activation, bool succeeded) {
    FastEnrollmentCompletion completion = state_.withLock([](const State& state) { return state.fastEnrollmentCompletion; });
    if (!completion) return;
    runtime_.mainQueue()->async([completion, activation, succeeded] { completion(activation, succeeded); });
}

// Both fields are replaced together. An empty reason clears the old one: "armed" after "rejected"
// with "focusChanged" leaves "armed" and no reason.
void AutoTileController::recordFastPath(const std::string& outcome, const std::optional<std::string>& reason) {
    state_.withLock([&](State& state) {
        state.lastFastPathOutcome = outcome;
        state.lastFastPathReason = reason;
    });
}

TraceDetails AutoTileController::fastDetails(const FastAttempt& attempt, std::optional<std::int64_t> windowID,
                                             const std::optional<std::string>& reason) const {
    // Never negative, and cut to whole milliseconds: 0.1239 seconds is reported as 123.
    const double elapsed = std::max(0.0, now() - attempt.startedAtUptime);
    TraceDetails details{{"activationID", attempt.activation.id.uuidString()},
                         {"pid", std::to_string(attempt.targetPID)},
                         {"spaceID", std::to_string(attempt.activation.sourceSpaceID)},
                         {"elapsedMs", std::to_string(static_cast<std::int64_t>(std::trunc(elapsed * 1000)))}};
    if (windowID) details["windowID"] = std::to_string(*windowID);
    if (reason) details["reason"] = *reason;
    return details;
}

}  // namespace corvane
