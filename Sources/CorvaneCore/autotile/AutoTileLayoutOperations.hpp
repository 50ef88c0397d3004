#pragma once

// What the auto-tile controller asks of the window model and its owners:
// availability and updates for its ticks, the generations its hints carry,
// enrollment intents, launch context, and the retirement entry points of a
// quit application. The layout manager answers in production
// (LayoutManagerAutoTileOperations); tests answer themselves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/WindowClosureReservationClaim.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/autotile/AutoTileSpaceOwnership.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/autotile/FastEnrollmentRejection.hpp"
#include "CorvaneCore/autotile/LogicalLaunchHandoffCompletion.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/events/MouseFocusIntentEvidence.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/autotile/AutomaticWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"

namespace corvane {

struct RestrictedWindowCandidate;

class AutoTileLayoutOperations {
public:
    using IntentCompletion = std::function<void(std::optional<AutomaticEnrollmentIntent>)>;

    virtual ~AutoTileLayoutOperations() = default;

    // Ticks. The token and the update enter the model queue synchronously.
    virtual EffectiveManagementAvailability effectiveManagementAvailability() = 0;
    virtual std::optional<std::string> refreshActivePlaceholderVisibilityToken() = 0;
    virtual void refreshNativeSpaceCapability() = 0;
    // Throws; true when automatic work may go on.
    virtual bool reconcilePendingActiveDesktopResumeIfNeeded() = 0;
    virtual bool shouldDeferAutomaticUpdates() = 0;
    // Throws; the message of a change, none when nothing changed.
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event) = 0;
    virtual bool automaticOwnershipRequiresRetry() = 0;
    virtual std::optional<double> automaticSpaceOwnershipRetryDelay() = 0;
    virtual void reconcileLayerHiding() = 0;

    // The generations an event belongs to, read afresh at each call.
    virtual std::optional<std::uint64_t> selectedSpaceID() = 0;
    virtual std::uint64_t currentSpaceGeneration() = 0;
    virtual std::uint64_t currentOperationGeneration() = 0;

    // Event intake.
    virtual bool claimWindowRuleTitlePass(std::int32_t pid) = 0;
    // A window's new title, read now. A tracked window keeps it on its
    // record (`titleChanged`: it differed there) unless a window rule of its
    // application answers otherwise for it; then, as for a window not
    // tracked, its candidate must be judged (`needsDecision`), against the
    // record as it was. Without the exact window, every tracked window of
    // the process keeps its own title and the candidate is judged. A model
    // that keeps no titles apart judges every change again.
    struct TitleChange {
        bool titleChanged = true;
        bool needsDecision = true;
    };
    virtual TitleChange takeInTitleChange(const ManagedWindowEvent&) { return {}; }
    // Whether a window rule's answer can change with a title. A model that
    // keeps no rules apart says it can.
    virtual bool windowRulesTestTitles() { return true; }
    virtual std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double observedAtUptime) = 0;
    virtual std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent& event) = 0;
    virtual bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) = 0;
    // The launch session the observed moment belongs to, asked with the
    // process's uptime; none without one.
    virtual std::optional<WorkAreaLaunchEventContext> launchEventContext(double observedAtUptime, double maximumSessionAge) = 0;
    // Asynchronous; the completion runs on the model queue.
    virtual void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                                       IntentCompletion completion) = 0;
    // Enters the model queue synchronously.
    virtual std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint) = 0;
    virtual void invalidateEnrollmentIntents(std::int32_t pid) = 0;
    virtual void removeProvisionalIntent(const Uuid& id) = 0;
    virtual void clearAllIntents() = 0;
    virtual std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent& event) = 0;
    virtual void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity, std::int32_t pid) = 0;
    virtual void noteFullScreenReturnEvent(const ManagedWindowEvent& event) = 0;

    // Candidate attempts.
    virtual AutomaticWorkspaceModelAdapter& automaticModel() = 0;
    // Forgets what Space ownership remembers of one candidate window.
    virtual void forgetRestrictedCandidate(const AutomaticWindowKey& key) = 0;
    virtual void invalidateFastPath() = 0;
    virtual std::optional<FocusTransitionSnapshot> currentFocusTransition() = 0;

    // Window destruction: the closure arbiter's reservation, the retirement
    // note, and closure focus's restoration and background retirement.
    virtual WindowClosureReservationClaim reserveWindowDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                                   double destructionObservedAtUptime, std::uint64_t operationGeneration, double now,
                                                                   WindowClosureGenericWorkRelease releaseGenericWork,
                                                                   WindowClosureTerminalReconciliationStart beginTerminalReconciliation) = 0;
    virtual void resolveWindowClosureReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution) = 0;
    virtual void noteAutomaticWindowDestroyed(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                              std::optional<double> retainInitialCGPresenceUntilUptime, WindowDestructionEvidence evidence) = 0;
    // False when the closure cannot be carried on.
    virtual bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                          const WindowClosurePreflightReservation& reservation) = 0;
    virtual void beginTerminalWindowClosureReconciliation(const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation) = 0;
    // True when the window is retired or nothing is owed; false to be asked again.
    virtual bool reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) = 0;

    // Focus changes reported by the system. The busy handler stores a change
    // that a running focus transition keeps from being reconciled; the
    // presentation completion hears how the focus highlight ended and
    // whether its receipt was acknowledged.
    using FocusBusyHandler = std::function<void()>;
    using FocusPresentationCompletion = std::function<void(FocusPresentationOutcome, bool)>;
    virtual bool reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint,
                                                      double observedAtUptime, FocusBusyHandler onBusy,
                                                      FocusPresentationCompletion onPresentationCompletion) = 0;
    virtual bool reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, FocusBusyHandler onBusy) = 0;
    // False when no focus transition is current; the caller then runs the
    // callback's work itself.
    virtual bool registerFocusTransitionIdleCallback(std::function<void()> callback) = 0;

    // Management resume. Starts reconciling the model's focus with the
    // system's; false when nothing could be started (no focused window
    // readable). The completion hears when its presentation ended.
    virtual bool reconcileCurrentFocusedWindow(std::function<void()> onPresentationCompletion) = 0;

    // Launch presentation: the launch arbiter's current destination and its
    // handoffs. Queries of the arbiter use the process's uptime.
    virtual std::optional<Uuid> currentLaunchDestinationRevision() = 0;
    // Whether the arbiter still has a pending launch session for any target.
    virtual bool hasPendingLogicalWorkAreaLaunchHandoff() = 0;
    virtual bool hasInFlightLaunchClaim(const Uuid& sessionID, const Uuid& destinationRevision) = 0;
    // Enters the model queue synchronously.
    virtual bool logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) = 0;
    virtual std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedLaunchCandidate() = 0;
    virtual std::optional<LogicalLaunchHandoffCompletion> applyLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& evidence) = 0;
    // A committed candidate staged for the launch it was created in; none
    // when it is not a launch's window.
    virtual std::optional<WorkAreaLaunchCandidateEvidence> stageLogicalWorkAreaLaunchCandidateIfNeeded(const RestrictedWindowCandidate& candidate,
                                                                                                     const ManagedWindowEvent& event) = 0;
    virtual bool authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) = 0;
    // The focused window is the launch's one staged window.
    virtual bool authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) = 0;
    virtual std::string logicalLaunchAuthorizationTraceValue() = 0;

    // Fast enrollment after an activation. The model's reads enter the
    // model queue synchronously; the Space-ownership calls are each one
    // critical section of its lock.
    //
    // The token of a just-noted activation; none when none is issued.
    virtual std::optional<AutomaticActivationToken> noteAutomaticApplicationActivation() = 0;
    // Records an enrollment intent for the event under the Space generation
    // now in force; none when the event gets none.
    virtual std::optional<AutomaticEnrollmentIntent> captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event) = 0;
    virtual std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t targetPID) = 0;
    virtual bool automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) = 0;
    virtual bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) = 0;
    virtual FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) = 0;
    virtual std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation) = 0;
    virtual bool automaticFastPathShouldAbort() = 0;
    virtual FastEnrollmentRejection automaticFastPathAbortReason() = 0;
    virtual bool armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) = 0;
    virtual bool isActivationCurrent(const AutomaticActivationToken& activation) = 0;
    virtual std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                             const ConfirmedEnrollmentCandidate& candidate, const std::string& signature,
                                                                             double now, std::optional<std::uint64_t> operationGeneration) = 0;
    virtual AutoTileSpaceOwnership::FastObservationProgress fastObservationProgress() = 0;
    virtual void abortFastPath() = 0;
    virtual void resetFastObservation() = 0;
};

}  // namespace corvane
