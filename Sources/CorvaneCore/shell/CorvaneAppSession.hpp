#pragma once

// One run of the start-up routine after the instance lock is held and the
// run marker written: it builds the long-lived components in start-up
// order, registers the system event observers, performs the final start-up
// actions, runs the orderly shutdown when the application terminates, and
// at the end stops and releases everything it started, last built first.
//
// Main thread only. Blocks queued elsewhere hold its components weakly, so
// once the session is gone nothing of it is left to run.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHosting.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/startup/ApplicationActivationIntake.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/shell/UserInputRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AccessibilityHealthMonitor;
class ActivationsBeingTakenIn;
class UserDesktopSwitchUnderWay;
class ApplicationActivationIntake;
class WorkAreaApplicationActivationProcessor;
// The empty-WorkArea panel.
class EmptyWorkAreaFocusController;
class EmptyWorkAreaPanelKeyboardHold;
class InputServices;
class AccessibilityPermissionChangeHandler;
class AccessibilityPermissionRecovery;
class AccessibilityWindowController;
class ActiveDesktopSelectionMonitor;
class AppearanceSettingsStore;
class LayoutManagerExplicitModel;
class AutomaticReconciliationBurst;
class AutomaticGeometryAuthorityGate;
class AutomaticSpaceOwnershipCoordinator;
class AutomaticWorkspaceCoordinator;
class CanonicalWindowRegistry;
class ConfiguredDesktopShortcutAuthority;
class DesktopProfileStore;
class DesktopTrackingLayoutOperations;
class EnrollmentLayoutOperations;
class ExplicitLayoutController;
class FocusModelLayoutOperations;
class LayoutManagerFocusModel;
class FocusPresentationArbiter;
class FullScreenFocusReturnCoordinator;
class LaunchPresentationContinuations;
class LayoutManagerLogicalLaunchTransaction;
class LayoutManagerWorkAreaLaunchDestination;
class LaunchArbiter;
class WorkAreaLaunchCoordinator;
class AutoTileController;
class StackHUDReorder;
class StackHUDRequestSubmitter;
class LayoutManager;
class LayoutManagerWindowClosure;
class WindowClosureFallbackActivationHooks;
class WindowClosureSuccessorReadiness;
class LayoutManagerWindowClosureRestorationModel;
class WindowClosureFocusCallbacks;
class LayoutManagerEnrollmentOperations;
class LayoutManagerLayerCommands;
class LayoutManagerLayerNotices;
class LayoutManagerCrossLayerActivation;
class LayerCurtainController;
class LogicalWorkAreaFocusStore;
// WorkArea navigation.
class WorkAreaNavigationAnchorStore;
class DirectionalIntent;
class CrossDisplayWorkAreaNavigation;
class ConfiguredDesktopShortcutTransactionStore;
class DesktopShortcutIntentResolver;
class ConfiguredDesktopShortcutLeaseCurrency;
class ConfiguredDesktopShortcutEventSnapshotStore;
class ConfiguredDesktopShortcutRouter;
class LayoutManagerConfiguredDesktopShortcut;
class LayoutManagerSpaceOwnership;
class LogicalLaunchFocusTransactionStore;
class WorkspaceFocusEventRouter;
class LayoutManagerLaunchActivationRouting;
class ManagedWindowEventSource;
class ActiveDisplayCursorRelocator;
class LayoutManagerLogicalLaunchHandoff;
class WorkspaceFocusRouteHandler;
struct WorkspaceFocusRoute;
struct StartupFocusRestorationMemento;
class LayoutManagerExternalActivationClaim;
class VisibleTargetPresentationChecks;
// Window moves across visible WorkAreas.
class VisibleWorkAreaMoveTransactionStore;
class VisibleWorkAreaMoveLeaseCurrency;
class LayoutTransactionExecutor;
class WindowIdentityReconciler;
class WindowRetirementCoordinator;
class WindowPlacementStore;
class RestartRestoreJournal;
class LayoutManagerRestartRestore;
class WorkspacePresentationController;
// Presentation publishing.
class ExplicitVisibleProfileFocusTransactionStore;
class LayoutManagerPresentationPublishers;
class VisibleDesktopTargetCurrency;
class VisiblePresentationTargets;
class DesktopLayerHiding;
class DesktopManagementStore;
class DisplayGeometryProviding;
class ExcludedWindowObserver;
class FocusTransitionCoordinator;
class WorkspaceFocusController;
class LauncherFileStore;
class ExternalActivationIntentTracker;
class LockedWorkAreaLauncherProcessRegistry;
class RunningApplication;
class WorkAreaLauncherInteractionProcessor;
struct WorkAreaLauncherInteractionReservation;
class LayoutStore;
class MainRunLoopTurnMonitor;
class ManagementAvailabilityPolicy;
class ManagementRuntimeController;
class ManagementStateController;
class ModelCommitArbitration;
class MissionControlDeferral;
class SkyLightProbe;
class SpaceLayoutStore;
class TraceDump;
class UserAppExclusionFileStore;
class WindowClosureFocusCoordinator;
class WindowClosureRestoration;
class WindowClosureTerminalReconciler;
class WorkspaceFocusExecutor;
class WindowEnrollmentController;
class WindowFrameEffectBoundary;
class WindowRuleDecisionPolicy;
class WindowRuleFileStore;
class WorkspaceEventLoop;
class WorkspaceLayoutController;
class WorkspaceModelRuntime;
class WorkspaceObserverLifecycle;
class WorkspaceOperationCoordinator;
class GlobalHotKeyManager;
class HotKeyStore;
class LayoutHotKeyStore;
// Overlays.
class WorkAreaOverlayController;
class WorkspaceFeedbackPresenter;
// Command palette.
class CommandPaletteCommandPerformer;
class CrossDesktopWindowNavigator;
class LayoutManagerBackLayerArrival;
class LayoutManagerWindowSearchSelection;
class CommandPaletteWindowController;
class TitleChangeDemand;
class CommandPaletteExternalActivationDismissal;
struct LogicalWorkAreaFocus;
struct CommandPaletteResizeServices;
class LayoutManagerCommandPalette;
// Menu bar and general settings.
class LaunchAtLoginPreferenceStore;
class LaunchAtLoginController;
class UnifiedSettingsController;
class AlertPresenter;
class LayoutSettingsController;
class LayerSettingsController;
class WindowRulesSettingsController;
class AppExclusionSettingsController;
class LauncherSettingsController;
class SettingsArchiveWork;
class SettingsArchiveController;
class DiagnosticsExporter;
class LayoutManagerSettingsArchiveModelAdapter;
class SettingsArchiveWork;
class SettingsImportJournal;
class SupportPresenter;
class OnboardingStateStore;
class MenuBarController;
class UpdateCoordinator;
class UpdateCheckStateStore;
class ManifestUpdateCoordinator;
class BoundedLaunchPlacementLatencyTracker;
struct DiagnosticsSources;
class LayerNamePrompt;

class CorvaneAppSession {
public:
    // Every component, in the order the start-up builds them.
    struct Components {
        std::shared_ptr<ManagementStateController> managementState;
        // The one serial queue of blocking settings work (hot-key imports,
        // the Layers pane's commands) and the settings import journal.
        std::shared_ptr<SettingsArchiveWork> settingsWork;
        std::shared_ptr<SettingsImportJournal> settingsImportJournal;
        // The layout settings as one unit, over the two layout stores, once
        // the layout manager is built.
        std::shared_ptr<LayoutManagerSettingsArchiveModelAdapter> layoutSettings;
        std::shared_ptr<AccessibilityHealthMonitor> accessibilityHealth;
        std::shared_ptr<AccessibilityPermissionRecovery> permissionRecovery;
        std::shared_ptr<LauncherFileStore> launchers;
        std::shared_ptr<ExternalActivationIntentTracker> activationIntents;
        // Launcher interactions: the running launcher processes with their
        // panels (step 8), the processor that proves input in a panel (step
        // 15.3), and where it announces each reservation on the main thread
        // (activation routing fills the slot).
        std::shared_ptr<LockedWorkAreaLauncherProcessRegistry> launcherRegistry;
        std::shared_ptr<WorkAreaLauncherInteractionProcessor> launcherInteractions;
        std::shared_ptr<LockedCallback<WorkAreaLauncherInteractionReservation>> launcherReservations =
            std::make_shared<LockedCallback<WorkAreaLauncherInteractionReservation>>();
        std::shared_ptr<LayoutStore> layoutStore;
        std::shared_ptr<SpaceLayoutStore> spaceLayoutStore;
        std::shared_ptr<DesktopManagementStore> desktopManagementStore;
        std::shared_ptr<WindowRuleFileStore> windowRules;
        std::shared_ptr<UserAppExclusionFileStore> userAppExclusions;
        std::shared_ptr<AccessibilityWindowController> accessibility;
        std::shared_ptr<WindowRuleDecisionPolicy> windowRulePolicy;
        std::shared_ptr<SkyLightProbe> skyLight;
        std::shared_ptr<WindowClosureFocusCoordinator> windowClosureFocus;
        // A claimed closure's transaction, and the terminal reconciliations
        // the coordinator hands out (built with the layout manager).
        std::shared_ptr<WindowClosureRestoration> windowClosureRestoration;
        std::shared_ptr<WindowClosureTerminalReconciler> windowClosureTerminalReconciler;
        // Focused-window callbacks during a closure, and the activation intake's closure checks.
        std::shared_ptr<WindowClosureFocusCallbacks> windowClosureCallbacks;
        std::shared_ptr<WindowClosureFallbackActivationHooks> windowClosureActivationHooks;
        // What the closure facet's preflight focus shares with the transaction.
        std::shared_ptr<const WindowClosureSuccessorReadiness> windowClosureSuccessorReadiness;
        std::shared_ptr<LayoutManagerWindowClosureRestorationModel> windowClosureRestorationModel;
        std::shared_ptr<WorkspaceFocusExecutor> windowClosureFocusExecutor;
        std::shared_ptr<DesktopLayerHiding> layerHiding;
        std::shared_ptr<FullScreenFocusReturnCoordinator> fullScreenFocusReturn;
        std::shared_ptr<WorkspaceOperationCoordinator> operationCoordinator;
        std::shared_ptr<WindowFrameEffectBoundary> frameEffects;
        std::shared_ptr<ExplicitLayoutController> explicitGate;
        std::shared_ptr<LayoutTransactionExecutor> transactionExecutor;
        std::shared_ptr<AutomaticWorkspaceCoordinator> automaticCoordinator;
        std::shared_ptr<ModelCommitArbitration> commitArbitration;
        std::shared_ptr<WindowRetirementCoordinator> windowRetirement;
        std::shared_ptr<DisplayGeometryProviding> displayGeometry;
        std::shared_ptr<AppearanceSettingsStore> appearanceSettings;
        std::shared_ptr<WorkspaceLayoutController> workspaceLayout;
        std::shared_ptr<WindowEnrollmentController> windowEnrollment;
        std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry;
        std::shared_ptr<WindowIdentityReconciler> identityReconciler;
        std::shared_ptr<DesktopProfileStore> profileStore;
        std::shared_ptr<WorkspacePresentationController> presentation;
        std::shared_ptr<WorkspaceModelRuntime> modelRuntime;
        std::shared_ptr<WorkspaceFocusController> focusTransitions;
        std::shared_ptr<AutomaticSpaceOwnershipCoordinator> spaceOwnership;
        std::shared_ptr<AutomaticGeometryAuthorityGate> geometryGate;
        // Launch arbitration: the one arbiter, its holder and the layout
        // manager's side of the launch destination.
        std::shared_ptr<LaunchArbiter> launchArbiter;
        std::shared_ptr<WorkAreaLaunchCoordinator> launchCoordinator;
        std::shared_ptr<LayoutManagerWorkAreaLaunchDestination> launchDestinations;
        // What the layout manager works through of subsystems not built yet.
        std::shared_ptr<LaunchPresentationContinuations> launchPresentations;
        // The launch handoff transaction; it is also the launch presentations.
        std::shared_ptr<LayoutManagerLogicalLaunchTransaction> launchTransaction;
        std::shared_ptr<FocusPresentationArbiter> presentationArbiter;
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        std::shared_ptr<VisibleTargetPresentationChecks> visibleTargetChecks;
        std::shared_ptr<ConfiguredDesktopShortcutAuthority> desktopShortcuts;
        std::shared_ptr<LayoutManagerEnrollmentOperations> enrollmentOperations;
        std::shared_ptr<LayoutManagerFocusModel> focusModel;
        std::shared_ptr<DesktopTrackingLayoutOperations> desktopTracking;
        std::shared_ptr<LayoutManager> layoutManager;
        // Window closure: the layout manager's closure facet, after it (step 10.9).
        std::shared_ptr<LayoutManagerWindowClosure> windowClosure;
        std::shared_ptr<MainRunLoopTurnMonitor> turnMonitor;
        std::shared_ptr<ExcludedWindowObserver> excludedWindows;
        std::shared_ptr<WorkspaceEventLoop> workspaceEventLoop;
        // Reconciliation retried while the system settles after a wake or
        // the session's return.
        std::shared_ptr<AutomaticReconciliationBurst> wakeReconciliation;
        std::shared_ptr<ManagementRuntimeController> managementRuntime;
        std::shared_ptr<MissionControlDeferral> missionControlDeferral;
        std::shared_ptr<ActiveDesktopSelectionMonitor> desktopSelection;
        std::shared_ptr<AccessibilityPermissionChangeHandler> permissionChangeHandler;
        std::shared_ptr<WorkspaceObserverLifecycle> observerLifecycle;
        std::shared_ptr<TraceDump> traceDump;
        std::shared_ptr<void> traceDumpSignal;
        // Placement memory: built at step 9, started with the layout manager.
        std::shared_ptr<WindowPlacementStore> windowPlacements;
        // Restart restore: the journal of step 9 (none when switched off by
        // the environment) and its model side, built with the layout manager.
        std::shared_ptr<RestartRestoreJournal> restartRestoreJournal;
        std::shared_ptr<LayoutManagerRestartRestore> restartRestore;
        // Global hot keys: the two shortcut files and the manager.
        std::shared_ptr<HotKeyStore> hotKeyStore;
        std::shared_ptr<LayoutHotKeyStore> layoutHotKeyStore;
        std::shared_ptr<GlobalHotKeyManager> hotKeyManager;
        // The explicit model operations user commands run on.
        std::shared_ptr<LayoutManagerExplicitModel> explicitModel;
        // Auto-tile: the controller built at step 14.
        std::shared_ptr<AutoTileController> autoTile;
        // Stack reorders: the stack bar's drags, the stack hot keys and their undo.
        std::shared_ptr<StackHUDReorder> stackReorder;
        // Stack bar gestures, submitted as explicit operations.
        std::shared_ptr<StackHUDRequestSubmitter> stackHUDRequests;
        // Presentation publishing: the leases that prove a focus transition's
        // visible Desktop, and the publishers the focus paths reach.
        std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> explicitFocusLeases;
        // A launch window's focus keeps its launch focus lease here.
        std::shared_ptr<LogicalLaunchFocusTransactionStore> logicalLaunchFocusTransactions;
        // A Desktop visit for an application activated from outside claims its window.
        std::shared_ptr<LayoutManagerExternalActivationClaim> externalActivationClaim;
        std::shared_ptr<VisibleDesktopTargetCurrency> visibleDesktopTargets;
        std::shared_ptr<VisiblePresentationTargets> visiblePresentationTargets;
        std::shared_ptr<LayoutManagerPresentationPublishers> presentationPublishers;
        // Application activations: the delivery point and the intake behind it.
        std::shared_ptr<WorkAreaApplicationActivationProcessor> activationProcessor;
        std::shared_ptr<ApplicationActivationIntake> activationIntake;
        // Activations seen and not yet routed, which hot keys wait for.
        std::shared_ptr<ActivationsBeingTakenIn> activationsBeingTakenIn;
        // Activation routing: every activation and Space change as one focus route.
        std::shared_ptr<WorkspaceFocusEventRouter> focusEventRouter;
        std::shared_ptr<WorkspaceFocusRouteHandler> focusRouteHandler;
        std::shared_ptr<LayoutManagerLaunchActivationRouting> launchActivationRouting;
        std::weak_ptr<ManagedWindowEventSource> windowEventSource;
        std::shared_ptr<LayoutManagerLogicalLaunchHandoff> launchHandoff;
        // Moves the pointer after a keyboard Desktop switch to another display.
        std::shared_ptr<ActiveDisplayCursorRelocator> focusRouteCursorRelocator;
        // Desktop layers: activation and the other layer commands.
        std::shared_ptr<LayoutManagerLayerCommands> layerCommands;
        // WorkArea navigation: the anchor beside the logical focus, the
        // directional intent over both, and the directional commands.
        std::shared_ptr<WorkAreaNavigationAnchorStore> workAreaNavigationAnchor;
        std::shared_ptr<DirectionalIntent> directionalIntent;
        std::shared_ptr<CrossDisplayWorkAreaNavigation> workAreaNavigation;
        std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> desktopShortcutTransactions;
        // Overlays: the controller that draws every overlay, built at step 11,
        // and the feedback presenter over it, built at step 13.
        std::shared_ptr<WorkAreaOverlayController> overlayController;
        std::shared_ptr<WorkspaceFeedbackPresenter> feedbackPresenter;
        // Window moves across visible WorkAreas: their leases per focus
        // transition, and whether a lease still describes the screen.
        std::shared_ptr<VisibleWorkAreaMoveTransactionStore> visibleWorkAreaMoveTransactions;
        std::shared_ptr<VisibleWorkAreaMoveLeaseCurrency> visibleWorkAreaMoveLeases;
        // What the overlay host asks for a dragged chip's drop targets.
        OverlayPersistentHosting::DragDestinationsLoader stackHUDDropTargetLoader;
        // Native Desktops: the user's Desktop shortcuts recognised at the
        // key-down, and the automatic side's Space reactions and leases.
        std::shared_ptr<DesktopShortcutIntentResolver> desktopShortcutIntents;
        std::shared_ptr<LayoutManagerSpaceOwnership> spaceOwnershipReactions;
        // Whether a transition's Desktop shortcut route still holds.
        std::shared_ptr<ConfiguredDesktopShortcutLeaseCurrency> desktopShortcutLeases;
        // The model's side of a Desktop shortcut press (built with the
        // layout manager), and the router with the snapshot store the
        // key-down tap reads (step 15.4).
        std::shared_ptr<LayoutManagerConfiguredDesktopShortcut> desktopShortcutRouting;
        std::shared_ptr<ConfiguredDesktopShortcutEventSnapshotStore> desktopShortcutSnapshots;
        std::shared_ptr<ConfiguredDesktopShortcutRouter> desktopShortcutRouter;
        // The switch the router follows, told to the hot keys typed after it.
        std::shared_ptr<UserDesktopSwitchUnderWay> userDesktopSwitches;
        // The empty-WorkArea panel: its controller (step 13.2), and the
        // source the excluded-window observer reads its window numbers from.
        std::shared_ptr<EmptyWorkAreaFocusController> emptyWorkAreaFocus;
        std::shared_ptr<StateLocked<std::weak_ptr<EmptyWorkAreaFocusController>>> emptyWorkAreaPanelSource;
        // Whether the keyboard left the panel without the user's asking:
        // the activation intake and the observed focus then do not follow.
        std::shared_ptr<EmptyWorkAreaPanelKeyboardHold> emptyWorkAreaPanelKeyboardHold;
        // Desktop layers: the Layers pane's rows, the diagnostics entry and the layer notices.
        std::shared_ptr<LayoutManagerLayerNotices> layerNotices;
        // Desktop layers: the switches the system makes by itself.
        std::shared_ptr<LayoutManagerCrossLayerActivation> crossLayerActivation;
        // Desktop layers: the curtain and window covers shown while layers switch.
        std::shared_ptr<LayerCurtainController> layerCurtain;
        // Command palette: the window controller built at step 14.8, and
        // what runs the rows it chooses.
        std::shared_ptr<CommandPaletteCommandPerformer> commandPalettePerformer;
        std::shared_ptr<CommandPaletteWindowController> commandPalette;
        // The palette as the auto-tile controller, built before it, asks
        // from its queue whether titles are shown: set once the palette is.
        std::shared_ptr<std::weak_ptr<CommandPaletteWindowController>> titleShowingPalette =
            std::make_shared<std::weak_ptr<CommandPaletteWindowController>>();
        // Tells the platform whether retitles are wanted as the palette
        // comes and goes and the window rules change.
        std::shared_ptr<TitleChangeDemand> titleChangeDemand;
        std::shared_ptr<CommandPaletteExternalActivationDismissal> commandPaletteExternalActivationDismissal;
        // Window search: choosing a result of this Desktop, the arrival on
        // another one, and the navigator that takes the user there.
        std::shared_ptr<LayoutManagerWindowSearchSelection> windowSearchSelection;
        std::shared_ptr<LayoutManagerBackLayerArrival> backLayerArrival;
        std::shared_ptr<CrossDesktopWindowNavigator> crossDesktopWindowNavigator;
        // Open at login: the stored wish and the controller (step 4).
        std::shared_ptr<LaunchAtLoginPreferenceStore> launchAtLoginPreferences;
        std::shared_ptr<LaunchAtLoginController> launchAtLogin;
        // The Settings window, owned here until the menu bar owns it, with
        // the archive, diagnostics and support it offers.
        std::shared_ptr<SettingsArchiveController> settingsArchive;
        std::shared_ptr<DiagnosticsExporter> diagnosticsExporter;
        std::shared_ptr<SupportPresenter> supportPresenter;
        std::shared_ptr<UnifiedSettingsController> unifiedSettings;
        // The alerts of the menu bar, the settings panes and the support dialog.
        std::shared_ptr<AlertPresenter> alertPresenter;
        // Getting Started: how far the user got (step 4), and the menu bar
        // controller that owns its window (step 14), with the update check
        // it uses.
        std::shared_ptr<OnboardingStateStore> onboardingState;
        std::shared_ptr<UpdateCoordinator> updateCoordinator;
        // The update check's store and its coordinator (step 5); no
        // coordinator checks anything without a valid update configuration.
        std::shared_ptr<UpdateCheckStateStore> updateCheckState;
        std::shared_ptr<ManifestUpdateCoordinator> manifestUpdates;
        // How long launch placements took; the launch diagnostics read it.
        std::shared_ptr<BoundedLaunchPlacementLatencyTracker> placementLatency;
        std::shared_ptr<LayerNamePrompt> layerNamePrompt;
        std::shared_ptr<MenuBarController> menuBar;
    };

    CorvaneAppSession(CorvaneAppServices& services, AppLog& log, AppConfiguration configuration,
                      std::shared_ptr<AppRunStatePowerOffCoordinator> powerOffCoordinator);
    ~CorvaneAppSession();
    CorvaneAppSession(const CorvaneAppSession&) = delete;
    CorvaneAppSession& operator=(const CorvaneAppSession&) = delete;

    // The start-up steps from the management state to the observers.
    void build();
    // The final start-up actions: management activated, the closing lines.
    void finishStartup();
    // After start-up, on the main thread: Getting Started while it is
    // incomplete, and the notice about an unclean previous run.
    void runPostLaunchTasks(bool previousRunUnclean);
    // The application is about to terminate: the orderly shutdown, then the
    // main loop is asked to stop. Runs once; later calls do nothing.
    void applicationWillTerminate();
    // The platform lost its display for good: one error line naming it, then
    // the same orderly quit, ending in failure. Once the process was asked
    // to quit, the display going is the end of the session that asked: an
    // info line, and the quit ends normally. Nothing once a quit began.
    void displayConnectionWasLost(const std::string& displayName);
    // Whether the session ended because the display was lost unasked.
    bool hasLostDisplay() const { return hasLostDisplay_; }
    // After the main loop: the shutdown if it did not run, then every timer,
    // listener and thread the session started is stopped and the components
    // are released in reverse order.
    void tearDown();

    const Components& components() const { return components_; }

private:
    // Building, in start-up order.
    void buildManagementState();
    void recoverInterruptedSettingsImport();
    void buildLayoutSettingsAdapter();
    // None while a store, the hot keys or the journal is missing.
    std::shared_ptr<SettingsArchiveController> makeSettingsArchiveController();
    void buildAccessibilityHealth();
    void buildSettingsStores();
    // Launcher interactions: the registry at step 8, the processor at step
    // 15.3, and the running applications offered to the registry.
    void buildLauncherRegistry();
    void buildLauncherInteractions();
    void registerLauncherApplication(const RunningApplication& application) const;
    void registerRunningLaunchers() const;
    void observeLauncherProcesses();
    void buildSystemAccess();
    void buildModelSeam();
    void buildWorkspaceModel();
    void buildLayoutManagerCollaborators();
    // Launch arbitration: the arbiter and its coordinator, then (once the
    // layout manager exists) destination publishing.
    void buildLaunchArbiter();
    // Launch handoff: the launch focus leases with their currency, and the
    // transaction the layout manager wakes as its launch presentations.
    void buildLaunchHandoff();
    void buildLaunchDestinations();
    void buildLayoutManager();
    void buildWindowClosure();
    void buildWindowClosureRestoration(const std::shared_ptr<WorkspaceFocusExecutor>& focusExecutor);
    void buildWindowClosureFocusCallbacks(const std::shared_ptr<WorkspaceFocusExecutor>& focusExecutor);
    void installTurnMonitor();
    void buildExcludedWindowObserver();
    void buildAutomaticWork();
    void buildWakeReconciliation();
    // Automatic updates the model asks for.
    void installAutomaticUpdateRequests();
    void runAutomaticUpdateRequest(const WorkspaceEvent& event);
    void presentFocusAfterWake();
    void buildDesktopInput();
    void registerObservers();
    void installAccessibilityHealthHandler();
    void startTraceDumpsIfEnabled();
    // Global hot keys: built at step 14, registered at step 17.2.
    void buildHotKeys();
    void reconcileHotKeyRegistration();
    void reconcileManagementAvailabilityWithActiveDesktop();
    // A Desktop's managed state changed: resume, hot keys, overlays and the
    // menu follow it.
    void syncDesktopManagementRuntime();
    std::string defaultHotKeySummary() const;
    // Auto-tile: built at step 14, before the management runtime that runs it.
    void buildAutoTile();
    // Desktop layers: the hidden-window store and its adoption, step 12.2.
    void installLayerCurtain();
    void installLayerHiddenWindowStore();
    // Restart restore: its journal, its place in the layout manager, and
    // the start of this launch's restore.
    void buildRestartRestoreJournal();
    void installRestartRestore();
    void startRestartRestore();
    // Application activations: the intake built at step 15, observed at step 16.
    void buildActivationIntake();
    void buildFocusRouting();
    void buildLaunchAdapters();
    ApplicationActivationIntake::Routing activationRouting();
    std::function<void()> launchHandoffAttempt();
    // Space changes and Desktop selection changes as focus routes.
    void routeActiveSpaceChange(const std::optional<ActiveDesktopSelection>& selection, bool convergedByShortcut);
    WorkspaceFocusRoute routeSelectedDesktopChange(const ActiveDesktopSelection& selection);
    void observeApplicationActivations();
    // Native Desktops: the shortcut resolvers (step 4), the Space reactions
    // with their leases, and the shortcut re-reads after a system change.
    void buildDesktopShortcutResolvers();
    std::shared_ptr<LayoutManagerSpaceOwnership> makeSpaceOwnershipReactions();
    void refreshDesktopShortcuts();
    // Step 15.4: the snapshot store and the router over the model's route.
    void buildDesktopShortcutRouter();
    // Step 16: an activation re-reads the shortcuts, republishes the
    // snapshot, then asks the router whether the activation is its own.
    void applicationDidActivateForDesktopShortcuts();
    // A change of the selected Desktop reached the automatic side.
    void selectedDesktopDidChange(const std::optional<ActiveDesktopSelection>& previous, const ActiveDesktopSelection& selection, bool byKeyboard);
    std::function<void(bool)> pointerRelocationAfterSelectionChange(const std::optional<ActiveDesktopSelection>& previous,
                                                                    const ActiveDesktopSelection& selection, bool byKeyboard);
    // The empty-WorkArea panel, after the excluded-window observer, which
    // reads the panel's window numbers through the source made here.
    void buildEmptyWorkAreaFocus();
    void observeActivationsForEmptyWorkAreaFocus();
    static std::function<std::set<WindowNumber>()> emptyWorkAreaPanelWindowNumbers(Components& components);
    std::function<bool(std::int32_t pid)> emptyPanelKeepsKeyboard();
    std::function<bool(const ProcessInstanceIdentity& process)> layerSwitchFallbackWithheld();
    // Calls its argument once the input taps have seen every input made so
    // far; at once where the platform has no taps.
    static std::function<void(std::function<void()>)> afterInputSeenOf(std::shared_ptr<InputServices> input);

    // The start-up bootstrap: on the workspace events queue, then its
    // follow-up on the main thread.
    void submitStartupBootstrap();
    void runStartupBootstrap(const WorkspaceEvent& event, const std::optional<StartupFocusRestorationMemento>& memento);
    void finishStartupBootstrap(bool succeeded, const std::optional<StartupFocusRestorationMemento>& memento);
    void giveTheKeyboardBackToALateSeenClick(const StartupFocusRestorationMemento& memento);
    void focusSelectedEmptyWorkAreaAtStart();
    void adoptTheFocusAnActivationGave();
    // On the main thread: the focus below, once the automatic work queued so
    // far, the enrolling pass among it, has ended.
    void focusWindowEnrolledBehindEmptyPanelAfterItsPass(const LogicalWorkAreaFocus& focus);
    void focusWindowEnrolledBehindEmptyPanel(const LogicalWorkAreaFocus& focus);
    // Once per start-up: management activated, then the layout shown while
    // management is available.
    void activateManagementAndShowLayout();
    void activateManagement();
    void showLayoutIfPresenter();

    // The system event handlers.
    void activeSpaceDidChange();
    void runActiveSpaceChange();
    void systemWillSleep();
    void systemDidWake();
    void sessionDidBecomeActive();
    void workspaceWillPowerOff();
    void screenParametersDidChange();
    void layersDidChange();
    void trackedWindowTitleDidChange();

    // The steps of the orderly shutdown, once.
    void shutDown();
    void observeWorkspace(std::string_view name, void (CorvaneAppSession::*handler)());
    void observeApplication(std::string_view name, void (CorvaneAppSession::*handler)());
    void observeDisplayConnectionLoss();
    void observeLauncherListChanges();
    // Calls the handler while the session lives.
    NotificationBlock observerBlock(void (CorvaneAppSession::*handler)()) const;
    void releaseComponents();

    CorvaneAppServices& services_;
    Runtime& runtime_;
    AppLog& log_;
    const AppConfiguration configuration_;
    std::shared_ptr<AppRunStatePowerOffCoordinator> powerOffCoordinator_;
    RandomUuidGenerator uuids_;
    // Presentation currency: the layout manager, once it is built.
    std::shared_ptr<std::weak_ptr<LayoutManager>> layoutManagerLink_ = std::make_shared<std::weak_ptr<LayoutManager>>();
    std::shared_ptr<VisibleTargetPresentationChecks> makeVisibleTargetChecks();
    UserInputRevision userInputRevision_;
    std::shared_ptr<SecureInputDiagnostics> secureInput_;
    // Lives as long as the session; blocks queued on the main queue hold it
    // weakly and find it gone after the session ends.
    std::shared_ptr<CorvaneAppSession*> lifetime_ = std::make_shared<CorvaneAppSession*>(this);
    // The closure facet, built after the closure transaction that asks it
    // whether a closure's Desktop is still on screen; set once at start-up.
    std::shared_ptr<std::weak_ptr<LayoutManagerWindowClosure>> windowClosureFacet_ = std::make_shared<std::weak_ptr<LayoutManagerWindowClosure>>();
    bool terminated_ = false;
    // Set as the orderly shutdown starts; read by work on other queues,
    // which may outlive the session when the release keeps it for them.
    std::shared_ptr<std::atomic<bool>> shutdownHasBegun_ = std::make_shared<std::atomic<bool>>(false);
    // Whether the orderly shutdown has begun, or a termination signal that
    // asks for it came (any thread); it holds none of the session.
    std::function<bool()> quitHasBegunService() const;
    bool hasNoticedDisplayLoss_ = false;
    bool hasLostDisplay_ = false;
    Components components_;
    // Presentation publishing: built with the layout manager (step 10); the
    // lifecycle refresh reaches auto-tile once it exists (step 13.5).
    std::shared_ptr<LayoutManagerPresentationPublishers> makePresentationPublishers();
    void installPresentationLifecycleRefresh();
    // Overlays: the controller at step 11, fed the stack bar's gestures and
    // the excluded windows' frames.
    void buildOverlayController();
    OverlayHostFactories makeOverlayHostFactories();
    // Feedback: the presenter every command reports through, and the
    // presentation controller's handlers, at step 13.
    void buildFeedbackPresenter();
    // Command palette: the controller at step 14.8, the hot keys and the
    // management changes that reach it.
    std::shared_ptr<CommandPaletteExternalActivationDismissal> makePaletteExternalActivationDismissal(
        std::shared_ptr<std::weak_ptr<CommandPaletteWindowController>> palette);
    void buildCommandPalette();
    void buildTitleChangeDemand();
    std::shared_ptr<CommandPaletteCommandPerformer> makeCommandPalettePerformer(std::shared_ptr<LayoutManagerCommandPalette> session);
    // The window search's selection, arrival and cross-Desktop navigator,
    // built with the palette that uses them.
    void buildWindowSearchNavigation();
    CommandPaletteResizeServices makeResizeModeServices();
    void wireResizeMode(const std::weak_ptr<CommandPaletteWindowController>& palette);
    // The system changed under the palette: resize mode and the palette go at once.
    void cancelCommandPalette();
    // Step 4: the appearance store first, then Open at login's preference
    // and controller, whose start-up reconciliation runs as a main task.
    void buildGeneralSettingsStores();
    // The services' eligibility to open at login, else the installed copy's.
    LaunchAtLoginEligibility launchAtLoginEligibility() const;
    // The Settings window's controller, before the palette that opens it.
    void buildUnifiedSettings();
    // The one alert presenter of the process, made by the first component
    // that asks, and the support dialog over it.
    std::shared_ptr<AlertPresenter> alertPresenter();
    std::shared_ptr<SupportPresenter> makeSupportPresenter();
    std::shared_ptr<LayoutSettingsController> makeLayoutSettingsController(std::weak_ptr<LayoutManager> layout, std::shared_ptr<ExplicitLayoutController> gate,
                                                                           std::shared_ptr<LayoutManagerExplicitModel> explicitModel,
                                                                           std::shared_ptr<GlobalHotKeyManager> hotKeys);
    std::shared_ptr<LayerSettingsController> makeLayerSettingsController();
    // The Rules page's controller, and the palette's own for its rule editor.
    std::shared_ptr<WindowRulesSettingsController> makeWindowRulesSettingsController();
    // The Launchers pane: each change is one launcher-list change.
    std::shared_ptr<LauncherSettingsController> makeLauncherSettingsController();
    std::shared_ptr<AppExclusionSettingsController> makeAppExclusionSettingsController(std::shared_ptr<ExplicitLayoutController> gate,
                                                                                       std::shared_ptr<LayoutManagerExplicitModel> explicitModel);
    // Step 14: the menu bar controller and the Getting Started window it owns.
    void buildMenuBar();
    void performPostLaunchTasks(bool previousRunUnclean);
    // Step 5: the update feed client, its state store and the coordinator.
    void buildUpdateCheck();
    // Step 14.9: the diagnostics exporter the menu bar and Settings offer,
    // over the live components' diagnostics.
    void buildDiagnosticsExporter();
    DiagnosticsSources makeDiagnosticsSources();
};

}  // namespace corvane
