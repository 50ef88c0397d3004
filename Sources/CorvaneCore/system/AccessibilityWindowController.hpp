#pragma once

// The one object through which the system reads and drives other
// applications' windows. It builds window records from Accessibility
// elements, decides which windows may be managed, answers which window has
// keyboard focus and which tracked windows still exist, and owns the frame
// mover that every frame write goes through. One controller exists per
// process.
//
// Every record it returns is new, with a new tracking id, on every query;
// callers match records to tracked windows through window identity, never
// by object identity. Classification and queries are synchronous, run on the
// caller's thread and may run on several threads at once: the few caches
// live behind their own short locks, no two of them are held together, and
// no Accessibility call is made while one is held.

#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WindowFocusAttempt.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/AccessibilityFocusState.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/ApplicationActivationRequestEvent.hpp"
#include "CorvaneCore/system/CanonicalIdentityCaptureProviding.hpp"
#include "CorvaneCore/system/IdentityCaptureCache.hpp"
#include "CorvaneCore/system/LauncherStore.hpp"
#include "CorvaneCore/system/RememberedCaptureCohort.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/system/UserAppExclusionStore.hpp"
#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvaneCore/system/WindowFrameMover.hpp"
#include "CorvaneCore/system/WindowFrameWriting.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"
#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvaneCore/system/WindowServerUpdateSuppressor.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {

class WindowIdentityMatching;

// The first window-server binding of a new record: a binding, or the record
// of two window-number witnesses that disagree, or neither; never both.
struct InitialCGBindingDecision {
    std::optional<CGWindowBinding> binding;
    std::optional<CGWindowIdentityMismatch> mismatch;
    friend bool operator==(const InitialCGBindingDecision&, const InitialCGBindingDecision&) = default;
};

class AccessibilityWindowController : public AccessibilityWindowReaders, public CanonicalIdentityCaptureProviding, public WindowFrameWriting {
public:
    // Sets the messaging time-out of calls with the element; answers the call's result.
    using MessagingTimeoutSetter = std::function<AXError(const AXElement& element, float seconds)>;
    // The frontmost application's process id, if any.
    using FrontmostApplicationProvider = std::function<std::optional<ProcessID>()>;

    struct Services {
        Runtime& runtime;
        AppLog& log;
        UuidGenerator& uuids;
        Accessibility& accessibility;
        ApplicationWorkspace& applications;
        WindowServer& windowServer;
        Screens& screens;
        ProcessServices& processServices;
        SpaceFramework& spaceFramework;
    };

    // The focus machinery's collaborators and timing (absent callbacks take
    // the defaults named).
    struct FocusParameters {
        // How long a Desktop visit waits for the system to activate the
        // target's application by itself.
        double naturalActivationTimeout = 0.12;
        // How long after an activation request the activation is awaited.
        double requestedActivationTimeout = 0.12;
        // The pause before the second and last correction.
        double correctionRetryDelay = 0.05;
        // How long an activation request can still be matched to a notice.
        double activationCorrelationLifetime = 2.0;
        // Absent: the running application of the pid asked to activate;
        // false when none runs.
        std::function<bool(ProcessID)> applicationActivator{};
        // Whether the system has yet to answer an activation asked of the
        // process. Absent: the running application of the pid says; false
        // when none runs.
        std::function<bool(ProcessID)> activationOnItsWay{};
        // Calls its argument once every input made so far has been seen by
        // the input taps; absent: a visit looks for the user's click once.
        std::function<void(std::function<void()>)> afterInputSeen{};
        // Called on the focus queue just before each activation request.
        std::function<void(FocusTransitionID)> applicationActivationPresentationHandoff{};
        std::function<void(const ApplicationActivationRequestEvent&)> onApplicationActivationRequest{};
        // Whether a recovery after a late activation must wait for a launcher hand-off.
        std::function<bool()> shouldDeferCompletedFocusRecovery{};
        // The process of the window the user's own click chose meanwhile,
        // when that is another window than this target; absent: never.
        std::function<std::optional<ProcessID>(const ManagedWindow& target)> userChosenProcess{};
        // Whether the closure running under that transition finds the
        // keyboard with a window mapped since its close (the window and the
        // process in front as read now); absent: never.
        std::function<bool(FocusTransitionID, const std::optional<NativeWindowIdentity>& focused, std::optional<ProcessID> frontmost)>
            closureFindsAWindowMappedSinceItsClose{};
        // Replace the "AXFocusedWindow" and "AXMain" writes, the focused and
        // in-front tests and the "AXRaise" action.
        std::function<std::optional<AXError>(const ManagedWindow&)> focusedWindowSetter{};
        std::function<std::optional<AXError>(const ManagedWindow&)> mainWindowSetter{};
        std::function<bool(const ManagedWindow&)> focusedWindowChecker{};
        std::function<AXError(const ManagedWindow&)> windowRaiser{};
        std::function<bool(const ManagedWindow&)> frontWindowChecker{};
    };

    struct Parameters {
        AppConfiguration configuration{};
        std::shared_ptr<UserAppExclusionStore> userAppExclusions{};
        // Built by the start-up routine over the configuration's ignored
        // bundle identifiers and application names.
        std::shared_ptr<LauncherStore> launchers{};
        std::shared_ptr<WindowRuleStore> windowRules{};
        // Built by the start-up routine over the same rule store; the
        // excluded-window observer shares it.
        std::shared_ptr<WindowRulePolicy> windowRulePolicy{};
        // Built by the start-up routine: which window-server row each
        // Accessibility window is, for the visible-window capture.
        std::shared_ptr<const WindowIdentityMatching> identityMatching{};
        // Absent: SystemAXWindowFrameAccessor.
        std::shared_ptr<WindowFrameAccessing> frameAccessor{};
        // Empty: one sample without waiting.
        std::vector<double> moveVerificationDelays{0, 0.03, 0.08, 0.16};
        // Applies to every Accessibility call of the process; finite and not negative.
        float messagingTimeout = 0.1f;
        // Absent: the Accessibility service's own.
        MessagingTimeoutSetter messagingTimeoutSetter{};
        // Absent: the workspace's frontmost application.
        FrontmostApplicationProvider frontmostApplicationProvider{};
        // Kept only while the configuration enables the private window number.
        std::optional<AXPrivateWindowIDResolver> privateWindowIDResolver{};
        FocusParameters focus{};
        // Why no window can be read or moved without the permission, in the
        // platform's words.
        std::string windowsUnreachable = kAccessibilityNotTrustedDescription;
    };

    // Seconds between two subrole re-reads of one window, and for which an
    // application that did not answer one is left alone.
    static constexpr double kSubroleRereadInterval = 0.25;
    static constexpr double kUnresponsiveSubroleCooldown = 2.0;
    // How long one read of the window server's complete list serves searches.
    static constexpr double kSearchAddressCacheLifetime = 0.25;

    // Sets the process-wide messaging time-out and traces it. Throws
    // std::invalid_argument for a negative or non-finite time-out.
    AccessibilityWindowController(Services services, Parameters parameters);
    AccessibilityWindowController(const AccessibilityWindowController&) = delete;
    AccessibilityWindowController& operator=(const AccessibilityWindowController&) = delete;
    // Waits for focus work already running on the focus queue; deferred
    // work that has not started finds the controller gone and does nothing.
    ~AccessibilityWindowController() override;

    const AppConfiguration& configuration() const { return configuration_; }
    WindowRulePolicy& windowRulePolicy() const { return *windowRulePolicy_; }
    WindowFrameAccessing& frameAccessor() const { return *frameAccessor_; }
    WindowFrameMover& frameMover() override { return frameMover_; }
    // The frontmost application's process id, as the focus machinery reads it.
    const FrontmostApplicationProvider& frontmostApplicationProvider() const { return frontmostApplicationProvider_; }

    // Classification. A manageability test may refresh the window's subrole.
    WindowManageability manageability(ManagedWindow& window);
    // While one is open on a thread, that thread's manageability tests read
    // each window once: one operation passes over the same stacks several
    // times, and the window's facts do not change between its passes. An
    // inner reading joins the outer one.
    class ManageabilityReading {
    public:
        ManageabilityReading();
        ~ManageabilityReading();
        ManageabilityReading(const ManageabilityReading&) = delete;
        ManageabilityReading& operator=(const ManageabilityReading&) = delete;

    private:
        bool outermost_;
    };
    // True only on firm evidence that the window is not manageable; a window
    // whose role or subrole is still unknown may become manageable.
    bool isKnownUnmanaged(const ManagedWindow& window);
    WindowRulePolicy::Decision ruleDecision(const ManagedWindow& window) override;
    InitialCGBindingDecision initialCGWindowBinding(std::optional<std::int64_t> publicWindowID, const AXElement& element) const;

    // Where the window server shows a window bound to one of its windows.
    static std::optional<Rect> stronglyBoundVisibleFrame(const ManagedWindow& window, WindowServer& windowServer);
    // The visible frame, in the top-left space, of the first screen that
    // holds the rectangle's centre.
    static std::optional<Rect> accessibilityUsableArea(const Rect& rect, Screens& screens);

    // Asks the system to show its Accessibility permission prompt when the
    // permission is missing.
    void promptForAccessibilityIfNeeded();

    // Focused-window queries. Each throws WindowError accessibilityNotTrusted,
    // noFocusedApplication or noFocusedWindow; this application's own windows
    // never count as focused.
    std::shared_ptr<ManagedWindow> focusedWindow();
    std::shared_ptr<ManagedWindow> focusedWindow(ProcessID pid);
    // The tracked record of `among` that is the focused window of the same
    // process instance, else a new record.
    std::shared_ptr<ManagedWindow> focusedWindow(ProcessID pid, const std::vector<std::shared_ptr<ManagedWindow>>& among);
    // Raises the window in the window server's order, with the configured
    // raiser when one was supplied; neither its application is activated
    // nor the keyboard focus moved.
    AXError raise(const ManagedWindow& window);
    // The windows of the list that the window server still knows, in order
    // (the same records). Throws DesktopWindowSearchError snapshotUnavailable
    // when the window server's complete list cannot be read.
    std::vector<std::shared_ptr<ManagedWindow>> existingWindowsForSearch(const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                                         bool checksAccessibility);

    // Visible-window capture. For every other process with a window in layer
    // 0 of the rows: its Accessibility windows as new records (the
    // manageable ones, or all), each tied to its window-server window by the
    // identity engine (or, with canonical identity off, by the scoring
    // matcher) and bound to it. Throws WindowError accessibilityNotTrusted.
    std::vector<std::shared_ptr<ManagedWindow>> visibleWindows(const std::vector<DebugWindowSnapshot>& snapshots, bool includingUnmanaged);
    std::optional<WindowIdentityCaptureResolution> cachedIdentityResolution(
        const std::vector<DebugWindowSnapshot>& snapshots, const std::vector<std::shared_ptr<ManagedWindow>>& visibleWindows) const override;
    // The process's minimised windows bound to one of the numbers; empty
    // without the Accessibility permission.
    std::vector<std::shared_ptr<ManagedWindow>> minimizedWindows(ProcessID pid, const std::unordered_set<std::int64_t>& windowIDs);

    // Focus. Transitions, requests and frame writes of a transition run
    // synchronously on the serial queue "corvane.focus-transition"; the
    // verdict on a request comes later, after the application activated
    // and focus was corrected and verified, and is waited for on the
    // caller's own thread. Never call these from the focus queue.
    static constexpr const char* kFocusQueueLabel = "corvane.focus-transition";

    // A newer transition supersedes every older one and ends their waits
    // with false; an older id than the active one is refused.
    void beginFocusTransition(FocusTransitionID transactionID);
    void endFocusTransition(FocusTransitionID transactionID);
    // Forgets every transition, plan and activation request.
    void invalidateFocusRecovery();
    // Records a plan of the active transition without acting on it.
    void rememberFocusTarget(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                             WindowFocusRestoration restoration, FocusTransitionID transactionID);
    // A Desktop visit about to keep or bring back its saved front: when the
    // user clicked another window of that Desktop meanwhile, the visit
    // yields, and that window's application gets the activation back (the
    // window manager's own choice on the switch may have come after the
    // click); true when it yielded. Otherwise it looks again once every
    // input made so far has been seen: a click the input taps report late
    // may already lie under the window manager's choice.
    bool visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>& target, FocusTransitionID transactionID);
    // Whether the visit's wait for the system's own choice ended because it
    // gave way to the user's choice: its verdict is false, yet nothing failed.
    bool visitYieldedToUserChoice(FocusTransitionID transactionID) const;
    // The window the user clicked gets the activation back that a focus
    // written after the click took from it; nothing while its application
    // is frontmost.
    void giveActivationBackToUserChoice(ProcessID chosen);
    // A request outside the active transition, or for a window the rules
    // keep out, is refused: (false, failure, failure).
    WindowFocusAttempt focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                             WindowFocusRestoration restoration, FocusTransitionID transactionID);
    // The window search's request: no windows to keep in front, and the rules are not asked.
    WindowFocusAttempt focusUnmanagedSearchWindow(const std::shared_ptr<ManagedWindow>& window, FocusTransitionID transactionID);
    // The verdict on the transition's latest request, waiting at most
    // `timeout` seconds; false at once when the transition has none.
    bool waitForFocusTransition(FocusTransitionID transactionID, double timeout);
    // Throws DesktopProfileError focusTransitionSuperseded outside the
    // active transition and WindowRuleError excluded for a window the rules
    // keep out; otherwise moves the window with the frame mover.
    void move(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, FocusTransitionID transactionID) override;
    // Before its application is activated from outside a focus transition:
    // the window becomes the application's main window and is raised, so it
    // comes forward with the application. Results are not checked.
    void prepareActivation(const ManagedWindow& window);
    // Whether exactly this window (process instance and window number) has
    // keyboard focus now.
    bool isExactWindowFocused(const NativeWindowIdentity& identity);
    // The system's notice that an application became active; returns at once.
    void observeApplicationActivation(ProcessID pid, std::optional<Date> launchDate);

private:
    // The manageability test itself, reading the window's facts now.
    WindowManageability readManageability(ManagedWindow& window);

    // Focus machinery; the ...OnQueue members run on the focus queue only.
    static FocusParameters withFocusDefaults(FocusParameters parameters, ApplicationWorkspace& applications);
    static std::shared_ptr<FocusCompletion> completionOf(const FocusState& state, FocusTransitionID transactionID);
    void traceFocus(std::string_view event, std::optional<FocusTransitionID> transactionID, const TraceDetails& details = {}) const;
    // Runs `work` on the focus queue after `delay` seconds, unless the
    // controller is gone by then.
    void onFocusQueue(std::function<void(AccessibilityWindowController&)> work, double delay = 0);

    WindowFocusAttempt performFocus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                                    WindowFocusRestoration restoration, FocusTransitionID transactionID, bool allowsUnmanagedTarget);
    void refuseFocusRequest(FocusTransitionID transactionID);
    // Replaces the pending focus; answers its serial.
    std::uint64_t storeNewPendingFocus(FocusTransitionID transactionID, const std::shared_ptr<ManagedWindow>& window,
                                       std::vector<std::shared_ptr<ManagedWindow>> preservingFrontWindows, WindowFocusRestoration restoration,
                                       PendingFocusPhase phase);
    bool isFocused(const ManagedWindow& window);
    // None when the attribute is not settable (nothing is written then).
    std::optional<AXError> setFocusedWindow(const ManagedWindow& window);
    std::optional<AXError> setMainWindow(const ManagedWindow& window);
    bool isInFront(const ManagedWindow& window);

    // The pending focus when it belongs to the active transition and that is `transactionID`.
    std::optional<PendingApplicationFocus> currentPendingFocus(FocusTransitionID transactionID) const;
    FocusCorrectionResult correctPendingFocusOnQueue(FocusTransitionID transactionID);
    // Ends a Desktop visit's pending focus, failed, when the user chose
    // another window meanwhile, and gives that window's application back
    // the activation a correction may have taken from it; true when it did.
    bool yieldsToUserChoiceOnQueue(const PendingApplicationFocus& pending);
    // Ends a closure's pending focus of its successor, failed, when a window
    // mapped since the close took the keyboard meanwhile; true when it did.
    bool yieldsToWindowMappedSinceTheCloseOnQueue(const PendingApplicationFocus& pending);
    // Ends a Desktop visit's pending focus, failed, when the user has left
    // the Desktop of its target meanwhile; true when it did.
    bool givesUpLeftDesktopOnQueue(const PendingApplicationFocus& pending);
    // Whether the window lies on none of the Desktops shown now; false when
    // either cannot be read.
    bool isOffTheShownDesktop(const ManagedWindow& window) const;
    std::optional<ProcessID> userChoiceOverVisitOnQueue(const ManagedWindow& target, FocusTransitionID transactionID);
    void giveActivationBackOnQueue(ProcessID chosen);
    void lookForTheUsersChoiceOnceInputIsSeen(std::shared_ptr<ManagedWindow> target, FocusTransitionID transactionID);
    void schedulePendingFallback(FocusTransitionID transactionID, std::uint64_t serial, double delay);
    void handlePendingFallbackOnQueue(FocusTransitionID transactionID, std::uint64_t serial);
    ApplicationActivationResult requestPendingApplicationActivationOnQueue(FocusTransitionID transactionID);
    ActivationPreselectionResult preselectWindowForActivation(const ManagedWindow& window);
    // False when the request was refused, or not sent because
    // `givesWayAfterHandoff` says so once the presentation hand-off is over.
    bool issueApplicationActivationOnQueue(const ManagedWindow& window, FocusTransitionID transactionID,
                                           const std::function<bool()>& givesWayAfterHandoff = {});
    bool isExpired(const IssuedApplicationActivation& record, double now) const;
    bool isRequestedActivationOnItsWayOnQueue(const ManagedWindow& window, FocusTransitionID transactionID);
    std::optional<IssuedApplicationActivation> takeIssuedActivationOnQueue(ProcessID pid, const std::optional<Date>& launchDate);
    void handleApplicationActivated(ProcessID pid, std::optional<Date> launchDate);
    void handleApplicationActivatedOnQueue(ProcessID pid, const std::optional<Date>& launchDate);
    void recoverLatestFocusAfterCorrelatedActivationOnQueue(ProcessID activatedPID);
    void recoverCompletedFocusPlanAfterCorrelatedActivationOnQueue(const FocusPlan& plan, ProcessID activatedPID);
    void finishPendingFocusOnQueue(FocusTransitionID transactionID, bool succeeded);

    FrontWindowRaiseResult restoreFrontWindowZOrder(const ManagedWindow& focusedWindow,
                                                    const std::vector<std::shared_ptr<ManagedWindow>>& preservingFrontWindows,
                                                    FocusTransitionID transactionID);

    // One process of a visible-window capture.
    struct CaptureCohort {
        ProcessID pid = 0;
        std::vector<DebugWindowSnapshot> snapshots{};
        std::vector<std::shared_ptr<ManagedWindow>> windows{};
        std::vector<WindowIdentityCandidate> candidates{};
        WindowIdentityResolution resolution{};
        // Every window the application listed, as built, and whether it was kept.
        std::vector<ManagedWindow::Init> listed{};
        std::vector<bool> kept{};
        // Of each listed window, when manageability decided what was kept.
        std::vector<WindowManageability> verdicts{};
        // Built again from what an earlier capture read.
        bool isRemembered = false;
    };

    struct SearchAddressCache {
        std::unordered_set<WindowServerAddress> addresses;
        double readAt = 0;
    };

    bool isIgnoredApplication(const ManagedWindow& window) const;
    bool isIgnoredApplication(const std::string& bundleIdentifier, const std::string& appName) const;
    bool isSettable(const ManagedWindow& window, std::string_view attribute) const;
    void rereadSubroleIfDue(ManagedWindow& window);
    std::optional<std::string> ruleDesktopID(const ManagedWindow& window) const;
    std::string ruleFallbackIdentity(const ManagedWindow& window) const;

    // What a new window wrapper records of the process that owns it: read
    // once for all the windows of one enumeration of the process.
    struct WindowOwnerFacts {
        ProcessID pid = 0;
        std::string appName;
        std::string bundleIdentifier;
        std::optional<Date> processLaunchDate;
        std::vector<std::string> applicationOtherNames;
    };
    WindowOwnerFacts windowOwnerFacts(ProcessID pid);
    std::shared_ptr<ManagedWindow> managedWindow(const AXElement& element, const AXElement& appElement, ProcessID pid);
    std::shared_ptr<ManagedWindow> managedWindow(const AXElement& element, const AXElement& appElement, const WindowOwnerFacts& owner);
    // What a new record of the window is made from, read now, with a new tracking id.
    ManagedWindow::Init managedWindowInit(const AXElement& element, const AXElement& appElement, const WindowOwnerFacts& owner);
    std::vector<ManagedWindow::Init> managedWindowInits(ProcessID pid, const AXElement& appElement);
    std::vector<std::shared_ptr<ManagedWindow>> managedWindows(ProcessID pid, const AXElement& appElement);
    std::unordered_set<WindowServerAddress> searchWindowServerAddresses();
    ProcessID focusedProcessID(const AXElement& applicationElement) const;
    AXElement focusedWindowElementOfProcess(ProcessID pid) const;

    CaptureCohort captureCohort(ProcessID pid, std::vector<DebugWindowSnapshot> snapshots, bool includingUnmanaged);
    // The canonical capture's cohort: built again from the process's last
    // capture while nothing it read can have changed, else read anew
    // (AccessibilityWindowController_RememberedCohorts.cpp). `ruledBundles`
    // are the bundle identifiers that enabled window rules name; `revision`
    // is the process's cohortRevisions entry.
    CaptureCohort canonicalCohort(ProcessID pid, std::vector<DebugWindowSnapshot> snapshots, std::optional<std::uint64_t> revision,
                                  bool includingUnmanaged, const std::set<std::string>& ruledBundles);
    // The windows revision of each process a capture builds a cohort of,
    // taken together before any of them is read: a change while the reads
    // run moves it past the value kept with them. Absent where what a
    // cohort reads does not move with it.
    std::vector<std::optional<std::uint64_t>> cohortRevisions(const std::vector<ProcessID>& pids);
    std::set<std::string> ruledBundleIdentifiers() const;
    // Counts a canonical capture, and now and then forgets the processes no
    // capture has asked for lately.
    void forgetProcessesNotCapturedLately();
    // Takes `snapshots` only when it builds the cohort.
    std::optional<CaptureCohort> rememberedCohort(ProcessID pid, std::uint64_t windowsRevision, std::vector<DebugWindowSnapshot>& snapshots,
                                                  bool includingUnmanaged, const std::set<std::string>& ruledBundles);
    // Keeps what the cohort read, when a later capture could build it from
    // that alone: nothing was traced, no rule and no subrole re-read was
    // involved, and the frames came from the same Accessibility reads.
    void rememberCohort(const CaptureCohort& cohort, std::uint64_t windowsRevision, bool includingUnmanaged, bool traced,
                        const std::set<std::string>& ruledBundles);
    // These read only the rows of other processes' windows at layer 0 in
    // `snapshots`: the others are never asked about, so a capture costs no
    // Accessibility call for them.
    std::vector<std::shared_ptr<ManagedWindow>> canonicalVisibleWindows(const std::vector<DebugWindowSnapshot>& snapshots, bool includingUnmanaged);
    std::vector<std::shared_ptr<ManagedWindow>> legacyVisibleWindows(const std::vector<DebugWindowSnapshot>& snapshots, bool includingUnmanaged);
    void storeIdentityCapture(const std::vector<DebugWindowSnapshot>& snapshots, WindowIdentityCaptureResolution resolution);
    // The identifying parts of the rows a capture reads, in their order.
    std::vector<IdentitySnapshotKey> capturedRowKeys(const std::vector<DebugWindowSnapshot>& snapshots) const;
    // True when it traced a disagreement.
    bool logCanonicalIdentityShadow(ProcessID pid, const std::vector<WindowIdentityAssociation>& legacyAssociations,
                                    const std::vector<DebugWindowSnapshot>& snapshots, const std::vector<WindowIdentityCandidate>& candidates,
                                    const WindowIdentityResolution& canonicalResolution) const;
    void logAmbiguousWindowsIfNeeded(ProcessID ownerPID, const std::vector<DebugWindowSnapshot>& snapshots,
                                     const std::vector<std::shared_ptr<ManagedWindow>>& windows) const;

    Runtime* runtime_;
    AppLog* log_;
    UuidGenerator* uuids_;
    WindowServer* windowServer_;
    Screens* screens_;
    ProcessServices* processServices_;

    // Throws WindowError accessibilityNotTrusted, in the platform's words,
    // while the permission is missing.
    void requireTrust() const;

    AppConfiguration configuration_;
    std::string windowsUnreachable_;
    std::shared_ptr<UserAppExclusionStore> userAppExclusions_;
    std::shared_ptr<LauncherStore> launchers_;
    std::shared_ptr<WindowRuleStore> windowRules_;
    std::shared_ptr<WindowRulePolicy> windowRulePolicy_;
    std::shared_ptr<const WindowIdentityMatching> identityMatching_;
    // A probe of its own, used only to find the Desktop of a window: for the
    // rules that name one, and for a Desktop visit, which acts only while
    // its target's Desktop is shown.
    SkyLightProbe spaceProbe_;
    std::shared_ptr<WindowFrameAccessing> frameAccessor_;
    FrontmostApplicationProvider frontmostApplicationProvider_;
    std::optional<AXPrivateWindowIDResolver> privateWindowIDResolver_;
    WindowFrameMover frameMover_;

    StateLocked<std::optional<SearchAddressCache>> searchAddressCache_{std::nullopt, "accessibility-window-controller.search-addresses"};
    // Per process, the uptime until which its windows' subroles are not re-read.
    StateLocked<std::map<ProcessID, double>> subroleRereadCooldowns_{{}, "accessibility-window-controller.subrole-cooldowns"};
    // Replaced by every capture; held only to compare keys or to replace it.
    StateLocked<std::optional<IdentityCaptureCache>> identityCaptureCache_{std::nullopt, "accessibility-window-controller.identity-capture"};
    // Per process, what its last canonical capture read, while it can be
    // built again from that; held only to find or replace an entry.
    StateLocked<RememberedCaptureCohorts> rememberedCohorts_{{}, "accessibility-window-controller.remembered-cohorts"};

    FocusParameters focusParameters_;
    WindowServerUpdateSuppressor updateSuppressor_;
    std::shared_ptr<DispatchQueue> focusQueue_;
    // Changed only on the focus queue; read by waiters on other threads.
    StateLocked<FocusState> focusState_{{}, "accessibility-window-controller.focus-state"};
    // Deferred focus work holds this weakly.
    std::shared_ptr<AccessibilityWindowController*> focusLifetime_ = std::make_shared<AccessibilityWindowController*>(this);
};

}  // namespace corvane
