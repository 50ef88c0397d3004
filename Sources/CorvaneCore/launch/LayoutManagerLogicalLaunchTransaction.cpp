// The launch handoff transaction itself: revalidate, lease, claim, move,
// arm, focus, check what will be published, complete, and clear the
// directional intent that pointed at the destination; or reject before the
// claim, or fail after it through the rollback.

#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransactionQueue.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchPostCommitLease.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// A key without a window ID is logged as "0", so the trace field is present either way.
std::string launchTransactionWindowID(const AutomaticWindowKey& key) { return key.windowID ? std::to_string(*key.windowID) : "0"; }

// A stable, readable name of the error's type.
std::string launchTransactionErrorTypeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        int status = 0;
        // On success the demangler returns a buffer from malloc that the caller must free, and
        // sets status to 0. On failure the mangled name is used as it is.
        char* demangled = abi::__cxa_demangle(typeid(thrown).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : typeid(thrown).name();
        // Freed only after the text was copied into name. When demangling failed the pointer is
        // null, which free accepts.
        std::free(demangled);
        // Keeps what follows the last "::", so corvane::LogicalLaunchHandoffError is logged as
        // LogicalLaunchHandoffError. A name without a namespace stays whole.
        if (const auto separator = name.rfind("::"); separator != std::string::npos) name = name.substr(separator + 2);
        return name;
    } catch (...) {
        return "unknown";
    }
}

// Rethrowing is the way to look inside an exception_ptr. Only a LogicalLaunchHandoffError has a
// case to report; for other errors the empty result makes the failure trace fall back to
// "effect-or-model-error".
std::optional<LogicalLaunchHandoffError::Case> launchTransactionHandoffCase(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LogicalLaunchHandoffError& handoff) {
        return handoff.kind();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// What a claimed attempt holds for its end, success or failure.
struct LayoutManagerLogicalLaunchTransaction::ClaimedAttempt {
    // Borrowed, like the candidate below, from the call that runs the transaction, so an attempt
    // must not outlive that call.
    const WorkAreaLaunchCandidateEvidence& evidence;
    const RestrictedWindowCandidate& candidate;
    WorkAreaLaunchClaimLease claim;
    std::string bundleIdentifier;
    // This and the anchor below are read after the claim succeeds and before the move, so the
    // rollback receives the values that stood before the launch changed anything.
    std::optional<LogicalWorkAreaFocus> priorLogicalFocus;
    std::optional<WorkAreaNavigationAnchor> priorNavigationAnchor;
    // At most one of these two is set. A commit means the move returned, an applyFailure that it
    // threw after something may have changed. With neither, the move failed before changing
    // anything and the rollback gets no memento.
    std::optional<LogicalLaunchHandoffCommit> commit{};
    std::optional<LogicalLaunchApplyFailure> applyFailure{};
};

// The constructor is private, which rules out std::make_shared. Ownership by a shared_ptr from the
// start is what enable_shared_from_this relies on.
std::shared_ptr<LayoutManagerLogicalLaunchTransaction> LayoutManagerLogicalLaunchTransaction::make(Collaborators collaborators) {
    return std::shared_ptr<LayoutManagerLogicalLaunchTransaction>(new LayoutManagerLogicalLaunchTransaction(std::move(collaborators)));
}

std::shared_ptr<LayoutModelAccess> LayoutManagerLogicalLaunchTransaction::manager() const { return c_.layoutManager ? c_.layoutManager() : nullptr; }

// The answer holds only for the moment of the call, so it is asked again after steps during which
// the claim could have lapsed.
bool LayoutManagerLogicalLaunchTransaction::claimIsCurrent(const WorkAreaLaunchClaimLease& claim) const {
    return c_.arbiter->isCurrent(claim, c_.arbiterNow());
}

// Turns a refused claim into what becomes of the launch authority: an expired or ownerless
// candidate releases it, a stale authority invalidates it. For other refusals there is no
// resolution, and the caller gets an empty one.
std::optional<LaunchTerminalResolution> LayoutManagerLogicalLaunchTransaction::terminalResolution(const WorkAreaLaunchClaimAttempt& attempt,
                                                                                                  const WorkAreaLaunchCandidateEvidence& evidence) {
    using Refusal = WorkAreaLaunchClaimAttempt::Refusal;
    // Built from the evidence, because without a lease there is no claim to take the session and
    // revision from. The ends after a claim build theirs from the claim.
    const LaunchAuthorityKey key{evidence.sessionID, evidence.sessionID, evidence.destinationRevision};
    if (attempt.is(Refusal::expired) || attempt.is(Refusal::invalidCandidateNoOwner)) return LaunchTerminalResolution::release(key);
    if (attempt.is(Refusal::staleAuthority)) return LaunchTerminalResolution::invalidate(key);
    return std::nullopt;
}

// The end for attempts that never reached the arbiter's claim. Nothing was moved or focused, so no
// rollback runs. The arbiter still classifies the candidate, even when the layout manager is gone
// and the trace is skipped, because the terminal resolution depends on it.
LogicalLaunchAttemptResult LayoutManagerLogicalLaunchTransaction::rejectLogicalLaunch(const WorkAreaLaunchCandidateEvidence& evidence,
                                                                                      const std::string& reason) {
    if (const auto layout = manager()) {
        layout->collaborators().log.trace("workspace.logical-launch-handoff.rejected", {}, {{"reason", reason}}, layout->collaborators().log.autoTile());
    }
    const auto classification = c_.arbiter->classifyRejectedCandidate(evidence, c_.uptime(), kMaximumSessionAge, kMaximumCandidateAge);
    return {.completion = std::nullopt, .terminalResolution = terminalResolution(classification, evidence)};
}

// Must be called from outside the model queue. Each model step is a separate visit to that queue,
// so the state can change between two of them; that is why the claim's currency is tested again
// after arming and after focusing. Up to the claim a failure is a plain rejection. After it, each
// failure goes through failClaimedLogicalLaunch with the name of its stage.
LogicalLaunchAttemptResult LayoutManagerLogicalLaunchTransaction::performLogicalLaunchHandoffWithCompletion(
    const WorkAreaLaunchCandidateEvidence& evidence, const ExplicitWorkspaceOperationCapability& capability) {
    const auto layout = manager();
    if (!layout) return rejectLogicalLaunch(evidence, "candidate-revalidation");
    const auto candidate = onModelQueue(*layout, [&] { return revalidatedLogicalLaunchCandidate(evidence); });
    if (!candidate || !candidate->runtimeWindow) return rejectLogicalLaunch(evidence, "candidate-revalidation");
    const std::string bundleIdentifier = candidate->runtimeWindow->bundleIdentifier();
    if (bundleIdentifier.empty()) return rejectLogicalLaunch(evidence, "candidate-revalidation");
    // Both leases are taken before the claim, since the arbiter judges the evidence against the
    // source and the target together.
    const auto leases = onModelQueue(*layout, [&] { return logicalLaunchManagementLeases(*candidate, evidence.destinationRevision); });
    if (!leases) return rejectLogicalLaunch(evidence, "management-or-destination-lease");

    const WorkAreaLaunchClaimAttempt attempt =
        c_.arbiter->attemptClaim(evidence, leases->source, leases->target, c_.uptime(), kMaximumSessionAge, kMaximumCandidateAge);
    const WorkAreaLaunchClaimLease* claim = attempt.lease();
    // This refusal does not go through rejectLogicalLaunch: the attempt already carries the
    // arbiter's reason, so a second classification is not needed.
    if (!claim) {
        layout->collaborators().log.trace("workspace.logical-launch-handoff.rejected", {}, {{"reason", "claim-rejected"}},
                                         layout->collaborators().log.autoTile());
        return {.completion = std::nullopt, .terminalResolution = terminalResolution(attempt, evidence)};
    }
    ClaimedAttempt claimed{.evidence = evidence,
                           .candidate = *candidate,
                           .claim = *claim,
                           .bundleIdentifier = bundleIdentifier,
                           .priorLogicalFocus = c_.logicalFocus->focus(),
                           .priorNavigationAnchor = c_.anchor->anchor()};
    const auto focusUnconfirmed = [] { return std::make_exception_ptr(LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::focusUnconfirmed)); };

    try {
        claimed.commit = onModelQueue(*layout, [&] { return applyLogicalLaunchHandoff(claimed.claim, *candidate, capability); });
    } catch (const LogicalLaunchApplyFailure& failure) {
        claimed.applyFailure = failure;
        return failClaimedLogicalLaunch(claimed, "apply", failure.underlying);
    } catch (...) {
        return failClaimedLogicalLaunch(claimed, "apply", std::current_exception());
    }
    // The commit is present here, since both handlers above return.
    const LogicalLaunchHandoffCommit& commit = *claimed.commit;

    const auto identity = commit.window->nativeWindowIdentity();
    // The order matters: the arbiter is told which window's focus to expect before the focus is
    // attempted, and the claim is tested last so that a lapse during arming is noticed too.
    if (!identity || !c_.arbiter->armExpectedClaimFocus(claimed.claim, *identity, c_.uptime()) || !claimIsCurrent(claimed.claim)) {
        return failClaimedLogicalLaunch(claimed, "arm-focus", focusUnconfirmed());
    }
    const LogicalLaunchRollbackMemento& memento = commit.rollbackMemento;
    // Topology and geometries come from the memento, not from a fresh reading, so the focus step
    // can refuse when the desktop has changed since the move recorded them.
    const auto transition = focusLogicalLaunchWindow(commit.window, commit.sourceSpace, commit.targetSpace, memento.topology, memento.sourceGeometry,
                                                     memento.targetGeometry, claimed.claim, capability);
    // Without a transition the focus step has already closed whatever it opened. With one, the
    // claim lapsed meanwhile and the open transition has to be finished here.
    if (!transition || !claimIsCurrent(claimed.claim)) {
        // A rolled-back window keeps no launch focus, lease or late
        // presentation; a transition already superseded is left alone.
        if (transition) layout->modelFocusTransitions().finishFocusTransition(*transition);
        return failClaimedLogicalLaunch(claimed, "focus", focusUnconfirmed());
    }
    // The last look before publishing, on the model queue. The transition is still open at this
    // point, so a failed check finishes it before the rollback starts.
    if (!onModelQueue(*layout, [&] { return logicalLaunchPublicationPostconditions(commit, *candidate); })) {
        layout->modelFocusTransitions().finishFocusTransition(*transition);
        return failClaimedLogicalLaunch(claimed, "publication-postconditions", focusUnconfirmed());
    }
    return commitLogicalLaunch(claimed, *transition);
}

// Runs only with a commit present and an open transition. The arbiter's completion is the point of
// no return: before it a failure still rolls back, after it the logical focus and the anchor are
// switched to the replacement destination.
LogicalLaunchAttemptResult LayoutManagerLogicalLaunchTransaction::commitLogicalLaunch(const ClaimedAttempt& attempt, FocusTransitionID transition) {
    const auto layout = manager();
    const LogicalLaunchHandoffCommit& commit = *attempt.commit;
    const NativeWindowIdentity identity = *commit.window->nativeWindowIdentity();
    // Directional intent captured before the placement is stale from here on.
    c_.logicalFocus->generation().mutate([] {});
    const LogicalLaunchFocusVerification verification{.nativeIdentity = identity, .transitionID = transition, .verifiedAtUptime = c_.uptime()};

    // The completion runs while the store's lock is held, so the lease cannot change between the
    // ownership check and the arbiter's answer. A missing lease does not stop the completion; only
    // a lease that belongs to another claim does.
    const std::optional<LogicalLaunchPostCommitLease> postCommit =
        c_.focusTransactions->withLockedLease(transition, [&](LogicalLaunchFocusTransactionLease* lease) -> std::optional<LogicalLaunchPostCommitLease> {
            // Another claim's lease on this transition: the focus is not this launch's.
            if (lease && lease->launchClaim != attempt.claim) return std::nullopt;
            auto completed = c_.arbiter->completeSuccess(attempt.claim, identity, attempt.bundleIdentifier, verification, c_.uptime());
            // Recorded only when the arbiter accepted, and under the same lock, so nobody who
            // takes that lock finds the launch completed with the revision still unset.
            if (completed && lease) lease->completedDestinationRevision = completed->replacementDestination.revision;
            return completed;
        });
    if (!postCommit) {
        if (layout) layout->modelFocusTransitions().finishFocusTransition(transition);
        return failClaimedLogicalLaunch(attempt, "complete",
                                        std::make_exception_ptr(LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::focusUnconfirmed)));
    }

    const WorkAreaLaunchDestination& replacement = postCommit->replacementDestination;
    // Done only after the arbiter completed, since the failure path hands the prior focus and
    // anchor to the rollback. The new anchor uses the replacement's generations, not those of the
    // destination that was claimed.
    c_.logicalFocus->clear();
    c_.anchor->set({replacement.nativeSpaceID, replacement.displayIdentifier, replacement.workAreaID, replacement.spaceGeneration,
                    replacement.geometryGeneration});
    if (layout) {
        layout->collaborators().log.trace("workspace.logical-launch-handoff.committed", {},
                                         {{"bundleIdentifier", attempt.bundleIdentifier},
                                          {"destinationRevision", replacement.revision.uuidString()},
                                          {"destinationSpace", commit.targetSpace.key()},
                                          {"destinationWorkArea", std::to_string(attempt.claim.destination.workAreaID)},
                                          {"result", commit.alreadyOnDestination ? "already-on-destination" : "relocated"},
                                          {"windowID", launchTransactionWindowID(attempt.candidate.key)}},
                                         layout->collaborators().log.autoTile());
    }
    // The discarded authority is the one under the claimed revision. The completion carries both
    // revisions, so the receiver can go from the old destination to its replacement.
    const LaunchAuthorityKey key{attempt.claim.sessionID, attempt.claim.sessionID, attempt.claim.destination.revision};
    return {.completion = LogicalLaunchHandoffCompletion{attempt.claim.sessionID, attempt.claim.destination.revision, replacement.revision},
            .terminalResolution = LaunchTerminalResolution::discard(key)};
}

// Gathers what the attempt got done, has it rolled back in one visit to the model queue, then
// reports. The rollback is called even when the move changed nothing, because the claim itself
// must still be ended.
LogicalLaunchAttemptResult LayoutManagerLogicalLaunchTransaction::failClaimedLogicalLaunch(const ClaimedAttempt& attempt, const std::string& stage,
                                                                                           std::exception_ptr error) {
    std::optional<LogicalLaunchRollbackMemento> memento;
    std::optional<WindowClosureAutomaticEffectLease> modelEffectLease;
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    bool restoreFrame = false;
    if (attempt.commit) {
        memento = attempt.commit->rollbackMemento;
        modelEffectLease = attempt.commit->modelEffectLease;
        compensation = attempt.commit->effectCompensation;
        // A returned commit means the frame step has passed, so the frame is restored. After an
        // apply failure it is restored only if the physical effect may have run.
        restoreFrame = true;
    } else if (attempt.applyFailure) {
        memento = attempt.applyFailure->memento;
        modelEffectLease = attempt.applyFailure->modelEffectLease;
        compensation = attempt.applyFailure->effectCompensation;
        restoreFrame = attempt.applyFailure->physicalEffectMayHaveRun;
    }
    const auto layout = manager();
    // Stands as the result when the layout manager is gone, since no rollback can run without it.
    LogicalLaunchRollbackOutcome outcome = LogicalLaunchRollbackOutcome::withheld;
    if (layout) {
        outcome = onModelQueue(*layout, [&] {
            return completeLogicalLaunchFailureAndRollback(attempt.claim, memento, modelEffectLease, compensation, restoreFrame, attempt.priorLogicalFocus,
                                                           attempt.priorNavigationAnchor);
        });
        const auto handoffCase = launchTransactionHandoffCase(error);
        const AppLog& log = layout->collaborators().log;
        log.trace("workspace.logical-launch-handoff.failed", {},
                  {{"destinationRevision", attempt.evidence.destinationRevision.uuidString()},
                   {"errorType", launchTransactionErrorTypeName(error)},
                   {"reason", handoffCase ? std::string(LogicalLaunchHandoffError::rawValue(*handoffCase)) : "effect-or-model-error"},
                   {"rollbackOutcome", std::string(logicalLaunchRollbackOutcomeText(outcome))},
                   {"rollbackSucceeded", rollbackSucceeded(outcome) ? "true" : "false"},
                   {"stage", stage},
                   {"windowID", launchTransactionWindowID(attempt.candidate.key)}},
                  log.autoTile());
        log.autoTile().error("[autotile] Logical launch handoff failed for " + attempt.bundleIdentifier + ": " + describeException(error, "unknown error"));
    }
    const LaunchAuthorityKey key{attempt.claim.sessionID, attempt.claim.sessionID, attempt.claim.destination.revision};
    // The authority is released only if the rollback succeeded, and invalidated otherwise. For
    // example, a failure at stage "focus" with a successful rollback returns no completion and a
    // release under the claimed revision.
    return {.completion = std::nullopt,
            .terminalResolution = rollbackSucceeded(outcome) ? LaunchTerminalResolution::release(key) : LaunchTerminalResolution::invalidate(key)};
}

}  // namespace corvane
