#pragma once

// The auto-tile controller's view of the production model: the layout
// manager with the owners of the generations, the enrollment intents and
// the native Spaces. What the subsystems not built yet would answer
// (launch handoffs, the overlay's placeholder token) is answered as they
// answer with no work: none.

#include <memory>

#include "CorvaneCore/autotile/AutoTileLayoutOperations.hpp"

namespace corvane {

class AutoTileSpaceOwnership;
class DesktopLayerHiding;
class DestroyedWindowClosure;
class DispatchQueue;
class LayoutModelAccess;
class LogicalLaunchAuthorizationTrace;
class LogicalLaunchWindowEvents;
class ModelLaunchArbitration;
class NativeSpaceProviding;
class WindowClosureReservations;
class WindowEnrollmentController;
class WindowRetirementCoordinator;
class WorkspaceOperationCoordinator;

class LayoutManagerAutoTileOperations final : public AutoTileLayoutOperations {
public:
    struct Collaborators {
        std::shared_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<AutoTileSpaceOwnership> spaceOwnership;
        std::shared_ptr<WorkspaceOperationCoordinator> operations;
        std::shared_ptr<WindowEnrollmentController> windowEnrollment;
        std::shared_ptr<WindowRetirementCoordinator> windowRetirement;
        std::shared_ptr<NativeSpaceProviding> spaces;
        std::shared_ptr<DesktopLayerHiding> layerHiding;
        std::function<double()> uptime;
        // Window destruction: the closure arbiter of the layout manager.
        std::shared_ptr<WindowClosureReservations> closureFocus;
        // Window destruction: the layout manager's closure facet claims a
        // reserved closure and retires a background window.
        std::shared_ptr<DestroyedWindowClosure> windowClosure;
        // Launch presentation: the arbiter whose current destination counts.
        std::shared_ptr<ModelLaunchArbitration> launchArbiter;
        // Window closure focus: starts a terminal reconciliation the closure
        // coordinator handed out; absent: none is started.
        std::function<void(const WindowClosureTerminalReconciliationToken&, bool requiresBroadReconciliation)> beginTerminalWindowClosureReconciliation{};
        // The launch adapters fed by window events.
        std::shared_ptr<LogicalLaunchWindowEvents> launchHandoff;
        std::shared_ptr<LogicalLaunchAuthorizationTrace> launchActivationRouting;
        // The model queue the launch adapters read the model on.
        std::shared_ptr<DispatchQueue> modelQueue;
        // The layout overlay's refresh: what the active Desktop's empty-WorkArea
        // placeholders would show, read on the model queue; absent: none.
        std::function<std::optional<std::string>()> activePlaceholderVisibilityToken{};
    };

    explicit LayoutManagerAutoTileOperations(Collaborators collaborators) : c_(std::move(collaborators)) {}

    EffectiveManagementAvailability effectiveManagementAvailability() override;
    std::optional<std::string> refreshActivePlaceholderVisibilityToken() override {
        return c_.activePlaceholderVisibilityToken ? c_.activePlaceholderVisibilityToken() : std::nullopt;
    }
    void refreshNativeSpaceCapability() override;
    bool reconcilePendingActiveDesktopResumeIfNeeded() override;
    bool shouldDeferAutomaticUpdates() override;
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event) override;
    bool automaticOwnershipRequiresRetry() override;
    std::optional<double> automaticSpaceOwnershipRetryDelay() override;
    void reconcileLayerHiding() override;
    std::optional<std::uint64_t> selectedSpaceID() override;
    std::uint64_t currentSpaceGeneration() override;
    std::uint64_t currentOperationGeneration() override;
    bool claimWindowRuleTitlePass(std::int32_t pid) override;
    TitleChange takeInTitleChange(const ManagedWindowEvent& event) override;
    bool windowRulesTestTitles() override;
    // The arbiter's event context at the uptime now, for a session at most 3 s old.
    std::optional<WorkAreaLaunchEventContext> captureWorkAreaLaunchEventContext(double observedAtUptime) override;
    std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent& event) override;
    bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) override;
    std::optional<WorkAreaLaunchEventContext> launchEventContext(double observedAtUptime, double maximumSessionAge) override;
    void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                               IntentCompletion completion) override;
    std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint) override;
    void invalidateEnrollmentIntents(std::int32_t pid) override;
    void removeProvisionalIntent(const Uuid& id) override;
    void clearAllIntents() override;
    std::optional<ManagedWindowEvent> closureEventForApplicationTermination(const ManagedWindowEvent& event) override;
    void enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity, std::int32_t pid) override;
    void noteFullScreenReturnEvent(const ManagedWindowEvent& event) override;
    AutomaticWorkspaceModelAdapter& automaticModel() override;
    void forgetRestrictedCandidate(const AutomaticWindowKey& key) override;
    void invalidateFastPath() override;
    std::optional<FocusTransitionSnapshot> currentFocusTransition() override;

    // Window destruction, through the closure facet.
    WindowClosureReservationClaim reserveWindowDestruction(const NativeWindowIdentity& nativeIdentity, bool processTermination,
                                                           double destructionObservedAtUptime, std::uint64_t operationGeneration, double now,
                                                           WindowClosureGenericWorkRelease releaseGenericWork,
                                                           WindowClosureTerminalReconciliationStart beginTerminalReconciliation) override;
    void resolveWindowClosureReservation(const WindowClosurePreflightReservation& reservation, WindowClosureReservationResolution resolution) override;
    void noteAutomaticWindowDestroyed(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                      std::optional<double> retainInitialCGPresenceUntilUptime, WindowDestructionEvidence evidence) override;
    bool restoreReservedFocusAfterWindowDestroyed(const ManagedWindowEvent& event, std::uint64_t expectedOperationGeneration,
                                                  const WindowClosurePreflightReservation& reservation) override;
    void beginTerminalWindowClosureReconciliation(const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation) override {
        if (c_.beginTerminalWindowClosureReconciliation) c_.beginTerminalWindowClosureReconciliation(token, requiresBroadReconciliation);
    }
    bool reconcileBackgroundWindowRetirement(const ManagedWindowEvent& event) override;

    // Focus changes the system made, reconciled by the focus model.
    bool reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint, double observedAtUptime,
                                              FocusBusyHandler onBusy, FocusPresentationCompletion onPresentationCompletion) override;
    bool reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, FocusBusyHandler onBusy) override;
    bool registerFocusTransitionIdleCallback(std::function<void()> callback) override;

    // Management resume: the model follows the window focused now; the
    // completion hears when its highlight was shown.
    bool reconcileCurrentFocusedWindow(std::function<void()> onPresentationCompletion) override;

    // Launch presentation, through the layout manager's launch adapters.
    std::optional<Uuid> currentLaunchDestinationRevision() override;
    bool hasPendingLogicalWorkAreaLaunchHandoff() override;
    bool hasInFlightLaunchClaim(const Uuid& sessionID, const Uuid& destinationRevision) override;
    bool logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) override;
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedLaunchCandidate() override;
    std::optional<LogicalLaunchHandoffCompletion> applyLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& evidence) override;
    std::optional<WorkAreaLaunchCandidateEvidence> stageLogicalWorkAreaLaunchCandidateIfNeeded(const RestrictedWindowCandidate& candidate,
                                                                                             const ManagedWindowEvent& event) override;
    bool authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) override;
    bool authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) override;
    std::string logicalLaunchAuthorizationTraceValue() override;

    // Fast enrollment after an activation.
    std::optional<AutomaticActivationToken> noteAutomaticApplicationActivation() override;
    std::optional<AutomaticEnrollmentIntent> captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event) override;
    std::shared_ptr<ManagedWindow> automaticFastFocusAnchor(std::int32_t targetPID) override;
    bool automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) override;
    bool confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) override;
    FastEnrollmentCandidateResult confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) override;
    std::string confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation) override;
    bool automaticFastPathShouldAbort() override;
    FastEnrollmentRejection automaticFastPathAbortReason() override;
    bool armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) override;
    bool isActivationCurrent(const AutomaticActivationToken& activation) override;
    std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                     const ConfirmedEnrollmentCandidate& candidate, const std::string& signature, double now,
                                                                     std::optional<std::uint64_t> operationGeneration) override;
    AutoTileSpaceOwnership::FastObservationProgress fastObservationProgress() override;
    void abortFastPath() override;
    void resetFastObservation() override;

private:
    // One tracked window's title read now, as takeInTitleChange answers it.
    TitleChange takeInTitle(ManagedWindow& window);

    Collaborators c_;
};

}  // namespace corvane
