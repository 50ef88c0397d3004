// Space-transfer discovery: after an authoritative change of the active
// Space, a short session of captures looks for managed windows that now
// show on another visible Desktop than their model's, and hands each to the
// candidate pipeline as a `spaceTransferDiscovered` event. Sessions belong
// to the Space and operation generations they were armed at; the
// generations are read afresh at every step, so a Space change racing an
// attempt is caught at the next check. Every attempt the coordinator hands
// over is completed exactly once (unless the controller is gone).

#include "CorvaneCore/autotile/AutoTileController.hpp"

namespace corvane {

namespace {

using DiscoveryAttempt = SpaceTransferDiscoveryCoordinator::Attempt;

std::string discoveryNumber(std::uint64_t value) { return std::to_string(value); }

TraceDetails discoveryAttemptDetails(const DiscoveryAttempt& attempt) {
    return {{"attempt", std::to_string(attempt.attemptNumber)}, {"sessionID", attempt.session.id.uuidString()}};
}

}  // namespace

void AutoTileController::reconcileAutomaticSpaceTransition(bool armTransferDiscovery) {
    if (configuration_.eventDrivenAutoTileEnabled) {
        const std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
        const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();
        candidateScheduler_->invalidate(spaceGeneration, std::nullopt);
        if (armTransferDiscovery) {
            if (configuration_.canonicalIdentityEnabled && configuration_.candidateScopedCaptureEnabled) {
                const std::optional<SpaceTransferDiscoveryCoordinator::Session> session = spaceTransferDiscovery_->arm(spaceGeneration, operationGeneration);
                traceAutoTile("autotile.space-transfer-discovery.armed", {{"operationGeneration", discoveryNumber(operationGeneration)},
                                                                          {"sessionID", session ? session->id.uuidString() : "none"},
                                                                          {"spaceGeneration", discoveryNumber(spaceGeneration)}});
            } else {
                spaceTransferDiscovery_->invalidate(spaceGeneration, operationGeneration);
            }
        } else {
            rebaseSpaceTransferDiscoveryIfNeeded("selectedDesktopConvergence");
        }
        submitManagedWindowEvent(ManagedWindowEvent{ManagedWindowEventKind::windowVisibilityChanged, 0, now()});
    }
    endFastAttempt(!configuration_.eventDrivenAutoTileEnabled);
}

void AutoTileController::rebaseSpaceTransferDiscoveryIfNeeded(const std::string& reason) {
    const std::optional<SpaceTransferDiscoveryCoordinator::Session> pending = spaceTransferDiscovery_->currentSession();
    if (!pending) return;
    const std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
    const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();
    if (pending->spaceGeneration == spaceGeneration && pending->operationGeneration == operationGeneration) return;
    const std::optional<SpaceTransferDiscoveryCoordinator::Session> session = spaceTransferDiscovery_->rebase(spaceGeneration, operationGeneration);
    if (!session) return;
    traceAutoTile("autotile.space-transfer-discovery.rebased", {{"operationGeneration", discoveryNumber(session->operationGeneration)},
                                                                {"reason", reason},
                                                                {"sessionID", session->id.uuidString()},
                                                                {"spaceGeneration", discoveryNumber(session->spaceGeneration)}});
}

// On the controller's queue, from the coordinator.
void AutoTileController::runSpaceTransferDiscoveryAttempt(const DiscoveryAttempt& attempt) {
    if (!spaceTransferDiscoveryIsConfigured() || !isCurrentlyEnabled()) {
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Abandoned{});
        return;
    }
    if (layoutManager_->currentFocusTransition()) {
        TraceDetails details = discoveryAttemptDetails(attempt);
        details["reason"] = "focusTransition";
        traceAutoTile("autotile.space-transfer-discovery.deferred", std::move(details));
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Deferred{});
        return;
    }
    const std::uint64_t spaceGeneration = layoutManager_->currentSpaceGeneration();
    const std::uint64_t operationGeneration = layoutManager_->currentOperationGeneration();
    if (attempt.session.spaceGeneration != spaceGeneration || attempt.session.operationGeneration != operationGeneration) {
        TraceDetails details = discoveryAttemptDetails(attempt);
        details["actualOperationGeneration"] = discoveryNumber(operationGeneration);
        details["actualSpaceGeneration"] = discoveryNumber(spaceGeneration);
        details["expectedOperationGeneration"] = discoveryNumber(attempt.session.operationGeneration);
        details["expectedSpaceGeneration"] = discoveryNumber(attempt.session.spaceGeneration);
        details["reason"] = "generationMismatch";
        traceAutoTile("autotile.space-transfer-discovery.superseded", std::move(details));
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Abandoned{});
        return;
    }
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    workspaceEventLoop_->submit(WorkspaceEventKind::accessibility, [weakSelf, attempt](const WorkspaceEvent& event) {
        if (auto self = weakSelf.lock()) self->performSpaceTransferDiscoveryAttempt(attempt, event);
    });
}

// On the workspace event loop; the outcome goes back to the controller's queue.
void AutoTileController::performSpaceTransferDiscoveryAttempt(const DiscoveryAttempt& attempt, const WorkspaceEvent& event) {
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    try {
        const SpaceTransferDiscoveryCaptureResult result = automaticCoordinator_->performSpaceTransferDiscovery(
            event, attempt.session.spaceGeneration, attempt.session.operationGeneration, layoutManager_->automaticModel());
        queue_->async([weakSelf, attempt, result] {
            if (auto self = weakSelf.lock()) self->finishSpaceTransferDiscoveryAttempt(attempt, result);
        });
    } catch (const std::exception& error) {
        const std::string description = error.what();
        queue_->async([weakSelf, attempt, description] {
            auto self = weakSelf.lock();
            if (!self) return;
            TraceDetails details = discoveryAttemptDetails(attempt);
            details["reason"] = description;
            self->traceAutoTile("autotile.space-transfer-discovery.retry", std::move(details));
            self->spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Retry{description});
        });
    }
}

void AutoTileController::finishSpaceTransferDiscoveryAttempt(const DiscoveryAttempt& attempt, const SpaceTransferDiscoveryCaptureResult& result) {
    using Result = SpaceTransferDiscoveryCaptureResult;
    const std::optional<SpaceTransferDiscoveryCoordinator::Session> pending = spaceTransferDiscovery_->currentSession();
    const bool stillCurrent = isCurrentlyEnabled() && pending && pending->id == attempt.session.id &&
                              attempt.session.spaceGeneration == layoutManager_->currentSpaceGeneration() &&
                              attempt.session.operationGeneration == layoutManager_->currentOperationGeneration();
    if (!stillCurrent) {
        abandonSupersededAttempt(attempt);
        return;
    }
    if (const auto* found = result.as<Result::Candidates>()) {
        for (const SpaceTransferDiscoveryCandidate& candidate : found->list) {
            const ProcessInstanceIdentity& process = candidate.nativeIdentity.process;
            ManagedWindowEvent event{ManagedWindowEventKind::spaceTransferDiscovered, process.pid, now()};
            event.routingHint = WindowCandidateRoutingHint{.pid = process.pid,
                                                           .process = process,
                                                           .address = WindowServerAddress{process.pid, candidate.nativeIdentity.windowID},
                                                           .evidence = WindowCandidateRoutingEvidence::spaceTransferDiscovery};
            submitManagedWindowEvent(event);
        }
        const auto count = static_cast<std::int64_t>(found->list.size());
        TraceDetails details = discoveryAttemptDetails(attempt);
        details["candidateCount"] = std::to_string(count);
        traceAutoTile("autotile.space-transfer-discovery.captured", std::move(details));
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Captured{count});
    } else if (const auto* unavailable = result.as<Result::Unavailable>()) {
        TraceDetails details = discoveryAttemptDetails(attempt);
        details["reason"] = unavailable->reason;
        traceAutoTile("autotile.space-transfer-discovery.retry", std::move(details));
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Retry{unavailable->reason});
    } else if (result.as<Result::FocusTransition>()) {
        spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Deferred{});
    } else {
        abandonSupersededAttempt(attempt);
    }
}

// An explicit operation begun while the capture ran (an observed focus
// change is one) moves the operation generation; the rebase when focus
// transitions become idle carries the session past it. When the capture
// ends before that rebase, ending the session here would lose a window just
// sent to the shown Desktop, so the session still pending at the attempt's
// generations is rebased now. The rebase forgets the attempt and starts a
// new one, so the completion below is then ignored; without a rebase it
// ends the session.
void AutoTileController::abandonSupersededAttempt(const DiscoveryAttempt& attempt) {
    const std::optional<SpaceTransferDiscoveryCoordinator::Session> pending = spaceTransferDiscovery_->currentSession();
    if (isCurrentlyEnabled() && pending && *pending == attempt.session) rebaseSpaceTransferDiscoveryIfNeeded("attemptSuperseded");
    spaceTransferDiscovery_->complete(attempt, SpaceTransferDiscoveryCoordinator::Abandoned{});
}

}  // namespace corvane
