// A committed candidate and the launch it was created in: the window may be
// handed off to the WorkArea the user launched it from at once, or its
// presentation held back while the launch may still claim it; otherwise it
// is presented as it is.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"

namespace corvane {

namespace {

constexpr double kLaunchCommitSessionAge = 3.0;
// The staged window's handoff is tried this long after it took focus, and
// a pending handoff checked again this long after the commit.
constexpr double kLaunchCommitHandoffDelay = 0.1;

}  // namespace

void AutoTileController::authorizeLaunchCandidateFocus(const ManagedWindowEvent& event) {
    if (!layoutManager_->authorizeStagedLogicalWorkAreaLaunchCandidateFocus(event)) return;
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kLaunchCommitHandoffDelay, [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto unique = self->layoutManager_->uniqueAuthorizedLaunchCandidate()) {
            if (const auto completion = self->layoutManager_->applyLogicalLaunchHandoffWithCompletion(*unique)) {
                self->completePendingLaunchPresentation(unique->sessionID, unique->destinationRevision, completion);
            }
        }
    });
}

void AutoTileController::presentCommittedCandidate(const WindowCandidateScheduler::Attempt& attempt,
                                                   const RestrictedCandidateExecutionResult::Committed& committed) {
    const RestrictedWindowCandidate& candidate = committed.candidate;
    const std::string& message = committed.message;
    const ManagedWindowEvent& event = attempt.hint.event;
    const auto presentNormally = [&] {
        if (event.launchContext) discardPendingLaunchPresentation(event.launchContext->sessionID);
        candidate.isFrameRepair() ? publishDriftRepair(committed) : publish(message);
    };
    const std::optional<WorkAreaLaunchCandidateEvidence> evidence = layoutManager_->stageLogicalWorkAreaLaunchCandidateIfNeeded(candidate, event);
    if (!evidence) return presentNormally();
    const std::optional<WorkAreaLaunchEventContext> context = layoutManager_->launchEventContext(evidence->eventObservedAtUptime, kLaunchCommitSessionAge);
    if (!context || context->sessionID != evidence->sessionID || context->destinationRevision != evidence->destinationRevision) return presentNormally();

    const bool authorized = layoutManager_->authorizeStagedLogicalWorkAreaLaunchCandidateTarget(*evidence);
    traceAutoTile("workspace.logical-launch-handoff.candidate-authorization-evaluated",
                  {{"authorization", layoutManager_->logicalLaunchAuthorizationTraceValue()},
                   {"candidateTrigger", std::string(caseName(event.kind))},
                   {"creationEventUptime", AppLog::shortestDecimalText(evidence->eventObservedAtUptime)},
                   {"destinationRevision", evidence->destinationRevision.uuidString()},
                   {"focusedTargetAuthorized", authorized ? "true" : "false"},
                   {"windowID", std::to_string(candidate.key.windowID.value_or(0))}});
    if (const auto unique = layoutManager_->uniqueAuthorizedLaunchCandidate()) {
        if (const auto completion = layoutManager_->applyLogicalLaunchHandoffWithCompletion(*unique)) return publishLogicalLaunchDestination(*completion);
    }
    if (!layoutManager_->hasPendingLogicalWorkAreaLaunchHandoff()) return presentNormally();
    std::weak_ptr<AutoTileController> weakSelf = weak_from_this();
    queue_->asyncAfter(kLaunchCommitHandoffDelay, [weakSelf, evidence = *evidence] {
        if (const auto self = weakSelf.lock()) self->runDeferredLaunchHandoffCheck(evidence);
    });
    retainPendingLaunchPresentation(*evidence, *context, message);
}

}  // namespace corvane
