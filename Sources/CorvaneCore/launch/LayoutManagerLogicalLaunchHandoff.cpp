/*
 * Carries a new window from its creation event to a finished launch placement. A creation is first
 * recorded with the arbiter as an observation; when the window's candidate is committed, that
 * observation is looked up and combined with the candidate into staged evidence, which is what the
 * later steps authorize, check against the model and hand to the handoff. The order matters, since
 * without a recorded observation nothing is staged. Session state lives in the arbiter and
 * presentation state in the focus transaction store, so each step asks them again instead of
 * relying on an earlier answer.
 */
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPlacementLatencyTracker.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchHandoffPerforming.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Precondition.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// The window an event names: its routing hint's native identity, of the event's own process.
std::optional<NativeWindowIdentity> launchHandoffEventWindow(const ManagedWindowEvent& event) {
    if (!event.routingHint) return std::nullopt;
    std::optional<NativeWindowIdentity> window = event.routingHint->nativeIdentity();
    // A hint for pid 812 on an event from pid 800 gives no window, so the callers never act on a
    // window of another process.
    if (!window || window->process.pid != event.pid) return std::nullopt;
    return window;
}

}  // namespace

double LayoutManagerLogicalLaunchHandoff::uptime() const { return c_.clock.uptime(); }

// Waiting on the model queue from the model queue would never return.
void LayoutManagerLogicalLaunchHandoff::enterModelQueue(const std::function<void()>& body) const {
    CORVANE_PRECONDITION(!c_.modelQueue->isCurrent(), "launch adapters enter the model queue from outside it");
    // The call returns once the body has run, which is why callers can pass lambdas that write to
    // their own locals by reference.
    c_.modelQueue->sync(body);
}

// Null stands for three cases alike: no reader is installed, the process has no focused window, or
// the read threw a standard exception. The callers refuse in each of them.
std::shared_ptr<ManagedWindow> LayoutManagerLogicalLaunchHandoff::readFocusedWindow(std::int32_t pid) const {
    try {
        return c_.focusedWindow ? c_.focusedWindow(pid) : nullptr;
    } catch (const std::exception&) {
        return nullptr;  // an Accessibility error counts as no window
    }
}

// A new window of the application the user is in becomes a launch by itself.
std::optional<WorkAreaLaunchEventContext> LayoutManagerLogicalLaunchHandoff::captureDirectWindowCreationContext(const ManagedWindowEvent& event) {
    // An absent standard-window flag counts as not standard, so such a creation does not start a
    // launch here.
    if (event.kind != ManagedWindowEventKind::windowCreated || !event.standardWindowAtCreation.value_or(false)) return std::nullopt;
    const std::optional<NativeWindowIdentity> window = launchHandoffEventWindow(event);
    if (!window) return std::nullopt;
    const std::optional<WorkAreaLaunchDestination> destination = c_.arbiter->currentDestination();
    // The whole process identity is compared, not just the pid, so the new window must come from
    // the very instance the destination was taken from.
    if (!destination || !destination->sourceProcessIdentity || *destination->sourceProcessIdentity != window->process) return std::nullopt;
    // The source window is where the user already was; an event naming it is not a further window
    // to launch.
    if (destination->sourceWindowIdentity == *window) return std::nullopt;
    // The process id was not reused since.
    if (c_.currentProcessIdentity(window->process.pid) != window->process) return std::nullopt;
    if (c_.frontmostPID() != window->process.pid) return std::nullopt;
    const std::shared_ptr<ManagedWindow> focused = readFocusedWindow(window->process.pid);
    // The created window must already hold the focus. A window opened behind the current one is
    // refused, as is one whose bundle differs from the source's.
    if (!focused || focused->nativeWindowIdentity() != *window || focused->bundleIdentifier() != destination->sourceBundleIdentifier) return std::nullopt;
    // The user can switch applications while the focused window is being read, so the check made
    // before the read is repeated after it.
    if (c_.frontmostPID() != window->process.pid) return std::nullopt;
    // The revision names the destination the checks above were made against, which may no longer
    // be the arbiter's current one by the time of this call.
    return c_.arbiter->beginDirectWindowCreation(*window, event.observedAtUptime, uptime(), destination->revision);
}

bool LayoutManagerLogicalLaunchHandoff::retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) {
    if (event.kind != ManagedWindowEventKind::windowCreated || !event.launchContext) return false;
    const std::optional<NativeWindowIdentity> window = launchHandoffEventWindow(event);
    // The context must have been captured for this very event. The times are compared exactly, so
    // a context from 12.50 on an event observed at 12.75 is refused, and the time has to be
    // carried over unrounded.
    if (!window || event.launchContext->eventObservedAtUptime != event.observedAtUptime) return false;
    const bool standard = event.standardWindowAtCreation.value_or(false);
    if (standard && c_.currentProcessIdentity(window->process.pid) == window->process) {
        // The process is joined before its window is recorded. The result is ignored: the
        // observation is recorded whether or not the join succeeds, and a window that is not
        // standard is recorded without a join.
        if (const auto bundle = c_.runningBundleIdentifier(window->process.pid)) joinProvisionalLogicalWorkAreaLaunchTarget(*bundle, window->process);
    }
    const WorkAreaLaunchCreationObservation observation{.context = *event.launchContext,
                                                        .nativeIdentity = *window,
                                                        .processIdentifier = event.pid,
                                                        .routingHint = *event.routingHint,
                                                        .standardWindowAtCreation = standard};
    return c_.arbiter->recordCreationObservation(observation, uptime(), kMaximumSessionAge);
}

// Unlike a creation, a focus change is not required to have the same time as its context; the
// context and the window are passed on for the arbiter to match against what is staged.
bool LayoutManagerLogicalLaunchHandoff::authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) {
    if (event.kind != ManagedWindowEventKind::focusedWindowChanged || !event.launchContext) return false;
    const std::optional<NativeWindowIdentity> window = launchHandoffEventWindow(event);
    if (!window) return false;
    return c_.arbiter->authorizeStagedCandidateFocus(*event.launchContext, *window, uptime(), kMaximumSessionAge);
}

std::optional<WorkAreaLaunchCandidateEvidence> LayoutManagerLogicalLaunchHandoff::stageLogicalWorkAreaLaunchCandidateIfNeeded(
    const RestrictedWindowCandidate& candidate, const ManagedWindowEvent& event) {
    if (event.kind == ManagedWindowEventKind::windowCreated) {
        // The results of both retain calls are ignored, because the lookup further down decides.
        // An observation recorded by an earlier event for the same window therefore serves as well
        // as one recorded now.
        retainLogicalWorkAreaLaunchCreationObservation(event);
    } else {
        retainColdProcessLaunchCreationObservation(candidate, event);
    }
    // A rule chose the window's WorkArea: the launch does not move it.
    if (candidate.nativeIdentity && c_.isWindowRulePlaced && c_.isWindowRulePlaced(*candidate.nativeIdentity)) {
        // This comes after the retain step, so a window placed by a rule may have its observation
        // recorded but is not staged.
        c_.log.trace("window-rule.placement.launch-handoff-skipped", {},
                     {{"pid", std::to_string(candidate.nativeIdentity->process.pid)}, {"windowID", std::to_string(candidate.nativeIdentity->windowID)}},
                     c_.log.desktop());
        return std::nullopt;
    }
    // Only a window newly taken into ownership can be staged; any other classification leaves it
    // where it is.
    if (candidate.commitClassification != RestrictedCandidateCommitClassification::newOwnership || !candidate.nativeIdentity) return std::nullopt;
    const NativeWindowIdentity& window = *candidate.nativeIdentity;
    const std::optional<WorkAreaLaunchCreationObservation> observation =
        c_.arbiter->creationObservation(window, uptime(), kMaximumObservationAge, kMaximumSessionAge);
    if (!observation) return std::nullopt;
    if (!candidate.runtimeWindow || candidate.key.windowID != window.windowID) return std::nullopt;
    const std::string bundleIdentifier = candidate.runtimeWindow->bundleIdentifier();
    if (bundleIdentifier.empty()) return std::nullopt;
    // Session, revision, event time and routing hint come from the observation, not from the event
    // that led here. The event kind is likewise fixed to a creation, even when a cold launch
    // brought the window in through a launch or activation event.
    const WorkAreaLaunchCandidateEvidence evidence{.sessionID = observation->context.sessionID,
                                                   .destinationRevision = observation->context.destinationRevision,
                                                   .eventObservedAtUptime = observation->context.eventObservedAtUptime,
                                                   .key = AutomaticWindowKey{candidate.key.pid, window.windowID},
                                                   .stagedAtUptime = uptime(),
                                                   .trackingID = candidate.trackingID,
                                                   .enrollmentNativeSpaceID = candidate.activeSpaceDescriptor,
                                                   .enrollmentWorkAreaID = candidate.destinationWorkAreaID,
                                                   .nativeIdentity = window,
                                                   .bundleIdentifier = bundleIdentifier,
                                                   .processIdentifier = candidate.runtimeWindow->pid(),
                                                   .wasFocusedAtCommit = candidate.isFocused,
                                                   .eventKind = ManagedWindowEventKind::windowCreated,
                                                   .routingHint = observation->routingHint,
                                                   .classification = RestrictedCandidateCommitClassification::newOwnership};
    c_.arbiter->stage(evidence, uptime(), kMaximumCandidateAge, kMaximumSessionAge);
    // Staging reports nothing that is read here, so the arbiter is asked whether it now holds this
    // evidence. Callers thus get evidence back only when it is really staged.
    if (!c_.arbiter->isStaged(evidence)) return std::nullopt;
    return evidence;
}

// Evidence that has been replaced or dropped since staging is refused before the system is asked.
// The rest enters the model queue, so this must be called from outside it.
bool LayoutManagerLogicalLaunchHandoff::authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) {
    if (!c_.arbiter->isStaged(evidence)) return false;
    return authorizeLogicalWorkAreaLaunchTargetActivation(evidence.bundleIdentifier, evidence.nativeIdentity.process);
}

bool LayoutManagerLogicalLaunchHandoff::hasPendingLogicalWorkAreaLaunchHandoff(const std::optional<std::string>& targetBundleIdentifier,
                                                                               const std::optional<std::int32_t>& targetProcessIdentifier) {
    return c_.arbiter->hasPending(targetBundleIdentifier, targetProcessIdentifier, uptime(), kMaximumSessionAge);
}

std::optional<WorkAreaLaunchCandidateEvidence> LayoutManagerLogicalLaunchHandoff::uniqueAuthorizedLaunchCandidate() {
    return c_.arbiter->uniqueAuthorizedCandidate(uptime(), kMaximumCandidateAge, kMaximumSessionAge, kStabilizationInterval);
}

// The handoff runs under the same explicit-operation gate as explicit
// layout operations; a refusal of the gate is one failed placement.
std::optional<LogicalLaunchHandoffCompletion> LayoutManagerLogicalLaunchHandoff::applyLogicalLaunchHandoffWithCompletion(
    const WorkAreaLaunchCandidateEvidence& candidate) {
    // Stays empty unless the handoff runs to its end, which makes empty the mark of a refused or
    // failed operation.
    std::optional<LogicalLaunchAttemptResult> result;
    try {
        // The capability is handed out only inside the gate's callback, so the handoff has to run
        // there and its result leaves through the captured local.
        c_.explicitGate->perform(
            [&](const ExplicitWorkspaceOperationCapability& capability) { result = c_.handoff->performLogicalLaunchHandoffWithCompletion(candidate, capability); });
    } catch (const std::exception&) {
        // The gate can throw after the handoff has filled the result; clearing it makes the throw
        // count as a failure in that case too.
        result.reset();
    }
    if (!result) {
        if (c_.placementLatency) c_.placementLatency->recordFailure();
        return std::nullopt;
    }
    // Published before the completion is looked at, because an attempt can end for good without
    // having completed.
    if (result->terminalResolution) c_.arbiter->publishTerminalResolution(*result->terminalResolution);
    if (!result->completion) {
        if (c_.placementLatency) c_.placementLatency->recordFailure();
    } else if (c_.placementLatency) {
        // Latency counts from the window's creation event, not from staging: created at 40.10 and
        // finished at 40.45, the tracker gets those two times, 0.35 s apart.
        c_.placementLatency->recordSuccess(candidate.eventObservedAtUptime, uptime());
    }
    return result->completion;
}

void LayoutManagerLogicalLaunchHandoff::handleLogicalLaunchPresentationFocusEvent(const NativeWindowIdentity& nativeIdentity) {
    // With continuations for windows 42 and 57 and the focus now on 42, the one for 42 is retried
    // if a retry was scheduled and otherwise left alone, while the one for 57 is ended as
    // superseded.
    for (const auto& continuation : c_.focusTransactions->activePresentationContinuations()) {
        if (continuation.nativeIdentity == nativeIdentity) {
            if (continuation.retryScheduled) {
                c_.handoff->retryLogicalLaunchPresentation(continuation.transactionID, continuation.attempt, continuation.nativeIdentity);
            }
            continue;
        }
        // Another window took focus while this attempt was still being presented.
        const auto lease = c_.focusTransactions->lease(continuation.transactionID);
        // The continuation may be out of date by now. If it names attempt 1 and the lease is gone
        // or already at attempt 2, the newer state is left untouched.
        if (!lease || lease->presentationAttempt != continuation.attempt) continue;
        c_.log.trace("workspace.logical-launch-handoff.presentation-failed", continuation.transactionID.rawValue,
                     {{"attempt", std::to_string(continuation.attempt)},
                      {"outcome", "supersededByNewerEpoch"},
                      {"windowID", std::to_string(continuation.nativeIdentity.windowID)}},
                     c_.log.autoTile());
        if (c_.finishFocusTransition) c_.finishFocusTransition(continuation.transactionID);
        if (c_.requestAccessibilityUpdate) c_.requestAccessibilityUpdate();
    }
}

bool LayoutManagerLogicalLaunchHandoff::logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) const {
    // Both identities must agree, so a window that was dropped and tracked again under a new
    // tracking ID no longer matches its old evidence.
    const auto matches = [&](const ManagedWindow& window) {
        return window.trackingID() == evidence.trackingID && window.nativeWindowIdentity() == evidence.nativeIdentity;
    };
    std::shared_ptr<DesktopProfile> holder;
    // The search goes on after a match, since only a full pass can show that a second Desktop
    // holds the window too. Repeated matches within one Desktop are accepted.
    for (const auto& profile : c_.knownProfiles()) {
        for (const auto& window : profile->allWindows()) {
            if (!matches(*window)) continue;
            if (holder && holder != profile) return false;  // two Desktops claim the window
            holder = profile;
        }
    }
    if (!holder || holder->nativeSpaceID() != evidence.enrollmentNativeSpaceID) return false;
    // Only the active layer is searched, so a window found above but sitting in another layer, or
    // moved to another WorkArea, is no longer current.
    const auto& workAreas = holder->activeLayer()->workAreas();
    const auto workArea = workAreas.find(evidence.enrollmentWorkAreaID);
    if (workArea == workAreas.end()) return false;
    for (const auto& window : workArea->second->windows()) {
        if (matches(*window)) return true;
    }
    return false;
}

}  // namespace corvane
