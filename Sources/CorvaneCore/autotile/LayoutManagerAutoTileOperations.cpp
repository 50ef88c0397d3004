/*
 * Gives the auto-tile controller one object through which it reaches the layout manager, Space
 * ownership, closure reservations and launch handoff. Most methods pass a call straight on; what
 * is decided here is how a title change is taken in, which retry delay wins and what an absent
 * collaborator answers. Launch, layer hiding, model queue and retirement members of c_ may be
 * null, which yields false, an empty result, a fixed text or no action; the others have to be set
 * before use. On the fast path, the token from noteAutomaticApplicationActivation is handed
 * through the candidate, signature and observation calls, which may end in a lease.
 */
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/autotile/LayoutManagerAutoTileOperations.hpp"

#include "CorvaneCore/autotile/AutoTileSpaceOwnership.hpp"
#include "CorvaneCore/autotile/DestroyedWindowClosure.hpp"
#include "CorvaneCore/autotile/ExactMouseFocusIntentReconciliation.hpp"
#include "CorvaneCore/autotile/FastEnrollmentFocusChecks.hpp"
#include "CorvaneCore/autotile/LogicalLaunchAuthorizationTrace.hpp"
#include "CorvaneCore/autotile/LogicalLaunchWindowEvents.hpp"
#include "CorvaneCore/autotile/ObservedFocusReconciliation.hpp"
#include "CorvaneCore/autotile/WindowClosureReservations.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/layout/DesktopResumeReconciliation.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/Precondition.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {

namespace {

// A window event belongs to a launch session at most this old.
constexpr double kLaunchEventSessionMaximumAge = 3.0;

}  // namespace

EffectiveManagementAvailability LayoutManagerAutoTileOperations::effectiveManagementAvailability() {
    return c_.layoutManager->effectiveManagementAvailability();
}

void LayoutManagerAutoTileOperations::refreshNativeSpaceCapability() { c_.layoutManager->refreshNativeSpaceCapability(); }

bool LayoutManagerAutoTileOperations::reconcilePendingActiveDesktopResumeIfNeeded() {
    return c_.layoutManager->desktopResumeReconciliation().reconcilePendingActiveDesktopResumeIfNeeded();
}

bool LayoutManagerAutoTileOperations::shouldDeferAutomaticUpdates() { return c_.layoutManager->shouldDeferAutomaticUpdates(); }

std::optional<std::string> LayoutManagerAutoTileOperations::performAutomaticUpdate(const WorkspaceEvent& event) {
    return c_.layoutManager->performAutomaticUpdate(event);
}

// The same answers the automatic update records its withheld reason from:
// an activation still settling asks for another look once it has settled,
// a window list still to be seen stable for its second look as soon as that
// one can count, and a suspected window whose destruction one more pass may
// finish for that pass at once.
bool LayoutManagerAutoTileOperations::automaticOwnershipRequiresRetry() { return c_.layoutManager->automaticOwnershipRequiresRetry(); }

std::optional<double> LayoutManagerAutoTileOperations::automaticSpaceOwnershipRetryDelay() {
    // The layout manager's delay wins even when retirement wants a pass too: if it reports 0.4,
    // the result is 0.4 and not 0.0.
    if (const auto delay = c_.layoutManager->automaticSpaceOwnershipRetryDelay()) return delay;
    // Zero means "retry now" while an empty result means "no retry", so a caller has to test
    // whether a value is present, not whether it is nonzero.
    if (c_.windowRetirement && c_.windowRetirement->requiresRetry()) return 0.0;
    return std::nullopt;
}

void LayoutManagerAutoTileOperations::reconcileLayerHiding() {
    // With no layer hiding set, the request is dropped silently and the caller is not told.
    if (c_.layerHiding) c_.layerHiding->reconcileLayerHiding();
}

// Reads the shared Space information, unlike noteAutomaticApplicationActivation, which asks for
// activeSpaceInfo. An empty result means that no selected Space is known, which is different from
// a Space with the id 0.
std::optional<std::uint64_t> LayoutManagerAutoTileOperations::selectedSpaceID() {
    const auto selected = c_.spaces->sharedActiveSpaceInfo();
    if (!selected) return std::nullopt;
    return selected->id64;
}

// This generation belongs to Space ownership and the one below to the operation coordinator. They
// are separate counters, so a value saved from one must not be compared with the other.
std::uint64_t LayoutManagerAutoTileOperations::currentSpaceGeneration() { return c_.spaceOwnership->currentGeneration(); }

std::uint64_t LayoutManagerAutoTileOperations::currentOperationGeneration() { return c_.operations->currentGeneration(); }

bool LayoutManagerAutoTileOperations::claimWindowRuleTitlePass(std::int32_t pid) { return c_.layoutManager->windowRules().claimWindowRuleTitlePass(pid); }

// Looks for the event's window among the tracked windows of its process and takes in the title
// there when it can. needsDecision tells the caller whether the event still has to be judged
// through a candidate; titleChanged tells whether a stored title was updated. Both can be true at
// once, when the event names no window.
AutoTileLayoutOperations::TitleChange LayoutManagerAutoTileOperations::takeInTitleChange(const ManagedWindowEvent& event) {
    const std::optional<NativeWindowIdentity> identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    try {
        // Only DesktopProfileError is turned into an answer; any other exception from the model
        // leaves this method.
        windows = automaticModel().automaticTrackedWindowsOfProcess(event.pid);
    } catch (const DesktopProfileError&) {
        // No current Desktop to look in: the event goes the usual way.
        return {.titleChanged = false, .needsDecision = true};
    }
    if (!identity) {
        // Which of its windows took the title is not known: each keeps its
        // own, and the candidate judges the event as before.
        bool changed = false;
        // The call stands to the left of || so that it runs for each window. With the operands
        // swapped, a change in the first of two windows would short-circuit the second, whose
        // title would stay old.
        for (const auto& window : windows) changed = takeInTitle(*window).titleChanged || changed;
        // The needsDecision answers of the single windows are not gathered, because the result is
        // true here whatever they say.
        return {.titleChanged = changed, .needsDecision = true};
    }
    const auto tracked = std::find_if(windows.begin(), windows.end(), [&](const auto& window) { return window->nativeWindowIdentity() == identity; });
    // A window not tracked yet may be one its title kept out: its candidate
    // judges it as any other event would.
    if (tracked == windows.end()) return {.titleChanged = false, .needsDecision = true};
    // With the window known, its own answer is final: an unchanged title, or a new one that no
    // rule judges differently, ends the event without a candidate.
    return takeInTitle(**tracked);
}

bool LayoutManagerAutoTileOperations::windowRulesTestTitles() { return c_.layoutManager->windowRules().anyRuleTestsTitles(); }

// Compares the title read now through accessibility with the stored one. The stored title is
// replaced only when the window rules give the same match for both; otherwise the window is left
// untouched, so that the later judgement can still see the difference between old and new.
AutoTileLayoutOperations::TitleChange LayoutManagerAutoTileOperations::takeInTitle(ManagedWindow& window) {
    const std::optional<std::string> title = c_.layoutManager->collaborators().accessibility.currentTitle(window);
    // An unreadable title is treated like an unchanged one: the stored title stays and no decision
    // is asked for.
    if (!title || *title == window.title()) return {.titleChanged = false, .needsDecision = false};
    // A rule now answers otherwise: the candidate judges the window against
    // its record as it was, and takes in the new title with the rest.
    if (c_.layoutManager->windowRules().ruleMatchDiffers(window, window.title(), *title)) return {.titleChanged = false, .needsDecision = true};
    // The new title is stored by this call, and its return value becomes titleChanged, so the rule
    // comparison has to come before it: afterwards window.title() could already be the new text.
    return {.titleChanged = window.refreshTitle(*title), .needsDecision = false};
}

void LayoutManagerAutoTileOperations::captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                                                            IntentCompletion completion) {
    // The answer arrives through the completion, which is moved on and must not be used here
    // afterwards. The expected Space generation travels with the event, whereas the synchronous
    // captureAutomaticEnrollmentIntent passes none.
    c_.layoutManager->enrollment().captureAutomaticEnrollmentIntentAsync(event, expectedSpaceGeneration, std::move(completion));
}

std::optional<AutomaticEnrollmentIntent> LayoutManagerAutoTileOperations::rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint) {
    return c_.layoutManager->enrollment().rebaseFocusedWindowCreationIntent(hint);
}

// The first argument is left empty, so the process id is the only thing given to select intents
// by; clearAllIntents takes no selection at all.
void LayoutManagerAutoTileOperations::invalidateEnrollmentIntents(std::int32_t pid) { c_.windowEnrollment->invalidateIntents(std::nullopt, pid); }

void LayoutManagerAutoTileOperations::removeProvisionalIntent(const Uuid& id) { c_.windowEnrollment->removeProvisionalIntent(id); }

void LayoutManagerAutoTileOperations::clearAllIntents() { c_.windowEnrollment->clearAllIntents(); }

// Termination goes through the layout manager's windowRetirement(), a different object from
// c_.windowRetirement, which this class asks only about retries. An empty result means there is no
// closure event to carry on with.
std::optional<ManagedWindowEvent> LayoutManagerAutoTileOperations::closureEventForApplicationTermination(const ManagedWindowEvent& event) {
    return c_.layoutManager->windowRetirement().closureEventForApplicationTermination(event);
}

void LayoutManagerAutoTileOperations::enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                             std::int32_t pid) {
    c_.layoutManager->windowRetirement().enqueueAutomaticApplicationTermination(processIdentity, pid);
}

// The full-screen focus return hears of every window event first.
void LayoutManagerAutoTileOperations::noteFullScreenReturnEvent(const ManagedWindowEvent& event) { c_.layoutManager->modelFocusTransitions().noteFullScreenReturnEvent(event); }

// Hands out a reference to the layout manager's own adapter, so the caller must not keep it beyond
// the layout manager's life.
AutomaticWorkspaceModelAdapter& LayoutManagerAutoTileOperations::automaticModel() { return c_.layoutManager->automaticWorkspaceModel(); }

void LayoutManagerAutoTileOperations::forgetRestrictedCandidate(const AutomaticWindowKey& key) { c_.spaceOwnership->forgetRestrictedCandidate(key); }

void LayoutManagerAutoTileOperations::invalidateFastPath() { c_.spaceOwnership->invalidateFastPath(); }

std::optional<FocusTransitionSnapshot> LayoutManagerAutoTileOperations::currentFocusTransition() {
    return c_.layoutManager->collaborators().focusTransitions.currentSnapshot();
}

// First step of a destroyed window's closure. The generation and time are the caller's, not read
// here, so they should be those of the moment the destruction was handled. Both callbacks are
// moved into the reservation service and are empty or unspecified here afterwards.
WindowClosureReservationClaim LayoutManagerAutoTileOperations::reserveWindowDestruction(
    const NativeWindowIdentity& nativeIdentity, bool processTermination, double destructionObservedAtUptime, std::uint64_t operationGeneration,
    double now, WindowClosureGenericWorkRelease releaseGenericWork, WindowClosureTerminalReconciliationStart beginTerminalReconciliation) {
    return c_.closureFocus->reserveDestruction(nativeIdentity, processTermination, destructionObservedAtUptime, operationGeneration, now,
                                               std::move(releaseGenericWork), std::move(beginTerminalReconciliation));
}

// Settles a reservation obtained from reserveWindowDestruction. It goes to the same closureFocus
// object that granted the claim, while the work done under the reservation goes to windowClosure;
// a reservation that restoreReservedFocusAfterWindowDestroyed does not carry on is declined
// through this call.
void LayoutManagerAutoTileOperations::resolveWindowClosureReservation(const WindowClosurePreflightReservation& reservation,
                                                                      WindowClosureReservationResolution resolution) {
    c_.closureFocus->resolveReservation(reservation, resolution);
}

bool LayoutManagerAutoTileOperations::restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                                               const WindowClosurePreflightReservation& reservation) {
    return c_.windowClosure->restoreReservedFocusAfterWindowDestroyed(event, expectedOperationGeneration, reservation);
}

// Takes neither a reservation nor an operation generation, since a window without focus leaves no
// focus to restore.
bool LayoutManagerAutoTileOperations::reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) {
    return c_.windowClosure->reconcileBackgroundWindowRetirement(event);
}

void LayoutManagerAutoTileOperations::noteAutomaticWindowDestroyed(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                                                   std::optional<double> retainInitialCGPresenceUntilUptime,
                                                                   WindowDestructionEvidence evidence) {
    c_.layoutManager->windowRetirement().noteAutomaticWindowDestroyed(nativeIdentity, observedAtUptime, retainInitialCGPresenceUntilUptime, evidence);
}

bool LayoutManagerAutoTileOperations::reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint,
                                                                           double observedAtUptime, FocusBusyHandler onBusy,
                                                                           FocusPresentationCompletion onPresentationCompletion) {
    ObservedFocusReconciliation::ObservedFocusPresentationCompletion completion;
    // The completion is wrapped only when one was given, so an absent callback reaches the
    // reconciliation as an empty function it can test for.
    if (onPresentationCompletion) {
        // The callback is captured by value because the presentation may finish after this method
        // has returned; a reference to the parameter would then dangle.
        completion = [onPresentationCompletion](const FocusPresentationOutcome& outcome, bool presented) { onPresentationCompletion(outcome, presented); };
    }
    return c_.layoutManager->observedFocusReconciliation().reconcileObservedFocusedWindowChange(pid, routingHint, observedAtUptime, onBusy,
                                                                                                std::move(completion));
}

bool LayoutManagerAutoTileOperations::reconcileCurrentFocusedWindow(std::function<void()> onPresentationCompletion) {
    ObservedFocusReconciliation::ObservedFocusPresentationCompletion completion;
    // Drops the outcome and the presented flag, so the callback learns that the presentation ended
    // but not how. Wrapping an empty callback would give a function that looks set and throws
    // std::bad_function_call when invoked.
    if (onPresentationCompletion) completion = [onPresentationCompletion](const FocusPresentationOutcome&, bool) { onPresentationCompletion(); };
    return c_.layoutManager->observedFocusReconciliation().reconcileCurrentFocusedWindow(std::move(completion));
}

bool LayoutManagerAutoTileOperations::reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, FocusBusyHandler onBusy) {
    return c_.layoutManager->exactMouseFocusIntentReconciliation().reconcileExactMouseFocusIntentIfVerified(evidence, onBusy);
}

bool LayoutManagerAutoTileOperations::registerFocusTransitionIdleCallback(std::function<void()> callback) {
    return c_.layoutManager->collaborators().focusTransitions.registerIdleCallback(std::move(callback));
}

// Applies the fixed session age limit of 3.0; a caller that needs another limit goes to
// launchEventContext directly.
std::optional<WorkAreaLaunchEventContext> LayoutManagerAutoTileOperations::captureWorkAreaLaunchEventContext(double observedAtUptime) {
    return launchEventContext(observedAtUptime, kLaunchEventSessionMaximumAge);
}

std::optional<WorkAreaLaunchEventContext> LayoutManagerAutoTileOperations::launchEventContext(double observedAtUptime, double maximumSessionAge) {
    if (!c_.launchArbiter) return std::nullopt;
    // Two times are passed: when the event was observed and what the clock says now. An event
    // handled late thus keeps its own time, and the arbiter can tell the two apart.
    return c_.launchArbiter->eventContext(observedAtUptime, c_.uptime(), maximumSessionAge);
}

std::optional<WorkAreaLaunchEventContext> LayoutManagerAutoTileOperations::captureDirectWindowCreationContext(const ManagedWindowEvent& event) {
    // An absent handoff gives the same empty result as a handoff that finds no context, so the
    // caller cannot tell these cases apart and need not check for the handoff itself.
    return c_.launchHandoff ? c_.launchHandoff->captureDirectWindowCreationContext(event) : std::nullopt;
}

bool LayoutManagerAutoTileOperations::retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) {
    return c_.launchHandoff && c_.launchHandoff->retainLogicalWorkAreaLaunchCreationObservation(event);
}

bool LayoutManagerAutoTileOperations::hasPendingLogicalWorkAreaLaunchHandoff() {
    // Both optional arguments are left empty, so the question is not narrowed to particular
    // values.
    return c_.launchHandoff && c_.launchHandoff->hasPendingLogicalWorkAreaLaunchHandoff(std::nullopt, std::nullopt);
}

bool LayoutManagerAutoTileOperations::hasInFlightLaunchClaim(const Uuid& sessionID, const Uuid& destinationRevision) {
    return c_.launchArbiter && c_.launchArbiter->hasInFlightClaim(sessionID, destinationRevision);
}

// On the model queue, entered here.
bool LayoutManagerAutoTileOperations::logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) {
    // This test has to come before the precondition, which dereferences the queue. It also means
    // that without a handoff the answer is false even for a caller already on the model queue.
    if (!c_.launchHandoff || !c_.modelQueue) return false;
    // Waiting on the model queue from the model queue would never return.
    CORVANE_PRECONDITION(!c_.modelQueue->isCurrent(), "the launch enrollment check enters the model queue from outside it");
    bool current = false;
    // sync returns only after the block has run, which is what lets it write to the local result
    // and read the evidence by reference. Queued asynchronously, the block would outlive both, and
    // the method would return false before the check was made.
    c_.modelQueue->sync([&] { current = c_.launchHandoff->logicalLaunchNormalEnrollmentIsCurrent(evidence); });
    return current;
}

std::optional<WorkAreaLaunchCandidateEvidence> LayoutManagerAutoTileOperations::uniqueAuthorizedLaunchCandidate() {
    return c_.launchHandoff ? c_.launchHandoff->uniqueAuthorizedLaunchCandidate() : std::nullopt;
}

std::optional<LogicalLaunchHandoffCompletion> LayoutManagerAutoTileOperations::applyLogicalLaunchHandoffWithCompletion(
    const WorkAreaLaunchCandidateEvidence& evidence) {
    // An empty result covers both an absent handoff and a handoff that gave no completion; neither
    // may be read as an applied launch.
    return c_.launchHandoff ? c_.launchHandoff->applyLogicalLaunchHandoffWithCompletion(evidence) : std::nullopt;
}

// The evidence returned here is of the type that the target authorization, the currency check and
// the apply call take, so the caller keeps it and passes it on. Empty means nothing was staged for
// this candidate.
std::optional<WorkAreaLaunchCandidateEvidence> LayoutManagerAutoTileOperations::stageLogicalWorkAreaLaunchCandidateIfNeeded(
    const RestrictedWindowCandidate& candidate, const ManagedWindowEvent& event) {
    return c_.launchHandoff ? c_.launchHandoff->stageLogicalWorkAreaLaunchCandidateIfNeeded(candidate, event) : std::nullopt;
}

bool LayoutManagerAutoTileOperations::authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) {
    return c_.launchHandoff && c_.launchHandoff->authorizeStagedLogicalWorkAreaLaunchCandidateTarget(evidence);
}

// Works from the event alone, where the target authorization above needs the staged evidence.
bool LayoutManagerAutoTileOperations::authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) {
    return c_.launchHandoff && c_.launchHandoff->authorizeStagedLogicalWorkAreaLaunchCandidateFocus(event);
}

std::string LayoutManagerAutoTileOperations::logicalLaunchAuthorizationTraceValue() {
    // The fixed text stands in when no activation routing is set, so a trace line still has a
    // value.
    return c_.launchActivationRouting ? c_.launchActivationRouting->logicalLaunchAuthorizationTraceValue() : "provisional-process";
}

std::optional<Uuid> LayoutManagerAutoTileOperations::currentLaunchDestinationRevision() {
    if (!c_.launchArbiter) return std::nullopt;
    const std::optional<WorkAreaLaunchDestination> destination = c_.launchArbiter->currentDestination();
    // No arbiter and an arbiter without a destination both give an empty result; otherwise only
    // the revision is copied out, and the rest of the destination is not exposed.
    if (!destination) return std::nullopt;
    return destination->revision;
}

}  // namespace corvane

namespace corvane {

// Fast enrollment after an activation. The activation is noted against the
// selected Space of a fresh snapshot, at the ownership clock's now.
std::optional<AutomaticActivationToken> LayoutManagerAutoTileOperations::noteAutomaticApplicationActivation() {
    // The returned token identifies this activation to the later fast path calls. When it is empty
    // there is nothing to arm or observe, since those calls take a token by reference.
    return c_.spaceOwnership->noteApplicationActivation(c_.spaces->activeSpaceInfo(), c_.uptime());
}

std::optional<AutomaticEnrollmentIntent> LayoutManagerAutoTileOperations::captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event) {
    return c_.layoutManager->enrollment().captureAutomaticEnrollmentIntent(event);
}

// The anchor returned here is later given to automaticFastFocusAnchorIsCurrent, which takes a
// reference, so a null result has to be handled before that call.
std::shared_ptr<ManagedWindow> LayoutManagerAutoTileOperations::automaticFastFocusAnchor(std::int32_t targetPID) {
    return c_.layoutManager->fastEnrollmentFocusChecks().automaticFastFocusAnchor(targetPID);
}

bool LayoutManagerAutoTileOperations::automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) {
    return c_.layoutManager->fastEnrollmentFocusChecks().automaticFastFocusAnchorIsCurrent(anchor, targetPID);
}

bool LayoutManagerAutoTileOperations::confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) {
    return c_.layoutManager->fastEnrollmentFocusChecks().confirmedFocusedWindowMatchesFastCandidate(candidate, targetPID);
}

// The result holds either a candidate or a rejection, never both; the caller has to check which
// before it asks for a signature or reports an observation.
FastEnrollmentCandidateResult LayoutManagerAutoTileOperations::confirmedEnrollmentCandidate(const AutomaticActivationToken& activation,
                                                                                            std::int32_t targetPID) {
    return c_.layoutManager->automaticWorkspaceModel().confirmedEnrollmentCandidate(activation, targetPID);
}

std::string LayoutManagerAutoTileOperations::confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate,
                                                                          const AutomaticActivationToken& activation) {
    // Built by the same model adapter that confirmed the candidate, from that candidate and its
    // activation. The text is then passed to observeFastCandidate next to both, so the three
    // should come from the same round.
    return c_.layoutManager->automaticWorkspaceModel().confirmedEnrollmentSignature(candidate, activation);
}

bool LayoutManagerAutoTileOperations::automaticFastPathShouldAbort() {
    return c_.layoutManager->fastEnrollmentFocusChecks().automaticFastPathShouldAbort();
}

// The reason is fetched by a call separate from automaticFastPathShouldAbort, and nothing here
// holds the state still between the two.
FastEnrollmentRejection LayoutManagerAutoTileOperations::automaticFastPathAbortReason() {
    return c_.layoutManager->fastEnrollmentFocusChecks().automaticFastPathAbortReason();
}

bool LayoutManagerAutoTileOperations::armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) {
    return c_.spaceOwnership->armFastPath(activation, targetPID);
}

bool LayoutManagerAutoTileOperations::isActivationCurrent(const AutomaticActivationToken& activation) {
    return c_.spaceOwnership->isActivationCurrent(activation);
}

// The time is the caller's, while noteAutomaticApplicationActivation reads c_.uptime() itself; to
// be comparable, the value has to come from that same clock. An empty result means no lease was
// granted by this observation, and fastObservationProgress can then be asked how far the
// observations have come.
std::optional<AutomaticSpaceOwnershipLease> LayoutManagerAutoTileOperations::observeFastCandidate(const AutomaticActivationToken& activation,
                                                                                                  const ConfirmedEnrollmentCandidate& candidate,
                                                                                                  const std::string& signature, double now,
                                                                                                  std::optional<std::uint64_t> operationGeneration) {
    return c_.spaceOwnership->observeFastCandidate(activation, candidate, signature, now, operationGeneration);
}

AutoTileSpaceOwnership::FastObservationProgress LayoutManagerAutoTileOperations::fastObservationProgress() {
    return c_.spaceOwnership->fastObservationProgress();
}

// Aborting, resetting the observation and invalidateFastPath are three distinct requests to the
// ownership object, so one must not be swapped for another.
void LayoutManagerAutoTileOperations::abortFastPath() { c_.spaceOwnership->abortFastPath(); }

void LayoutManagerAutoTileOperations::resetFastObservation() { c_.spaceOwnership->resetFastObservation(); }

}  // namespace corvane
