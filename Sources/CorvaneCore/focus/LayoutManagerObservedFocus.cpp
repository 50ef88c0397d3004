/*
 * Turns a focus report for a process into one of three ends: dropped, handed to a service that
 * claims it, or committed to the model. The live focused window and the process identity are read
 * first and folded into one ObservedFocusReport, which the later checks work from. Only an
 * unclaimed report opens an automatic transition, and the returns after that go through
 * endObservedFocusTransition. Launch correlation runs before the commit and can withhold it. The
 * work starts off the model queue and enters it through syncResult for single steps.
 */
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

// The entry of a focus change the system made (a click on another
// application's window, an application raising one of its own, the
// system's fallback after a window closed): the report is worked out once,
// handed to the path that owns it (a full-screen return, the window-closure
// focus, a launch presentation, a switch to a hidden layer), else committed
// in an automatic transition of its own, correlated with the launches under
// way first.

namespace corvane {
namespace {

constexpr double kExpectedLaunchFocusMaximumAge = 1.0;
// A focus change of the source this soon after the destination's
// publication belongs to the launch even before a session exists; later,
// only a live session (judged by the session age) or a claim owns it.
constexpr double kLaunchPreSessionCorrelationMaximumAge = 1.0;
// Equal to the limit below, and both arbiter calls get the same `now`, so a session is asked to
// suppress and to end under one age limit.
constexpr double kLaunchSuppressionSessionMaximumAge = 3.0;
constexpr double kLaunchTrackedWindowSessionMaximumAge = 3.0;

std::string observedFocusFlag(bool value) { return value ? "true" : "false"; }

// What one report names, worked out once.
struct ObservedFocusReport {
    // The system-wide focused window, which can belong to a process other than the reported one,
    // so test focusedBelongsTo before tying it to the pid. Null when it could not be read.
    std::shared_ptr<ManagedWindow> focused{};
    double now = 0;
    double observedAt = 0;
    std::optional<ProcessInstanceIdentity> eventProcess{};
    // True only when the hint's process and the current one are both known and differ. It makes
    // correlateObservedFocusWithLaunch clear the directional intent.
    bool processConflict = false;
    std::optional<NativeWindowIdentity> hintNative{};
    std::optional<ProcessInstanceIdentity> effectiveProcess{};
    std::optional<NativeWindowIdentity> observedNative{};
    std::optional<NativeWindowIdentity> closureEventIdentity{};

    // Which identity the report rests on.
    std::string routingEvidence() const {
        // A window named by the event implies its process, so hintNative has to be tested before
        // eventProcess, or "event-process" would hide it.
        if (hintNative) return "event-native";
        if (eventProcess) return "event-process";
        if (observedNative) return "current-native";
        if (effectiveProcess) return "current-process";
        return "none";
    }
    bool focusedBelongsTo(std::int32_t pid) const { return focused && focused->pid() == pid; }
};

// Works only on what the caller has already read, so the fields describe one moment. Without a
// hint, and with pid 40 reported while the focused window belongs to pid 52, effectiveProcess and
// observedNative both stay empty and the evidence is "none".
ObservedFocusReport workOutObservedFocusReport(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& hint, std::shared_ptr<ManagedWindow> focused,
                                               double now, std::optional<double> observedAtUptime,
                                               const std::optional<ProcessInstanceIdentity>& currentProcess) {
    ObservedFocusReport report{.focused = std::move(focused), .now = now, .observedAt = observedAtUptime.value_or(now)};
    // Comparing whole process identities and not only the pid keeps a hint about an earlier
    // process from being credited to a later one that was given the same pid.
    if (hint && hint->isValid() && hint->pid == pid && hint->process && currentProcess && *hint->process == *currentProcess) {
        report.eventProcess = hint->process;
    }
    report.processConflict = hint && hint->process && currentProcess && *hint->process != *currentProcess;
    const auto hintIdentity = hint ? hint->nativeIdentity() : std::nullopt;
    if (report.eventProcess && hintIdentity && hintIdentity->process == *report.eventProcess) report.hintNative = hintIdentity;
    std::optional<ProcessInstanceIdentity> focusedProcess;
    if (report.focusedBelongsTo(pid) && currentProcess && report.focused->processInstanceIdentity() == currentProcess) focusedProcess = currentProcess;
    report.effectiveProcess = report.eventProcess ? report.eventProcess : focusedProcess;
    report.observedNative = report.hintNative ? report.hintNative
                                              : (report.focusedBelongsTo(pid) ? report.focused->nativeWindowIdentity() : std::nullopt);
    report.closureEventIdentity = report.hintNative;
    // A process that is gone can still be named by its window, when the
    // focused wrapper is exactly the window the hint names.
    const bool processGone = pid < 1 || !currentProcess;
    // Without a current process, eventProcess and hintNative are empty, so only this branch can
    // still name the window. The other fields stay as they are: just the closure steps use this
    // identity.
    if (!report.closureEventIdentity && processGone && hint && hint->isValid() && hint->pid == pid && hintIdentity && report.focused &&
        report.focused->nativeWindowIdentity() == hintIdentity && report.focused->processInstanceIdentity() == hintIdentity->process) {
        report.closureEventIdentity = hintIdentity;
    }
    return report;
}

}  // namespace

LayoutManagerObservedFocus::LayoutManagerObservedFocus(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// Replaces the whole set, so a caller has to pass each service it wants kept. Readers copy what
// they need through snapshot, and a later step of the same report may already read the new set.
void LayoutManagerObservedFocus::setObservedFocusServices(ObservedFocusServices services) {
    observedFocusServices_.withLock([&](ObservedFocusServices& current) { current = std::move(services); });
}

// Passes no hint, so the report rests on the live read, which reconcileObservedFocusedWindowChange
// repeats. The busy callback is empty: if focus work is running, the result is just false and
// nobody is told to try again.
bool LayoutManagerObservedFocus::reconcileCurrentFocusedWindow(ObservedFocusPresentationCompletion onPresentationCompletion) {
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    if (!focused) return false;
    return reconcileObservedFocusedWindowChange(focused->pid(), std::nullopt, collaborators_.dispatch.uptime(), {}, std::move(onPresentationCompletion));
}

std::optional<CrossLayerActivationRequest> LayoutManagerObservedFocus::backLayerWindowFocusActivationRequest(const ManagedWindow& window) {
    if (model_.exactFocusProof().frontmostProcessID() != window.pid() || !window.nativeWindowIdentity()) return std::nullopt;
    const auto request = observedFocusServices_.snapshot().crossLayerActivationRequest;
    if (!request) return std::nullopt;
    try {
        // The profile is read on the model queue, and the service is called there too. With fewer
        // than two layers no window can sit in a hidden one, so the service is not asked.
        return collaborators_.runtime->queue()->syncResult([&]() -> std::optional<CrossLayerActivationRequest> {
            const auto profile = model_.initializedActiveProfile(std::nullopt, std::nullopt);
            if (profile->layers().size() < 2) return std::nullopt;
            return request(window, *profile);
        });
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
}

// The order of the checks matters: the full-screen return and closure work see a report before the
// panel, layer and command tests can drop it, and the transition begins only after all of them. A
// false result does not tell why: owned, dropped, busy, withheld and rejected look the same, and
// only busy calls onBusy.
bool LayoutManagerObservedFocus::reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint,
                                                         std::optional<double> observedAtUptime, const std::function<void()>& onBusy,
                                                         ObservedFocusPresentationCompletion onPresentationCompletion) {
    const auto& log = collaborators_.log;
    const auto services = observedFocusServices_.snapshot();
    // Unreadable: the report rests on its routing hint alone.
    std::shared_ptr<ManagedWindow> focused = focusedWindowOrNoneWhenUnreadable(collaborators_.accessibility);
    // Without process services the current process is unknown, which leaves eventProcess empty and
    // processConflict false whatever the hint says.
    const auto currentProcess =
        collaborators_.processServices ? ProcessInstanceIdentity::current(pid, *collaborators_.processServices) : std::optional<ProcessInstanceIdentity>{};
    const ObservedFocusReport report =
        workOutObservedFocusReport(pid, routingHint, std::move(focused), collaborators_.dispatch.uptime(), observedAtUptime, currentProcess);

    // The paths that own a report, in order; none begins a transition here.
    if (services.fullScreenReturnFocusedWindowEvent && services.fullScreenReturnFocusedWindowEvent(report.observedNative, pid)) return false;
    if (services.closureCallbacks &&
        !services.closureCallbacks->handleWindowClosureFocusCallback(report.closureEventIdentity, report.eventProcess, report.observedAt).isOrdinary()) {
        return false;
    }
    const auto emptyPanelKeepsKeyboard = [&] {
        if (!services.emptyPanelKeepsKeyboard || !services.emptyPanelKeepsKeyboard(pid)) return false;
        log.trace("workspace.focused-window-change.empty-panel-keeps-keyboard", {}, {{"targetPID", std::to_string(pid)}}, log.desktop());
        return true;
    };
    if (emptyPanelKeepsKeyboard()) return false;
    if (report.hintNative && services.logicalLaunchPresentationFocusEvent) {
        // The proof is made on the model queue, but the service is called after that step has
        // returned. It does not claim the report: handling goes on below either way.
        const bool proven = collaborators_.runtime->queue()->syncResult([&] { return model_.exactFocusProof().exactFocusedWindowCommitProof(pid, *report.hintNative); });
        if (proven) services.logicalLaunchPresentationFocusEvent(*report.hintNative);
    }
    // While an explicit operation is active, no layer switch is looked for at this point; the
    // commit step can still find one.
    if (report.focusedBelongsTo(pid) && collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) {
        if (const auto request = backLayerWindowFocusActivationRequest(*report.focused)) {
            log.trace("layer.auto-switch.back-layer-window-focused", {},
                      {{"toLayerID", request->toLayerID.uuidString()}, {"windowID", std::to_string(request->nativeIdentity.windowID)}}, log.desktop());
            if (services.scheduleCrossLayerActivation) services.scheduleCrossLayerActivation(*request);
            return false;
        }
    }

    // A report observed before the user's latest focus command began tells
    // of a focus that command has since decided. The system may not show the
    // command's focus yet (a panel still waiting for the keyboard), and
    // committing what it still shows would undo the command; a focus change
    // made after the command is reported anew.
    if (const auto commandBegan = model_.modelFocusTransitions().focusCommandBeganAtUptime(); commandBegan && report.observedAt < *commandBegan) {
        // The test is strict: with a command begun at 20.0, a report observed at 19.9 is dropped
        // here, while one observed at exactly 20.0 goes on.
        log.trace("workspace.focused-window-change.superseded-by-focus-command", {}, {{"targetPID", std::to_string(pid)}}, log.desktop());
        return false;
    }
    if (report.focusedBelongsTo(pid) && activationYieldsToClickAfterDesktopSwitch(report.focused, report.observedAt)) return false;

    // Begins only if no other focus work is running. Once it has begun, it has to be closed
    // through endObservedFocusTransition, or later automatic transitions would find the model
    // busy.
    const auto transition = model_.modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation);
    if (!transition) {
        if (onBusy) onBusy();
        return false;
    }
    // A Desktop visit that ended just before the transition began may have
    // chosen an empty WorkArea, whose panel this change must not take the
    // keyboard from.
    if (emptyPanelKeepsKeyboard()) {
        endObservedFocusTransition(transition->id, std::nullopt, std::nullopt);
        return false;
    }

    // These three live outside the try block because the ending step needs them after a failure as
    // well. Their defaults mean no layer switch, nothing reconciled and no error.
    std::optional<CrossLayerActivationRequest> pendingCrossLayerRequest;
    ObservedFocusCommitResult result;
    std::exception_ptr failure;
    try {
        const ObservedFocusLaunchCorrelation launch = correlateObservedFocusWithLaunch(pid, report.observedNative, report.hintNative, report.effectiveProcess,
                                                                                       report.processConflict, report.now);
        log.trace("transition.begin", TraceTransactionID(transition->id.rawValue),
                  {{"cause", "focusedWindowChanged"},
                   {"destinationSpace", transition->destinationDescriptor.value_or("unknown")},
                   {"launchExpectedFocus", observedFocusFlag(launch.expected)},
                   {"launchObservationCorrelated", observedFocusFlag(launch.correlated)},
                   {"launchReconciliationSuppressed", observedFocusFlag(launch.suppressed)},
                   {"launchRoutingEvidence", report.routingEvidence()},
                   {"sourceSpace", transition->sourceDescriptor.value_or("unknown")},
                   {"targetPID", std::to_string(pid)}},
                  log.desktop());
        // Withheld means not committed: the result keeps its defaults and the function returns
        // false, but the transition is still ended below.
        if (launch.suppressed) {
            log.trace("workspace.logical-launch-handoff.focus-reconciliation-withheld", TraceTransactionID(transition->id.rawValue),
                      {{"targetPID", std::to_string(pid)}}, log.desktop());
        } else {
            const ObservedFocusCommitRequest request{.transition = *transition,
                                                     .pid = pid,
                                                     .closureEventIdentity = report.closureEventIdentity,
                                                     .eventProcessIdentity = report.eventProcess,
                                                     .observedAtUptime = report.observedAt,
                                                     .observedNativeIdentity = report.observedNative,
                                                     .now = report.now,
                                                     .onPresentationCompletion = std::move(onPresentationCompletion),
                                                     .launchCorrelated = launch.correlated};
            result = collaborators_.runtime->queue()->syncResult([&] { return commitObservedFocusChange(request, pendingCrossLayerRequest); });
        }
    } catch (...) {
        // A failure of the correlation or of the commit ends here as a rejected report. The
        // exception is kept and not rethrown at once, so that the transition is ended first.
        result = {};
        failure = std::current_exception();
        log.trace("workspace.focused-window-change.rejected", TraceTransactionID(transition->id.rawValue), {{"reason", describeError(failure)}},
                  log.desktop());
    }
    endObservedFocusTransition(transition->id, pendingCrossLayerRequest, result.armTrackingID);
    // Comes after the ending step so that an interruption does not leave the transition open.
    // Other failures fall through and give false.
    rethrowIfRuntimeInterruption(failure);
    return result.reconciled;
}

// Whether a launch expected this focus, owns it, or ends because the
// application focused a window the model already tracks.
LayoutManagerObservedFocus::ObservedFocusLaunchCorrelation LayoutManagerObservedFocus::correlateObservedFocusWithLaunch(
    std::int32_t pid, const std::optional<NativeWindowIdentity>& observedNative, const std::optional<NativeWindowIdentity>& hintNative,
    const std::optional<ProcessInstanceIdentity>& effectiveProcess, bool processConflict, double now) {
    const auto& arbiter = collaborators_.launchArbiter;
    // Drops the directional intent when the hint named another process instance than the one now
    // running under the pid. The returns for an expected or launch-owned focus skip it.
    const auto clearConflictingIntent = [&] {
        if (!processConflict) return;
        if (const auto clear = model_.directionalIntentClearing()) clear("observed-focused-window-process-identity-conflict");
    };
    if (!arbiter) {
        clearConflictingIntent();
        return {};
    }
    // An expected focus is still committed, but marked as correlated, which makes the commit step
    // leave the launch destination alone.
    if (observedNative && arbiter->consumeExpectedFocus(*observedNative, now, kExpectedLaunchFocusMaximumAge)) {
        return {.expected = true, .correlated = true, .suppressed = false};
    }
    const ObservedFocusLaunchCorrelation owned{.expected = false, .correlated = true, .suppressed = true};
    if (effectiveProcess && (!hintNative || hintNative->process == *effectiveProcess) &&
        arbiter->shouldSuppressFocusedWindowReconciliation(*effectiveProcess, hintNative, now, kLaunchPreSessionCorrelationMaximumAge,
                                                           kLaunchSuppressionSessionMaximumAge)) {
        // The event's own window decides if there is one, else the window read live. With neither,
        // the launch keeps the report.
        const auto target = hintNative ? hintNative : observedNative;
        if (!target) return owned;
        const auto cannotTarget = observedFocusServices_.snapshot().launchCannotTargetTrackedWindow;
        const bool tracked = cannotTarget && collaborators_.runtime->queue()->syncResult([&] { return cannotTarget(*target); });
        if (!tracked) return owned;
        // Focus on a tracked window the launch cannot target ends the session, and the report
        // falls through to an ordinary commit. No key means that no session was ended, so the
        // launch still owns the focus.
        const auto key = arbiter->endSessionForTrackedWindow(*effectiveProcess, now, kLaunchTrackedWindowSessionMaximumAge);
        if (!key) return owned;
        const auto& log = collaborators_.log;
        log.trace("workspace.logical-launch-handoff.ended-for-tracked-window", {},
                  {{"targetPID", std::to_string(pid)}, {"windowID", std::to_string(target->windowID)}}, log.desktop());
        arbiter->publishTerminalResolution(LaunchTerminalResolution::release(*key));
    }
    clearConflictingIntent();
    return {};
}

// Runs once on every path after the transition began: completes it without
// telling the executor, then schedules the layer switch the commit found,
// re-arms the closed window's preflight and wakes held-back work.
void LayoutManagerObservedFocus::endObservedFocusTransition(FocusTransitionID id, const std::optional<CrossLayerActivationRequest>& pendingCrossLayerRequest,
                                               const std::optional<Uuid>& armTrackingID) {
    // False when this transition was no longer the current one. The layer switch below is
    // scheduled even then, while the steps after the early return belong to a current transition
    // alone.
    const bool wasCurrent = model_.modelFocusTransitions().completeFocusTransition(id, false);
    if (pendingCrossLayerRequest) {
        if (const auto schedule = observedFocusServices_.snapshot().scheduleCrossLayerActivation) schedule(*pendingCrossLayerRequest);
    }
    collaborators_.log.trace(wasCurrent ? "transition.completed" : "transition.completion-ignored-stale", TraceTransactionID(id.rawValue), {},
                             collaborators_.log.desktop());
    if (!wasCurrent) return;
    // Set only by a commit that moved the focus away from another window.
    if (armTrackingID) collaborators_.closureFocus->scheduleArmReevaluation(*armTrackingID);
    model_.modelFocusTransitions().notifyFocusTransitionsBecameIdle();
}

}  // namespace corvane
