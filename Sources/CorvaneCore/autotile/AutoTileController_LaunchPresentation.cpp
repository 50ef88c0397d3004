/*
 * Holds back the normal message of a window enrolled during a launch until a handoff claims the
 * window or the launch deadline passes with nothing left to wait for. Each launch session has at
 * most one pending record in the shared state, and removing it under the lock decides who may act
 * on it. Retaining a record starts a timer that polls after the deadline while a handoff or claim
 * is open. The deferred check and a committed handoff can finish the record sooner. A completed
 * handoff publishes its own message instead, provided its replacement destination is still
 * current.
 */
#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

namespace {

// Used when the context gives no deadline: a session started at uptime 100 then ends at 103.
constexpr double kLaunchSessionFallbackLifetime = 3.0;
constexpr double kLaunchPresentationDeadlineMargin = 0.02;
constexpr double kLaunchPresentationPollInterval = 0.05;
// With a deadline of 103, checks start near 103.02, repeat about every 0.05 seconds, and drop the
// record once the uptime is past 105.
constexpr double kLaunchPresentationGiveUpAfterDeadline = 2.0;
constexpr const char* kLaunchHandoffMessage = "Launcher window moved to the selected WorkArea.";

}  // namespace

// A newer presentation of the same session replaces the older, whose timer
// then finds another token and does nothing.
void AutoTileController::retainPendingLaunchPresentation(const WorkAreaLaunchCandidateEvidence& evidence, const WorkAreaLaunchEventContext& context,
                                                         const std::string& normalMessage) {
    const double deadline = context.sessionDeadlineUptime.value_or(context.sessionStartedAtUptime + kLaunchSessionFallbackLifetime);
    const PendingLaunchPresentation pending{uuids_->makeUuid(), context.sessionID, context.destinationRevision, deadline, evidence, normalMessage};
    state_.withLock([&](State& state) { state.pendingLaunchPresentations.insert_or_assign(context.sessionID, pending); });
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    // A deadline already past is clamped to zero, so the check still comes after the small margin
    // instead of after a negative delay.
    queue_->asyncAfter(std::max(0.0, deadline - now()) + kLaunchPresentationDeadlineMargin, [weakSelf, pending] {
        if (auto self = weakSelf.lock()) self->resolvePendingLaunchPresentationAfterDeadline(pending);
    });
}

void AutoTileController::resolvePendingLaunchPresentationAfterDeadline(const PendingLaunchPresentation& pending) {
    const bool current = state_.withLock([&](const State& state) {
        const auto stored = state.pendingLaunchPresentations.find(pending.sessionID);
        return stored != state.pendingLaunchPresentations.end() && stored->second.token == pending.token;
    });
    // A record that was completed, discarded or replaced ends this chain of checks; no timer has
    // to be cancelled.
    if (!current) return;
    const bool handoffPending = layoutManager_->hasPendingLogicalWorkAreaLaunchHandoff();
    const bool claimInFlight = layoutManager_->hasInFlightLaunchClaim(pending.sessionID, pending.destinationRevision);
    // Both must be clear. A claim in flight could still move the window after the handoff stops
    // being pending, and the normal message would then come too early.
    if (!handoffPending && !claimInFlight) {
        completePendingLaunchPresentation(pending.sessionID, pending.destinationRevision, std::nullopt);
        return;
    }
    if (now() > pending.deadlineUptime + kLaunchPresentationGiveUpAfterDeadline) {
        // A handoff that never resolves: nothing is shown.
        discardPendingLaunchPresentation(pending.sessionID);
        return;
    }
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kLaunchPresentationPollInterval, [weakSelf, pending] {
        if (auto self = weakSelf.lock()) self->resolvePendingLaunchPresentationAfterDeadline(pending);
    });
}

// One message at most: the handoff's when its replacement destination is
// current, else the normal one when the enrollment and destination stand.
void AutoTileController::completePendingLaunchPresentation(const Uuid& sessionID, const Uuid& destinationRevision,
                                                           const std::optional<LogicalLaunchHandoffCompletion>& completion) {
    // Looking up, checking and erasing share one lock, so of two callers only one gets the record.
    // A record with another destination revision stays stored for its own caller or timer.
    const std::optional<PendingLaunchPresentation> record = state_.withLock([&](State& state) -> std::optional<PendingLaunchPresentation> {
        const auto stored = state.pendingLaunchPresentations.find(sessionID);
        if (stored == state.pendingLaunchPresentations.end() || stored->second.destinationRevision != destinationRevision) return std::nullopt;
        PendingLaunchPresentation taken = std::move(stored->second);
        state.pendingLaunchPresentations.erase(stored);
        return taken;
    });
    const std::optional<Uuid> currentRevision = layoutManager_->currentLaunchDestinationRevision();
    const bool completionCurrent = completion && currentRevision == completion->replacementDestinationRevision;
    // Without a completion the normal message needs both a current destination and a standing
    // enrollment; otherwise the record is used up silently.
    if (record && !completion) {
        const bool recordCurrent = currentRevision == record->destinationRevision;
        if (recordCurrent && layoutManager_->logicalLaunchNormalEnrollmentIsCurrent(record->evidence)) publish(record->normalMessage);
        return;
    }
    // Needs no record, so a handoff is still announced after its record was discarded. If a record
    // was taken but the replacement destination is no longer current, neither message appears.
    if (completionCurrent) publishLogicalLaunchDestination(*completion);
}

void AutoTileController::discardPendingLaunchPresentation(const Uuid& sessionID) {
    state_.withLock([&](State& state) { state.pendingLaunchPresentations.erase(sessionID); });
}

// The overlay is not shown again: the handoff's own focus presented it.
void AutoTileController::publishLogicalLaunchDestination(const LogicalLaunchHandoffCompletion& completion) {
    // Checked here too because presentCommittedCandidate calls this directly, without the check in
    // completePendingLaunchPresentation.
    if (layoutManager_->currentLaunchDestinationRevision() != completion.replacementDestinationRevision) return;
    state_.withLock([](State& state) { state.lastMessage = kLaunchHandoffMessage; });
    state_.withLock([](State& state) { state.lastLoggedError.reset(); });
    // The token is fetched between the locked steps, so the state lock is not held during the call
    // into the layout manager.
    const std::optional<std::string> token = layoutManager_->refreshActivePlaceholderVisibilityToken();
    state_.withLock([&](State& state) { state.lastOverlayVisibilityToken = token; });
    log_.autoTile().info(std::string("[autotile] ") + kLaunchHandoffMessage);
}

void AutoTileController::noteLogicalLaunchHandoffCommitted(const LogicalLaunchHandoffCompletion& completion) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->async([weakSelf, completion] {
        // The record is found by the claimed revision, the one it was stored under; the
        // replacement revision is what must be current for the message to be published.
        if (auto self = weakSelf.lock()) self->completePendingLaunchPresentation(completion.sessionID, completion.claimedDestinationRevision, completion);
    });
}

void AutoTileController::runDeferredLaunchHandoffCheck(const WorkAreaLaunchCandidateEvidence& evidence) {
    // The unique candidate may belong to another session than the evidence, so its own session and
    // revision are used below. The evidence serves only when there is no such candidate. While a
    // handoff is still pending the record is left to its deadline timer.
    const std::optional<WorkAreaLaunchCandidateEvidence> unique = layoutManager_->uniqueAuthorizedLaunchCandidate();
    if (!unique) {
        if (!layoutManager_->hasPendingLogicalWorkAreaLaunchHandoff()) {
            completePendingLaunchPresentation(evidence.sessionID, evidence.destinationRevision, std::nullopt);
        }
        return;
    }
    if (const auto completion = layoutManager_->applyLogicalLaunchHandoffWithCompletion(*unique)) {
        completePendingLaunchPresentation(unique->sessionID, unique->destinationRevision, completion);
    } else if (!layoutManager_->hasPendingLogicalWorkAreaLaunchHandoff()) {
        completePendingLaunchPresentation(unique->sessionID, unique->destinationRevision, std::nullopt);
    }
}

}  // namespace corvane
