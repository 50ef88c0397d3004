#pragma once

// The hub of automatic work. It turns window and application events, a
// repeating timer and a few other triggers into automatic updates and
// new-window candidate attempts, all sequenced through the workspace event
// loop and run on its own serial queue "corvane.autotile".
//
// Two modes, fixed at construction: event-driven (window events drive
// candidate attempts; the timer is a safety tick every 3 s that updates only
// when forced or when the last update is 3 s old) and polling (a full update
// every 0.75 s; of the window events only destroyed windows and quit
// applications are taken, and application notifications bring a tick
// forward).
//
// start(), stop() and isEnabled() enter the queue synchronously and must not
// be called from it. The state is one record behind one lock, changed in
// short sections; nothing else is called while it is held. Every deferred
// block holds the controller weakly. The controller's owner stops it before
// dropping it: destruction neither cancels the timer nor stops the source.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CorvaneCore/autotile/AutoTileAttemptTransactions.hpp"
#include "CorvaneCore/autotile/AutoTileEventSource.hpp"
#include "CorvaneCore/autotile/AutoTileLayoutOperations.hpp"
#include "CorvaneCore/autotile/AutomaticCandidateOutcome.hpp"
#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"
#include "CorvaneCore/autotile/CandidateTraceCoalescing.hpp"
#include "CorvaneCore/autotile/DriftRepairTally.hpp"
#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/autotile/LauncherPanelTracer.hpp"
#include "CorvaneCore/autotile/SettledManualFrameScheduler.hpp"
#include "CorvaneCore/autotile/SpaceTransferDiscoveryCoordinator.hpp"
#include "CorvaneCore/autotile/WindowCandidateScheduler.hpp"
#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutoTileController : public std::enable_shared_from_this<AutoTileController> {
public:
    static constexpr const char* kQueueLabel = "corvane.autotile";
    // The event-driven timer's period and the least spacing of unforced updates.
    static constexpr double kFullScanInterval = 3.0;
    static constexpr double kErrorLogInterval = 10.0;
    // How long a burst of single-window drift repairs is counted before its line is logged.
    static constexpr double kDriftRepairLineDelay = 0.5;
    static constexpr double kEventTickDelay = 0.12;
    // A destroyed window's background retirement: tries and their spacing.
    static constexpr int kBackgroundRetirementTries = 10;
    static constexpr double kBackgroundRetirementDelay = 0.12;
    static constexpr int kMaximumOwnershipRetries = 12;
    static constexpr std::size_t kCandidateDiagnosticLimit = 128;
    // Posted to the default centre when a tracked window took a new title,
    // for what shows titles outside the overlays (an open palette).
    static constexpr std::string_view kTrackedWindowTitleDidChange = "corvane.tracked-window-title-did-change";

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<AutoTileLayoutOperations> layoutManager;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<WorkspaceEventLoop> workspaceEventLoop;
        std::shared_ptr<AutoTileAttemptTransactions> automaticCoordinator;
        std::shared_ptr<const AutomaticMonotonicClock> monotonicClock;
        std::shared_ptr<UuidGenerator> uuids;
        // Absent: no per-application source is run.
        AutoTileEventSourceFactory makeEventSource{};
        // Where polling mode observes application notifications.
        std::shared_ptr<NotificationCenter> workspaceNotifications;
        std::shared_ptr<NotificationCenter> defaultNotifications;
        // Whether a process instance is a running launcher, and the
        // forgetting of launcher panels; absent without launchers.
        std::function<bool(const ProcessInstanceIdentity&)> isLauncherProcess{};
        std::function<void()> clearLauncherPanelHints{};
        // Launcher panels: registration and tracing of launcher windows;
        // absent, launcher events are not looked at.
        std::shared_ptr<LauncherPanelTracer> launcherPanels{};
        // Whether something that shows titles outside the overlays is open
        // (the palette), asked from any thread: only then is a new title
        // posted. Absent: every new title is.
        std::function<bool()> showsWindowTitles{};
    };

    struct Configuration {
        bool confirmedFastEnrollmentEnabled = true;
        bool eventDrivenAutoTileEnabled = true;
        // The layout manager's switches: together they leave process-less
        // events to the next full tick.
        bool canonicalIdentityEnabled = true;
        bool candidateScopedCaptureEnabled = true;
        WindowCandidateScheduler::Configuration candidateSchedulerConfiguration{};
        // Absent schedulers run on the controller's queue.
        std::optional<CandidateRetryScheduler> candidateRetryScheduler{};
        std::optional<CandidateRetryScheduler> manualFrameSettleScheduler{};
        double manualFrameSettleDelay = 0.25;
        std::vector<double> manualFrameReconciliationRetryDelays{0, 0.15, 0.3, 0.9, 2.3, 2.45, 2.6};
        std::optional<double> initialTickDelayOverride{};
        // Event-driven mode: the least time between unforced full updates
        // once the last one committed nothing (after one that committed, the
        // next looks after the timer's period, as while the desktop is
        // still settling). The timer keeps its period, so a forced update
        // still waits for at most one period.
        double unforcedUpdateSpacingAtRest = kFullScanInterval;
        std::optional<CandidateRetryScheduler> focusTransitionIdleScheduler{};
        // Space-transfer discovery: the sessions' timing, and where their
        // attempts are scheduled (absent: on the controller's queue).
        SpaceTransferDiscoveryCoordinator::Configuration spaceTransferDiscoveryConfiguration{};
        std::optional<CandidateRetryScheduler> spaceTransferDiscoveryRetryScheduler{};
        // How the failures it logs name the platform's Desktops.
        DesktopProfileErrorWords desktopWords{};
    };

    // The timing record of one candidate, keyed by its attempt id.
    struct CandidateAttemptDiagnostics {
        Uuid attemptID{};
        ManagedWindowEventKind triggerKind = ManagedWindowEventKind::windowCreated;
        double triggerUptime = 0;
        std::optional<std::int32_t> pid{};
        std::optional<std::int64_t> windowID{};
        std::optional<std::uint64_t> spaceID{};
        std::optional<double> firstEligibleUptime{};
        std::optional<double> commitUptime{};
        std::optional<double> focusTransitionBlockedSinceUptime{};
        double focusTransitionBlockedDuration = 0;
        std::optional<AutomaticCandidateOutcome> outcome{};
        std::optional<std::string> reason{};
        std::int64_t attemptNumber = 0;
        std::optional<double> attemptUptime{};
    };

    // The wait of the superseded new windows whose renewal is deferred: when
    // it began, and the Space and operation generations last seen.
    struct CreationRenewalWait {
        double sinceUptime = 0;
        std::pair<std::uint64_t, std::uint64_t> generations{};
    };

    // One focus change waiting for focus transitions to end: a focused-window
    // change an application reported, or a click on an exact window.
    struct PendingFocusedWindowSignal {
        std::variant<ManagedWindowEvent, MouseFocusIntentEvidence> change;
        double observedAtUptime() const;
    };

    // A commit's presentation held back while a launch handoff may still
    // move its window; settled at most once.
    struct PendingLaunchPresentation {
        Uuid token{};
        Uuid sessionID{};
        Uuid destinationRevision{};
        double deadlineUptime = 0;
        WorkAreaLaunchCandidateEvidence evidence{};
        std::string normalMessage;
    };

    // The one fast enrollment attempt in flight: the activation it serves,
    // when it was armed (its one-second budget counts from there), the
    // application's focused window then, and the first eligible candidate,
    // whose window every later candidate must be.
    struct FastAttempt {
        AutomaticActivationToken activation{};
        std::int32_t targetPID = 0;
        double startedAtUptime = 0;
        std::shared_ptr<ManagedWindow> focusAnchor;
        std::optional<ConfirmedEnrollmentCandidate> firstCandidate{};
    };
    // Told on the main thread, once per armed activation, whether a fast
    // enrollment was committed for it.
    using FastEnrollmentCompletion = std::function<void(const AutomaticActivationToken&, bool)>;

    struct State {
        std::shared_ptr<WorkHandle> timer;
        bool enabled = false;
        std::optional<AutomaticCandidateOutcome> lastCandidateOutcome;
        std::optional<std::string> lastCandidateReason;
        std::optional<ManagedWindowEventKind> lastCandidateTriggerKind;
        std::optional<double> lastCandidateTriggerUptime;
        std::optional<std::int32_t> lastCandidatePID;
        std::optional<std::int64_t> lastCandidateWindowID;
        std::optional<std::uint64_t> lastCandidateSpaceID;
        std::optional<double> firstEligibleCandidateUptime;
        std::optional<double> lastCandidateCommitUptime;
        std::int64_t lastCandidateAttempt = 0;
        std::optional<double> lastCandidateAttemptUptime;
        std::optional<double> watchdogLastRunUptime;
        std::unordered_map<Uuid, CandidateAttemptDiagnostics> candidateDiagnostics;
        std::deque<Uuid> candidateDiagnosticOrder;
        CandidateTraceCoalescing candidateTraceCoalescing;
        std::optional<Uuid> lastCandidateAttemptID;
        std::uint64_t observerLifecycleGeneration = 0;
        std::optional<std::string> lastMessage;
        std::optional<std::string> lastOverlayVisibilityToken;
        // Monotonic uptime of the last successful update; none before one.
        std::optional<double> lastFullScan;
        // The last successful update committed nothing.
        bool lastFullScanCommittedNothing = false;
        bool forceFullScan = true;
        bool managementResumeReconciliationPending = false;
        int managementResumeImmediateRetriesRemaining = 0;
        std::shared_ptr<ManagementResumeCompletion> managementResumeCompletion;
        bool ownershipRetryScheduled = false;
        int ownershipRetryCount = 0;
        DriftRepairTally driftRepairs;
        std::optional<std::string> lastLoggedError;
        std::optional<double> lastErrorLogUptime;
        std::unordered_map<WindowCandidateScopeKey, ManagedWindowEvent> latestManualFrameEventByScope;
        // Focused-window changes held while a focus transition is busy.
        std::optional<PendingFocusedWindowSignal> pendingFocusedWindowChange;
        bool focusedWindowRetryScheduled = false;
        bool focusedWindowImmediateRedeliveryUsed = false;
        // Management resume: a presentation refresh is queued.
        bool lifecyclePresentationRefreshPending = false;
        // A tracked window's new title: its refresh is queued.
        bool titleRefreshPending = false;
        // Windows whose new title waits to be read.
        std::unordered_set<WindowCandidateScopeKey> pendingTitleChanges;
        // The chains that renew a superseded new window, while they run;
        // the superseded windows whose renewal waits for the generations to
        // settle, and since when and at which generations they wait.
        std::unordered_set<Uuid> creationRenewals;
        std::vector<WindowCandidateScheduler::Attempt> creationsAwaitingRenewal;
        std::optional<CreationRenewalWait> creationRenewalWait;
        // New windows' chains refused their window, by the chain holding it.
        std::unordered_map<Uuid, std::vector<WindowCandidateScheduler::Attempt>> creationsAwaitingWindowHolder;
        // Launch presentations held back, one per launch session.
        std::unordered_map<Uuid, PendingLaunchPresentation> pendingLaunchPresentations;
        // Fast enrollment after an activation.
        std::optional<FastAttempt> fastAttempt;
        FastEnrollmentCompletion fastEnrollmentCompletion;
        std::optional<std::string> lastFastPathOutcome;
        std::optional<std::string> lastFastPathReason;
    };

    static std::shared_ptr<AutoTileController> make(Collaborators collaborators, Configuration configuration);

    // Lifecycle; each answers its message.
    std::string start();
    std::string stop(bool preservingObserverLifecycle);
    bool isEnabled();
    void requestObserverLifecycleReconciliation();
    // Main thread: brings the event source and observers in line with the
    // newest request now, for a quit that ends the main loop before the
    // requested task could run.
    void reconcileObserverLifecycleNow();
    // Main thread.
    void accessibilityPermissionDidChange();

    // Ticks and their triggers.
    void scheduleEventTick();
    void noteFocusTransitionReleased();
    void noteFocusTransitionsBecameIdle();

    // The single entry of window and application events.
    void submitManagedWindowEvent(const ManagedWindowEvent& event);

    // The status text of an availability that withholds automatic work.
    static std::optional<std::string> withheldReason(const EffectiveManagementAvailability& availability);

    // Main thread: the launcher panel bookkeeping of one source event.
    void traceConfiguredLauncherPanelEvent(const ManagedWindowEvent& event) {
        if (collaborators_.launcherPanels) collaborators_.launcherPanels->traceConfiguredLauncherPanelEvent(event);
    }

    // Focused-window changes (AutoTileController_FocusChanges.cpp). Any thread.
    void reconcileFocusedWindowChangeEvent(const ManagedWindowEvent& event);
    void noteExactMouseFocusIntent(const MouseFocusIntentEvidence& evidence);

    // Management resume (AutoTileController_ManagementResume.cpp). Main thread.
    void reconcilePendingDesktopResume();
    void noteManagementResumed(std::shared_ptr<ManagementResumeCompletion> onCompleted);
    void restoreManagementPresentationAfterResume(std::shared_ptr<ManagementResumeCompletion> onPresented);
    void requestLifecyclePresentationRefresh();

    // Launch presentation (AutoTileController_LaunchPresentation.cpp). On
    // the controller's queue, except noteLogicalLaunchHandoffCommitted.
    void retainPendingLaunchPresentation(const WorkAreaLaunchCandidateEvidence& evidence, const WorkAreaLaunchEventContext& context,
                                         const std::string& normalMessage);
    void completePendingLaunchPresentation(const Uuid& sessionID, const Uuid& destinationRevision,
                                           const std::optional<LogicalLaunchHandoffCompletion>& completion);
    void discardPendingLaunchPresentation(const Uuid& sessionID);
    void publishLogicalLaunchDestination(const LogicalLaunchHandoffCompletion& completion);
    void noteLogicalLaunchHandoffCommitted(const LogicalLaunchHandoffCompletion& completion);
    // The one look, 0.1 s after a commit that may still be handed off.
    void runDeferredLaunchHandoffCheck(const WorkAreaLaunchCandidateEvidence& evidence);

    // Space-transfer discovery (AutoTileController_SpaceTransferDiscovery.cpp).
    // Main thread: after an authoritative active-Space change (arming a
    // discovery session) or a new selected Desktop (not arming).
    void reconcileAutomaticSpaceTransition(bool armTransferDiscovery);
    // Any thread.
    void rebaseSpaceTransferDiscoveryIfNeeded(const std::string& reason);

    // Fast enrollment after an activation (AutoTileController_FastEnrollment.cpp).
    void setFastEnrollmentCompletion(FastEnrollmentCompletion completion);
    // Main thread: every application activation; `onCompleted` hears, on the
    // main thread, the activation's token (none when none was issued).
    void noteApplicationActivation(std::function<void(std::optional<AutomaticActivationToken>)> onCompleted);
    // Main thread: an activation that stayed on the current Desktop.
    void noteConfirmedSameDesktopActivation(const AutomaticActivationToken& activation, std::int32_t targetPID);

    State state() const { return state_.snapshot(); }
    const std::shared_ptr<SpaceTransferDiscoveryCoordinator>& spaceTransferDiscovery() const { return spaceTransferDiscovery_; }
    bool eventDrivenAutoTileEnabled() const { return configuration_.eventDrivenAutoTileEnabled; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    WindowCandidateScheduler& candidateScheduler() { return *candidateScheduler_; }

private:
    AutoTileController(Collaborators collaborators, Configuration configuration);
    void bindComponents();

    // Lifecycle (AutoTileController.cpp).
    std::string startOnQueue();
    std::string stopOnQueue(bool preservingObserverLifecycle);
    void reconcileObserverLifecycle(std::uint64_t generation);
    void installWorkspaceObserversNow();
    void deliverSourceEvent(const ManagedWindowEvent& event);

    // Ticks (AutoTileController_Ticks.cpp).
    void submitTick(WorkspaceEventKind kind);
    void tick(const WorkspaceEvent& event);
    bool tickAvailabilityAllowsUpdate();
    void finishSuccessfulTick();
    void scheduleOwnershipRetryTick();
    void refreshLayoutIfVisibleWindowsChanged();
    void runBurstAction();

    // Event intake (AutoTileController_EventIntake.cpp).
    bool isLauncherDismissal(const ManagedWindowEvent& event) const;
    // The intake after the title pass.
    void submitPastTitlePass(const ManagedWindowEvent& event);
    // A window's new title: kept, shown, and judged only when it must be.
    void takeInTitleChange(const ManagedWindowEvent& event);
    // Whether something shows window titles now (the palette or Find
    // Window is open), and whether that or a window rule needs them.
    bool showsWindowTitles() const;
    bool titlesAreWatched() const;
    // What shows titles is told, once for a burst of new titles.
    void requestTitleRefresh();
    void noteManualFrame(const ManagedWindowEvent& event);
    ManagedWindowEvent withLaunchContext(const ManagedWindowEvent& event);
    void traceCreationObservation(const ManagedWindowEvent& event);
    // The launch's staged window took focus: its handoff is tried 0.1 s later.
    void authorizeLaunchCandidateFocus(const ManagedWindowEvent& event);
    // A committed candidate is offered to the launch it was created in first
    // (AutoTileController_LaunchCommit.cpp).
    void presentCommittedCandidate(const WindowCandidateScheduler::Attempt& attempt, const RestrictedCandidateExecutionResult::Committed& committed);
    bool handOffFocusOrProcessLessEvent(const ManagedWindowEvent& event);
    void submitApplicationTermination(const ManagedWindowEvent& event);
    void finishManagedWindowEventSubmission(const ManagedWindowEvent& event, std::optional<std::uint64_t> spaceID, std::uint64_t spaceGeneration,
                                            std::uint64_t operationGeneration, const std::optional<AutomaticEnrollmentIntent>& intent);
    void registerCandidate(const Uuid& attemptID, const ManagedWindowEvent& event, std::optional<std::uint64_t> spaceID);
    void handleSettledManualFrame(const WindowCandidateScopeKey& scope);

    // Candidate attempts (AutoTileController_CandidateAttempts.cpp).
    void runCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt);
    void performCandidateAttempt(const WindowCandidateScheduler::Attempt& attempt, const WorkspaceEvent& event);
    bool claimExactWindow(const WindowCandidateScheduler::Attempt& attempt, const AutomaticWindowKey& key,
                          const std::optional<NativeWindowIdentity>& nativeIdentity);
    void handleCandidateResult(const WindowCandidateScheduler::Attempt& attempt, const RestrictedCandidateExecutionResult& result);
    void handleCandidateRejection(const WindowCandidateScheduler::Attempt& attempt, RestrictedCandidateRejection rejection);
    void recordCandidateOutcome(const WindowCandidateScheduler::Attempt& attempt, AutomaticCandidateOutcome outcome,
                                const std::optional<std::string>& reason);

    // Renewal of superseded new windows (AutoTileController_CreationRenewal.cpp).
    void rebaseCreationCandidate(const WindowCandidateScheduler::Attempt& attempt, bool wasRenewal);
    void deferCreationRenewal(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause);
    void scheduleDeferredRenewalCheck();
    void renewDeferredCreationsOnceSettled();
    void awaitWindowHolder(const WindowCandidateScheduler::Attempt& creation, const AutomaticWindowKey& key,
                           const std::optional<NativeWindowIdentity>& nativeIdentity);
    std::vector<WindowCandidateScheduler::Attempt> takeCreationsAwaiting(const Uuid& holder);
    void settleCreationsRefusedTheWindowOf(const WindowCandidateScheduler::Attempt& holder, AutomaticCandidateOutcome outcome);
    void renewCreationRefusedItsWindow(const WindowCandidateScheduler::Attempt& creation);
    void renewCreationWithoutLaunchContext(const WindowCandidateScheduler::Attempt& attempt);
    void noteCreationRenewal(const Uuid& attemptID);
    void resubmitSupersededCreation(const WindowCandidateScheduler::Attempt& attempt, bool onlyUnderNewGenerations);
    void traceRenewalDeferred(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) const;
    void traceRenewalDeclined(const WindowCandidateScheduler::Attempt& attempt, const std::string& cause) const;
    void publish(const std::string& message);
    // A frame repair of one window: shown as any result, logged in the one
    // line of its burst (DriftRepairTally), kDriftRepairLineDelay later.
    void publishDriftRepair(const RestrictedCandidateExecutionResult::Committed& committed);
    void logDriftRepairs();
    // The status, the overlay token and the layout overlay of a result.
    void showPublished(const std::string& message);
    // The status shows the newest outcome; a refusal of automatic work
    // (`isAutomaticWorkRefusal`) is logged as information, and so is work
    // the controller's stop cut short (at a quit, or as the display goes);
    // any other failure as an error.
    void record(const std::string& description, bool isRefusal = false);
    void record(const std::exception& error);

    // Candidate diagnostics (AutoTileController_CandidateDiagnostics.cpp).
    void updateCandidateDiagnostics(const Uuid& attemptID, const std::function<void(CandidateAttemptDiagnostics&)>& update);
    static void projectCandidateDiagnostics(State& state, const CandidateAttemptDiagnostics& diagnostics);
    void traceCandidate(const std::string& event, const WindowCandidateScheduler::Attempt& attempt, std::optional<std::int64_t> windowID,
                        const std::optional<std::string>& reason);
    void traceAutoTile(std::string_view event, TraceDetails details) const;
    void traceDesktop(std::string_view event, TraceDetails details) const;

    // Window destruction intake (AutoTileController_DestructionIntake.cpp).
    void takeInWindowDestruction(const ManagedWindowEvent& event, const NativeWindowIdentity& identity, std::optional<std::uint64_t> spaceID,
                                 std::uint64_t spaceGeneration, std::uint64_t operationGeneration);
    void restoreReservedFocus(const ManagedWindowEvent& event, const NativeWindowIdentity& identity, std::uint64_t operationGeneration,
                              const WindowClosurePreflightReservation& reservation);
    void scheduleBackgroundWindowRetirement(const ManagedWindowEvent& event, int attempt);

    // Focused-window changes (AutoTileController_FocusChanges.cpp).
    void queueFocusedWindowChange(const ManagedWindowEvent& event);
    void queueExactMouseFocusIntent(const MouseFocusIntentEvidence& evidence);
    void reconcileFocusedWindowChangeOnQueue(const ManagedWindowEvent& event);
    void reconcileExactMouseFocusIntentOnQueue(const MouseFocusIntentEvidence& evidence);
    void coalesceBusyFocusedWindowChange(const PendingFocusedWindowSignal& signal);
    void deliverPendingFocusedWindowChangeAtIdle();

    // Management resume (AutoTileController_ManagementResume.cpp).
    void scheduleManagementResumeTick();

    // Launch presentation (AutoTileController_LaunchPresentation.cpp).
    void resolvePendingLaunchPresentationAfterDeadline(const PendingLaunchPresentation& pending);

    // Space-transfer discovery (AutoTileController_SpaceTransferDiscovery.cpp).
    void runSpaceTransferDiscoveryAttempt(const SpaceTransferDiscoveryCoordinator::Attempt& attempt);
    void performSpaceTransferDiscoveryAttempt(const SpaceTransferDiscoveryCoordinator::Attempt& attempt, const WorkspaceEvent& event);
    void finishSpaceTransferDiscoveryAttempt(const SpaceTransferDiscoveryCoordinator::Attempt& attempt, const SpaceTransferDiscoveryCaptureResult& result);
    // Ends a superseded attempt; its session, still pending at the
    // attempt's generations, moves on to the current ones instead of ending.
    void abandonSupersededAttempt(const SpaceTransferDiscoveryCoordinator::Attempt& attempt);
    bool spaceTransferDiscoveryIsConfigured() const {
        return configuration_.eventDrivenAutoTileEnabled && configuration_.canonicalIdentityEnabled && configuration_.candidateScopedCaptureEnabled;
    }

    // Fast enrollment (AutoTileController_FastEnrollment.cpp).
    std::optional<AutomaticActivationToken> noteApplicationActivationOnQueue();
    void armFastAttempt(const AutomaticActivationToken& activation, std::int32_t targetPID, const std::shared_ptr<ManagedWindow>& anchor);
    void tryFastEnrollment();
    void abortFastAttempt(const FastAttempt& attempt, const std::string& reason);
    void scheduleFastRetry(const FastAttempt& attempt);
    void performFastEnrollment(const FastAttempt& attempt, const ConfirmedEnrollmentCandidate& candidate, const WorkspaceEvent& event);
    void notifyFastCompletion(const AutomaticActivationToken& activation, bool succeeded);
    void notifyFastAttemptCompletion(const FastAttempt& attempt, bool succeeded) { notifyFastCompletion(attempt.activation, succeeded); }
    void recordFastPath(const std::string& outcome, const std::optional<std::string>& reason);
    TraceDetails fastDetails(const FastAttempt& attempt, std::optional<std::int64_t> windowID, const std::optional<std::string>& reason) const;
    // Ends the attempt in flight, if any, as not enrolled.
    void endFastAttempt(bool setForceFullScan);
    // Takes the stored attempt out when it still serves this activation.
    bool takeFastAttempt(const AutomaticActivationToken& activation);

    double now() const { return monotonicClock_->now(); }
    bool isCurrentlyEnabled() const {
        return state_.withLock([](const State& state) { return state.enabled; });
    }

    Runtime& runtime_;
    const AppLog& log_;
    const std::shared_ptr<AutoTileLayoutOperations> layoutManager_;
    const std::shared_ptr<FeedbackPresenter> feedbackPresenter_;
    const std::shared_ptr<DispatchQueue> queue_;
    const std::shared_ptr<WorkspaceEventLoop> workspaceEventLoop_;
    const std::shared_ptr<AutoTileAttemptTransactions> automaticCoordinator_;
    const std::shared_ptr<const AutomaticMonotonicClock> monotonicClock_;
    const std::shared_ptr<UuidGenerator> uuids_;
    const Collaborators collaborators_;
    const Configuration configuration_;
    WorkspaceObserverLifecycle observerLifecycle_;
    // Main thread only.
    std::shared_ptr<AutoTileEventSource> managedWindowEventSource_;
    bool workspaceObserversInstalled_ = false;

    StateLocked<State> state_{State{}, "autotile-controller"};

    // Components made before the controller could be referred to call back
    // through these, filled with weak references once it exists.
    LockedCallback<WindowCandidateScheduler::Attempt> candidateAttemptBox_;
    struct CandidateOutcome {
        WindowCandidateScheduler::Attempt attempt;
        AutomaticCandidateOutcome outcome;
        std::optional<std::string> reason;
    };
    LockedCallback<CandidateOutcome> candidateOutcomeBox_;
    LockedCallback<WindowCandidateScopeKey> settledManualFrameBox_;
    LockedCallback<void> burstActionBox_;
    LockedCallback<SpaceTransferDiscoveryCoordinator::Attempt> discoveryAttemptBox_;

    std::shared_ptr<WindowCandidateScheduler> candidateScheduler_;
    std::shared_ptr<SettledManualFrameScheduler> settledManualFrameScheduler_;
    std::shared_ptr<AutomaticReconciliationBurst> manualFrameReconciliationBurst_;
    CandidateRetryScheduler focusTransitionIdleScheduler_;
    std::shared_ptr<SpaceTransferDiscoveryCoordinator> spaceTransferDiscovery_;
};

}  // namespace corvane
