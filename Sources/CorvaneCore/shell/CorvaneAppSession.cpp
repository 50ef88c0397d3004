#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/overlays/StackHUDReorder.hpp"
#include "CorvaneCore/overlays/StackHUDRequestSubmitter.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/commands/ExplicitOperationGate.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/events/DesktopShortcutEventTapDriver.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/shell/startup/LauncherInputCallbacks.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRuleDecisionPolicy.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/events/ExcludedWindowObserver.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusModel.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusedWindowAssignment.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/focus/LayoutManagerPendingFocusedEnrollment.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusAdoption.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/IdentityEngineWindowMatching.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/RecordedKeyEvent.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/DesktopProfileStatus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
// Placement memory.
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/CommandFailureLog.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/shell/CorvaneAppCallbacks.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/shell/startup/KeyboardChoiceIntake.hpp"
#include "CorvaneCore/shell/startup/PointingFocusIntake.hpp"
#include "CorvaneCore/shell/MainRunLoopTurnMonitor.hpp"
#include "CorvaneCore/shell/MissionControlDeferral.hpp"
#include "CorvaneCore/system/MissionControlPresence.hpp"
#include "CorvaneCore/automatic/AutomaticObservationFactory.hpp"
#include "CorvaneCore/autotile/AutomaticReconciliationBurst.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollmentOperations.hpp"
#include "CorvaneCore/navigation/CrossDisplayWorkAreaNavigation.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutEventSnapshotStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/LayoutManagerConfiguredDesktopShortcut.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
// Window moves across visible WorkAreas.
#include "CorvaneCore/navigation/VisibleWorkAreaMoveLeaseCurrency.hpp"
#include "CorvaneCore/presentation/VisibleWorkAreaMoveTransactionStore.hpp"
// Launch arbitration: the focus commands publish through destination publishing.
#include "CorvaneCore/launch/LayoutManagerExternalActivationClaim.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactionStore.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbacks.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"
#include "CorvaneCore/shell/UserChoiceMark.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/system/AccessibilityPermissionChangeHandler.hpp"
#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
// Desktop layers.
#include "CorvaneCore/layers/LayoutManagerLayerEnrollment.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
// Native Desktop tracking.
#include "CorvaneCore/desktops/LayoutManagerPendingVisibleSpaceTransfers.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferFocus.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerHiding.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layers/LayoutManagerCrossLayerActivation.hpp"
#include "CorvaneCore/layers/LayoutManagerCrossLayerRequestChecks.hpp"
#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
// Command palette.
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"

#include <stdexcept>

namespace corvane {

namespace {

// A settings store pauses management under its own name only while it is
// unavailable; a file restored from its backup or upgraded does not.
template <class Recovery>
std::optional<std::string> unavailableWarning(const Recovery& recovery) {
    if (!recovery.isUnavailable()) return std::nullopt;
    return recovery.warning();
}

std::optional<ActiveDesktopSelection> selectionOf(const std::optional<NativeSpaceInfo>& space) {
    if (!space) return std::nullopt;
    return ActiveDesktopSelection{space->key(), space->displayIdentifier};
}

// Redraws a Desktop's structure after a change of its stacks or layers; holds
// the publishers and the layout manager weakly, so a stopped session frees them.
std::function<void(const DesktopProfile&, FocusTransitionID)> structuralRedraw(const std::shared_ptr<LayoutManagerPresentationPublishers>& publishers,
                                                                               const std::shared_ptr<LayoutManager>& layoutManager) {
    return [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(publishers),
            manager = std::weak_ptr<LayoutManager>(layoutManager)](const DesktopProfile& profile, FocusTransitionID transition) {
        const auto live = publishers.lock();
        const auto layout = manager.lock();
        if (live && layout) live->publishStructuralPresentation(profile, layout->layoutApplier().snapshots(), transition);
    };
}

}  // namespace

// Calls its argument once the input taps have seen every input made so far;
// at once where the platform has no taps.
std::function<void(std::function<void()>)> CorvaneAppSession::afterInputSeenOf(std::shared_ptr<InputServices> input) {
    return [input = std::move(input)](std::function<void()> passed) {
        if (input) {
            input->afterInputSeen(std::move(passed));
        } else {
            passed();
        }
    };
}

CorvaneAppSession::CorvaneAppSession(CorvaneAppServices& services, AppLog& log, AppConfiguration configuration,
                                     std::shared_ptr<AppRunStatePowerOffCoordinator> powerOffCoordinator)
    : services_(services),
      runtime_(services.runtime),
      log_(log),
      configuration_(std::move(configuration)),
      powerOffCoordinator_(std::move(powerOffCoordinator)),
      secureInput_(std::make_shared<SecureInputDiagnostics>(services.runtime, services.platform.input)) {
    if (!services_.mainRunLoopObservers || !services_.stackSampler) {
        throw std::logic_error("CorvaneApp::run needs the main run loop's observers and a stack sampler");
    }
}

CorvaneAppSession::~CorvaneAppSession() { releaseComponents(); }

void CorvaneAppSession::build() {
    buildManagementState();
    // Step 4.2: an interrupted settings import is undone before any store reads its file.
    recoverInterruptedSettingsImport();
    buildGeneralSettingsStores();
    // Step 4: the Desktop shortcut resolvers.
    buildDesktopShortcutResolvers();
    // Step 5: the update check.
    buildUpdateCheck();
    buildAccessibilityHealth();
    buildSettingsStores();
    buildSystemAccess();
    buildModelSeam();
    buildWorkspaceModel();
    buildLayoutManager();
    buildLayoutSettingsAdapter();
    installTurnMonitor();
    // Step 11: the overlay controller.
    buildOverlayController();
    // Step 12: layers, the curtain first.
    installLayerCurtain();
    installLayerHiddenWindowStore();
    // Step 12.3: restart restore, once hidden windows are adopted again.
    startRestartRestore();
    buildExcludedWindowObserver();
    // Step 13: the feedback presenter and the presentation handlers.
    buildFeedbackPresenter();
    // Step 13.2: the empty-WorkArea panel, after the excluded-window observer.
    buildEmptyWorkAreaFocus();
    // Step 13.5: the presentation controller's lifecycle refresh.
    installPresentationLifecycleRefresh();
    buildAutomaticWork();
    buildUnifiedSettings();
    buildMenuBar();
    // Step 14.8: the command palette.
    buildCommandPalette();
    buildDesktopInput();
    registerObservers();
}

// Step 4: the pauses, and the preferences no component reads any more.
void CorvaneAppSession::buildManagementState() {
    components_.managementState = std::make_shared<ManagementStateController>(services_.platform.userDefaults, log_);
    if (services_.platform.userDefaults) services_.platform.userDefaults->removeValue("desktopShortcutIntentSettings");
}

// Step 6: the Accessibility permission, and the relaunch once it is granted
// to a process that started without it.
void CorvaneAppSession::buildAccessibilityHealth() {
    std::shared_ptr<Accessibility> accessibility = services_.platform.accessibility;
    components_.accessibilityHealth =
        std::make_shared<AccessibilityHealthMonitor>(runtime_, log_, *components_.managementState, [accessibility] { return accessibility->isProcessTrusted(); },
                                                     services_.platform.desktopSystemNames.systemAccess);
    AccessibilityPermissionRecovery::RelaunchServices relaunch{
        *services_.platform.processServices, runtime_, log_, [center = services_.platform.defaultNotifications] {
            // This platform's quit: the will-terminate notice, then the handler stops the loop.
            center->post(std::string(default_notification::kApplicationWillTerminate));
        }};
    components_.permissionRecovery = std::make_shared<AccessibilityPermissionRecovery>(
        components_.accessibilityHealth->health(), [relaunch] { return AccessibilityPermissionRecovery::relaunchCurrentApp(relaunch); });
}

// Step 7: each settings store reads its file as it is made; one that cannot
// be read holds a safety pause under its own name.
void CorvaneAppSession::buildSettingsStores() {
    const std::filesystem::path& folder = services_.platform.applicationSupportDirectory;
    PlatformServices& platform = services_.platform;
    ManagementStateController& state = *components_.managementState;

    components_.windowRules = std::make_shared<WindowRuleFileStore>(runtime_, log_.desktop(), platform.defaultNotifications,
                                                                    WindowRuleFileStore::defaultFileURL(folder));
    const WindowRuleStore::State rules = components_.windowRules->state();
    state.setSafetyPause(safety_pause_source::kWindowRules, rules.available ? std::nullopt : rules.warning);

    components_.userAppExclusions = std::make_shared<UserAppExclusionFileStore>(
        runtime_, log_.desktop(), platform.defaultNotifications, platform.applicationBundles, UserAppExclusionFileStore::defaultFileURL(folder),
        platform.desktopSystemNames.launchers.missingIdentityReason);
    state.setSafetyPause(safety_pause_source::kExcludedApps, unavailableWarning(components_.userAppExclusions->recovery()));

    LauncherSet builtInLaunchers = LauncherSet::matching(platform.launchers.identitiesIgnoreCase);
    builtInLaunchers.bundleIdentifiers.insert(configuration_.ignoredBundleIdentifiers.begin(), configuration_.ignoredBundleIdentifiers.end());
    builtInLaunchers.appNames.insert(configuration_.ignoredAppNames.begin(), configuration_.ignoredAppNames.end());
    LauncherFileStore::Configuration launcherFile{
        .builtIns = std::move(builtInLaunchers),
        .fileURL = LauncherFileStore::defaultFileURL(folder),
        .ownBundleIdentifier = platform.processServices->mainBundle().identifier,
        .texts = platform.desktopSystemNames.launchers};
    components_.launchers = std::make_shared<LauncherFileStore>(runtime_, log_.desktop(), platform.defaultNotifications, platform.applicationBundles,
                                                                std::move(launcherFile));
    state.setSafetyPause(safety_pause_source::kLaunchers, components_.launchers->unavailableWarning());
    // Step 8: the activation intent tracker asks the launcher store of every activation.
    std::shared_ptr<ProcessServices> processes = platform.processServices;
    components_.activationIntents = std::make_shared<ExternalActivationIntentTracker>(
        ExternalActivationIntentTracker::Collaborators{
            .launchers = components_.launchers,
            .builtInLaunchers = components_.launchers->builtIns(),
            .clock = runtime_.clock(),
            .uuids = std::make_shared<RandomUuidGenerator>(),
            .processIdentity = [processes](std::int32_t pid) { return ProcessInstanceIdentity::current(pid, *processes); }},
        startup_tuning::kMaximumLauncherAge, startup_tuning::kInternalActivationLifetime);
    // The registry of running launcher processes, seeded with the running applications.
    buildLauncherRegistry();

    components_.layoutStore = std::make_shared<LayoutStore>(LayoutStore::defaultFileURL(folder), log_);
    state.setSafetyPause(safety_pause_source::kLayouts, unavailableWarning(components_.layoutStore->recovery()));

    components_.spaceLayoutStore = std::make_shared<SpaceLayoutStore>(SpaceLayoutStore::defaultFileURL(folder), log_);
    state.setSafetyPause(safety_pause_source::kSpaceLayouts, unavailableWarning(components_.spaceLayoutStore->recovery()));

    components_.desktopManagementStore = std::make_shared<DesktopManagementStore>(DesktopManagementStore::defaultFileURL(folder), log_.app());
    state.setSafetyPause(safety_pause_source::kDesktopManagement, unavailableWarning(components_.desktopManagementStore->recovery()));
}

// Step 9: the rule policy, the window controller and the native Space probe.
void CorvaneAppSession::buildSystemAccess() {
    PlatformServices& platform = services_.platform;
    components_.windowRulePolicy = std::make_shared<WindowRuleDecisionPolicy>(components_.windowRules, platform.processServices);
    AccessibilityWindowController::Parameters parameters;
    parameters.configuration = configuration_;
    parameters.userAppExclusions = components_.userAppExclusions;
    parameters.launchers = components_.launchers;
    parameters.windowRules = components_.windowRules;
    parameters.windowRulePolicy = components_.windowRulePolicy;
    parameters.identityMatching = std::make_shared<IdentityEngineWindowMatching>();
    if (platform.answersFrameWritesOnReturn) {
        parameters.moveVerificationDelays.assign(startup_tuning::kAnsweredWriteMoveVerificationDelays.begin(),
                                                 startup_tuning::kAnsweredWriteMoveVerificationDelays.end());
    } else {
        parameters.moveVerificationDelays.assign(startup_tuning::kMoveVerificationDelays.begin(), startup_tuning::kMoveVerificationDelays.end());
    }
    parameters.messagingTimeout = startup_tuning::kMessagingTimeout;
    parameters.windowsUnreachable = platform.desktopSystemNames.systemAccess.windowsUnreachable;
    parameters.privateWindowIDResolver = AXPrivateWindowIdentity(*platform.accessibility).resolver();
    parameters.focus.naturalActivationTimeout = startup_tuning::kNaturalActivationTimeout;
    parameters.focus.requestedActivationTimeout = startup_tuning::kRequestedActivationTimeout;
    parameters.focus.correctionRetryDelay = startup_tuning::kCorrectionRetryDelay;
    parameters.focus.activationCorrelationLifetime = startup_tuning::kActivationCorrelationLifetime;
    parameters.focus.applicationActivationPresentationHandoff = makeActivationPresentationHandoff(runtime_, log_);
    // The program's own activations of other applications are recorded so
    // that they are not routed as the user's.
    parameters.focus.onApplicationActivationRequest = [tracker = components_.activationIntents](const ApplicationActivationRequestEvent& event) {
        tracker->recordApplicationActivationRequest(event);
    };
    // A launcher's window on its way owns the coming activation: a finished
    // focus is not recovered over it.
    parameters.focus.shouldDeferCompletedFocusRecovery = [tracker = components_.activationIntents] {
        return tracker->hasPendingLauncherHandoff(startup_tuning::kPendingLauncherHandoffMaximumAge);
    };
    // A Desktop visit's saved front yields to the window the user clicked
    // there meanwhile, or chose with a key made since the switch; the layout
    // manager that keeps the clicks and keys comes later.
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    parameters.focus.afterInputSeen = afterInputSeenOf(platform.input);
    parameters.focus.userChosenProcess = [session](const ManagedWindow& target) -> std::optional<ProcessID> {
        const auto alive = session.lock();
        const auto manager = alive ? (*alive)->components_.layoutManager : nullptr;
        if (!manager) return std::nullopt;
        return manager->mouseFocusIntent().userChoiceOtherThan(target, manager->modelFocusTransitions().desktopSwitchBeganAtUptime());
    };
    // A closure's focus of its successor gives way to a window the user
    // opened since the close; the closure coordinator comes later.
    parameters.focus.closureFindsAWindowMappedSinceItsClose = [session](FocusTransitionID transitionID, const std::optional<NativeWindowIdentity>& focused,
                                                                        std::optional<ProcessID> frontmost) {
        const auto alive = session.lock();
        const auto closure = alive ? (*alive)->components_.windowClosureFocus : nullptr;
        return closure && closure->keyboardIsWithAWindowMappedSinceTheClose(transitionID, focused, frontmost);
    };
    components_.accessibility = std::make_shared<AccessibilityWindowController>(
        AccessibilityWindowController::Services{runtime_, log_, uuids_, *platform.accessibility, *platform.applications, *platform.windowServer,
                                                *platform.screens, *platform.processServices, *platform.spaceFramework},
        std::move(parameters));
    components_.skyLight = std::make_shared<SkyLightProbe>(*platform.spaceFramework, platform.desktopSystemNames.systemAccess.shownDesktopUnidentified);
    // Placement memory: the previous run's placements are read now.
    components_.windowPlacements = std::make_shared<WindowPlacementStore>(
        runtime_, log_, platform.processServices, WindowPlacementStore::defaultFileURL(platform.applicationSupportDirectory));
    buildRestartRestoreJournal();
}

// Step 10: the workspace model and the layout manager. The components come
// into being in their start-up order; the layout manager builds the rest
// itself and installs the callbacks its components need of each other.
void CorvaneAppSession::buildModelSeam() {
    // WorkArea navigation: one directional intent generation shared by the anchor and the logical focus.
    auto directionalIntentGeneration = std::make_shared<DirectionalIntentGeneration>();
    components_.workAreaNavigationAnchor = std::make_shared<WorkAreaNavigationAnchorStore>(directionalIntentGeneration);
    components_.logicalWorkAreaFocus = std::make_shared<LogicalWorkAreaFocusStore>(directionalIntentGeneration);
    auto gate = std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime_, log_);
    // Focus presentation receipts: the coordinator owns the presentation application gate.
    auto presentationGate = std::make_shared<FocusPresentationApplicationGate>(runtime_, log_);
    // Another program's activation request is the user's choice to the closure focus, as a press is.
    auto userChoice = std::make_shared<UserChoiceMark>([this] { return userInputRevision_.mark(); }, services_.platform.requestedActivationRevision);
    components_.windowClosureFocus = std::make_shared<WindowClosureFocusCoordinator>(
        runtime_, std::move(gate), std::move(presentationGate), std::make_shared<RandomUuidGenerator>(), WindowClosureFocusCoordinator::Configuration{},
        [userChoice] { return userChoice->mark(); });
    components_.fullScreenFocusReturn = std::make_shared<FullScreenFocusReturnCoordinator>(runtime_, std::make_shared<RandomUuidGenerator>());
    // Only where the window manager moves the keyboard on its own is a loss
    // of the panel's keyboard anything but the user's choice.
    if (services_.platform.picksTheKeyboardsWindowOnItsOwn) {
        components_.emptyWorkAreaPanelKeyboardHold = std::make_shared<EmptyWorkAreaPanelKeyboardHold>(EmptyWorkAreaPanelKeyboardHold::Sources{
            .userInputRevision = [this] { return userInputRevision_.current(); },
            .logicalFocus = [store = components_.logicalWorkAreaFocus] { return store->focus(); },
            .modelFocusEpoch = [closureFocus = components_.windowClosureFocus] { return closureFocus->focusEpoch(); },
            .requestedActivationRevision = services_.platform.requestedActivationRevision,
            .afterInputSeen = afterInputSeenOf(services_.platform.input)});
    }
}

// Steps 10.4 to 10.8: the operation controllers, the retirement judge, the
// model runtime with the model components, the focus transitions and the
// automatic gates.
void CorvaneAppSession::buildWorkspaceModel() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    c.operationCoordinator = std::make_shared<WorkspaceOperationCoordinator>();
    c.frameEffects = std::make_shared<WindowFrameEffectBoundary>(runtime_, *c.accessibility);
    c.explicitGate = std::make_shared<ExplicitOperationGate>(runtime_, c.operationCoordinator, nullptr);
    c.transactionExecutor = std::make_shared<LayoutTransactionExecutor>(c.accessibility->frameAccessor(), *c.frameEffects);
    std::shared_ptr<WindowServer> snapshotsServer = platform.windowServer;
    auto observations = std::make_shared<AutomaticObservationFactory>(AutomaticObservationFactory::Collaborators{
        .controller = *c.accessibility,
        .accessibility = *platform.accessibility,
        .snapshotsProvider = [snapshotsServer] { return DebugWindows::snapshots(*snapshotsServer); },
        .frontmostApplication = c.accessibility->frontmostApplicationProvider(),
        .clock = runtime_.clock(),
        .currentPID = platform.processServices->currentProcessID(),
        .sharedSnapshotsProvider = [snapshotsServer] { return DebugWindows::sharedSnapshots(*snapshotsServer); },
    });
    c.automaticCoordinator = std::make_shared<AutomaticWorkspaceCoordinator>(AutomaticWorkspaceCoordinator::Collaborators{
        .runtime = runtime_,
        .log = log_,
        .operations = c.operationCoordinator,
        .observationFactory = std::move(observations),
        .candidateScopedCaptureEnabled = configuration_.candidateScopedCaptureEnabled && configuration_.canonicalIdentityEnabled,
    });
    c.commitArbitration = std::make_shared<ModelCommitArbitration>(*c.windowClosureFocus, log_, uuids_);

    c.windowRetirement = std::make_shared<WindowRetirementCoordinator>(
        runtime_, log_,
        WindowRetirementCoordinator::Parameters{
            .minimumCorroborationInterval = startup_tuning::kRetirementMinimumCorroborationInterval,
            .requiredCorroborationCount = startup_tuning::kRetirementRequiredCorroborationCount,
            .maximumAuthorizationAge = startup_tuning::kRetirementMaximumAuthorizationAge,
            .tombstoneLifetime = startup_tuning::kRetirementTombstoneLifetime,
            .destructionEventReplayGuardLifetime = startup_tuning::kRetirementDestructionEventReplayGuardLifetime,
        },
        [&runtime = runtime_] { return runtime.clock().uptime(); });

    c.displayGeometry = std::make_shared<SystemDisplayGeometryProvider>(platform.screens, platform.windowServer);
    std::shared_ptr<WindowServer> windowServer = platform.windowServer;
    c.workspaceLayout = std::make_shared<WorkspaceLayoutController>(
        *c.accessibility, *c.frameEffects, [windowServer] { return DebugWindows::snapshots(*windowServer); }, *c.displayGeometry,
        c.appearanceSettings, [windowServer] { return windowServer->displayBounds(windowServer->mainDisplay()); });
    c.windowEnrollment = std::make_shared<WindowEnrollmentController>();
    c.canonicalRegistry = std::make_shared<CanonicalWindowRegistry>();
    const bool canonicalIdentity = configuration_.canonicalIdentityEnabled;
    auto stateStore = std::make_shared<WorkspaceStateStore>(c.canonicalRegistry, canonicalIdentity, log_);
    c.identityReconciler =
        std::make_shared<WindowIdentityReconciler>(*c.accessibility, stateStore, c.canonicalRegistry, canonicalIdentity, *c.windowRetirement, log_);
    c.profileStore = std::make_shared<DesktopProfileStore>(*c.layoutStore, *c.spaceLayoutStore, c.skyLight, log_);
    // Step 10: the presentation controller, with the arbiter it owns, in the model runtime.
    c.presentation = std::make_shared<WorkspacePresentationController>();

    WorkspaceModelRuntime::Components model;
    model.workspaceLayoutController = c.workspaceLayout;
    model.workspacePresentationController = c.presentation;
    model.windowEnrollmentController = c.windowEnrollment;
    model.workspaceStateStore = stateStore;
    model.canonicalWindowRegistry = c.canonicalRegistry;
    model.windowRetirementCoordinator = c.windowRetirement;
    model.windowIdentityReconciler = c.identityReconciler;
    model.layoutStore = c.layoutStore;
    model.profileStore = c.profileStore;
    model.displayGeometryProvider = c.displayGeometry;
    c.modelRuntime = std::make_shared<WorkspaceModelRuntime>(runtime_, std::move(model));

    // Step 10.7: the focus controller tells the Accessibility controller's
    // focus queue when a transition that drives focus begins and ends.
    std::weak_ptr<AccessibilityWindowController> focusExecutor = c.accessibility;
    c.focusTransitions = std::make_shared<WorkspaceFocusController>(
        runtime_,
        [focusExecutor](FocusTransitionID id) {
            if (const auto accessibility = focusExecutor.lock()) accessibility->beginFocusTransition(id);
        },
        [focusExecutor](FocusTransitionID id) {
            if (const auto accessibility = focusExecutor.lock()) accessibility->endFocusTransition(id);
        });
    // One Space snapshot seeds the Space automatic work starts out owning.
    const auto selectedSpace = c.skyLight->activeSpaceInfo();
    c.spaceOwnership = std::make_shared<AutomaticSpaceOwnershipCoordinator>(
        runtime_, std::make_shared<RandomUuidGenerator>(), selectedSpace ? std::optional<std::string>(selectedSpace->key()) : std::nullopt,
        startup_tuning::kSpaceOwnershipActivationSettlingInterval, startup_tuning::kSpaceOwnershipMinimumStableObservationInterval);
    c.geometryGate = std::make_shared<AutomaticGeometryAuthorityGate>(startup_tuning::kGeometryAuthorityFrameTolerance,
                                                                      startup_tuning::kGeometryAuthorityMinimumConvergenceInterval);
}

void CorvaneAppSession::buildLayoutManagerCollaborators() {
    Components& c = components_;
    // Step 10: the launch arbiter, wrapped in the coordinator the layout manager holds.
    buildLaunchArbiter();
    // The layout manager abandons the presentation controller's arbiter at shutdown.
    c.presentationArbiter = c.presentation->focusArbiter();
    c.desktopShortcuts = std::make_shared<ConfiguredDesktopShortcutAuthority>();
    // Presentation publishing: an explicit visible-profile focus keeps its lease here for its transition.
    c.explicitFocusLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    // Launch handoff: the launch focus leases, dropped with the transition
    // that finishes or is replaced, and the transaction the layout manager
    // wakes as its launch presentations.
    buildLaunchHandoff();
    // Presentation currency: a transition routed onto another display presents on that route's Desktop.
    c.desktopShortcutTransactions = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
    // Window moves across visible WorkAreas: a move's lease counts among its transition's leases.
    c.visibleWorkAreaMoveTransactions = std::make_shared<VisibleWorkAreaMoveTransactionStore>();
    c.visibleWorkAreaMoveLeases = std::make_shared<VisibleWorkAreaMoveLeaseCurrency>(
        VisibleWorkAreaMoveLeaseCurrency::Collaborators{.leases = c.visibleWorkAreaMoveTransactions,
                                                        .spaces = c.skyLight,
                                                        .displays = c.displayGeometry,
                                                        .managementStore = c.desktopManagementStore,
                                                        .desktopShortcutAuthority = c.desktopShortcuts,
                                                        .geometryGate = *c.geometryGate});
    // Presentation currency: visible targets re-proved against the live Spaces, displays and focus.
    c.visibleTargetChecks = makeVisibleTargetChecks();
    c.enrollmentOperations = std::make_shared<LayoutManagerEnrollmentOperations>();
    c.focusModel = std::make_shared<LayoutManagerFocusModel>();
    // Native Desktops: the automatic Space reactions answer the layout manager's Space leases.
    c.spaceOwnershipReactions = makeSpaceOwnershipReactions();
    c.desktopTracking = c.spaceOwnershipReactions;
}

std::shared_ptr<VisibleTargetPresentationChecks> CorvaneAppSession::makeVisibleTargetChecks() {
    Components& c = components_;
    // Captures ask the layout manager, made after the checks, which Space management is available for.
    auto manager = layoutManagerLink_;
    auto targets = std::make_shared<VisibleDesktopTargetCurrency>(VisibleDesktopTargetCurrency::Collaborators{
        .managementState = c.managementState,
        .runtimeIsShuttingDown = [runtime = std::weak_ptr<WorkspaceModelRuntime>(c.modelRuntime)] {
            const auto live = runtime.lock();
            return !live || live->isShuttingDown();
        },
        .desktopShortcutAuthority = c.desktopShortcuts,
        .geometryGate = *c.geometryGate,
        .displayGeometry = c.displayGeometry,
        .managementStore = c.desktopManagementStore,
        .spaces = c.skyLight,
        .availableManagementLease = [manager](const NativeSpaceInfo& space) -> std::optional<DesktopManagementLease> {
            const auto live = manager->lock();
            if (!live) return std::nullopt;
            const auto availability = live->effectiveManagementAvailability(space);
            const auto* available = availability.as<EffectiveManagementAvailability::Available>();
            if (!available || available->info != space) return std::nullopt;
            return available->lease;
        },
    });
    // Presentation publishing: a transition's visible Desktop from the lease it holds.
    c.visibleDesktopTargets = targets;
    c.desktopShortcutLeases = std::make_shared<ConfiguredDesktopShortcutLeaseCurrency>(ConfiguredDesktopShortcutLeaseCurrency::Collaborators{
        .transactions = c.desktopShortcutTransactions,
        .authority = c.desktopShortcuts,
        .geometryGate = *c.geometryGate,
        .managementStore = c.desktopManagementStore,
        .spaces = c.skyLight,
        .displayGeometry = c.displayGeometry});
    c.visiblePresentationTargets = std::make_shared<VisiblePresentationTargets>(VisiblePresentationTargets::Collaborators{
        .targets = targets,
        .explicitVisibleProfileFocusTransactions = c.explicitFocusLeases,
        .explicitUndoCaptureLeaseIsCurrent = [manager](const ExplicitUndoTransactionLease& lease) {
            const auto live = manager->lock();
            return live && live->explicitUndoCaptureLeaseIsCurrent(lease);
        },
        .desktopShortcutTransactions = c.desktopShortcutTransactions,
        .desktopShortcutLeaseIsCurrent = [routes = c.desktopShortcutLeases](FocusTransitionID transactionID, const DesktopProfile& profile) {
            return routes->leaseIsCurrent(transactionID, profile);
        },
        .visibleWorkAreaMoveTransactions = c.visibleWorkAreaMoveTransactions,
        .visibleWorkAreaMoveLeaseIsCurrent = [moves = c.visibleWorkAreaMoveLeases](FocusTransitionID transactionID, const DesktopProfile& profile) {
            return moves->isCurrent(transactionID, profile);
        },
        .logicalLaunchFocusTransactions = c.logicalLaunchFocusTransactions,
        .closureFocus = c.windowClosureFocus});
    return std::make_shared<VisibleTargetPresentationCurrency>(VisibleTargetPresentationCurrency::Collaborators{
        .targets = std::move(targets),
        .accessibility = *c.accessibility,
        .windowSpaceMembership = c.skyLight,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .operations = *c.operationCoordinator,
        .focusTransitions = *c.focusTransitions,
        .closureFocus = c.windowClosureFocus,
        .transitionTargets = c.visiblePresentationTargets,
        .logicalLaunchFocusTransactions = c.logicalLaunchFocusTransactions,
    });
}

// Steps 10.9 and 10.10: the layout manager with its window-rule components,
// then the native Space pause from the probe's capability, once.
void CorvaneAppSession::buildLayoutManager() {
    buildLayoutManagerCollaborators();
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    const auto uptime = [&runtime = runtime_] { return runtime.clock().uptime(); };
    c.layoutManager = std::make_shared<LayoutManager>(LayoutManager::Collaborators{
        .runtime = c.modelRuntime,
        .accessibility = *c.accessibility,
        .frameEffects = *c.frameEffects,
        .transactionExecutor = *c.transactionExecutor,
        .operations = *c.operationCoordinator,
        .commitArbitration = *c.commitArbitration,
        .focusTransitions = *c.focusTransitions,
        .geometryGate = *c.geometryGate,
        .focusModel = *c.focusModel,
        .desktopTracking = *c.desktopTracking,
        .enrollment = *c.enrollmentOperations,
        .log = log_,
        .configuration = configuration_,
        .desktopWords = desktopProfileErrorWords(platform.desktopSystemNames),
        .ownProcessIdentifier = platform.processServices->currentProcessID(),
        .automaticFrameRetryUptimeProvider = uptime,
        .automaticOwnershipUptimeProvider = uptime,
        .managementState = c.managementState,
        .managementStore = c.desktopManagementStore,
        .desktopShortcutAuthority = c.desktopShortcuts,
        .inputServices = platform.input,
        .processServices = platform.processServices,
        .logicalWorkAreaFocus = c.logicalWorkAreaFocus,
        .visibleTargetPresentationChecks = c.visibleTargetChecks,
        .presentationAuthorityIDs = std::make_shared<RandomUuidGenerator>(),
        .dispatch = runtime_,
        .operationControllers = {c.operationCoordinator, c.frameEffects, c.explicitGate, c.automaticCoordinator},
        .closureFocus = c.windowClosureFocus,
        .fullScreenFocusReturn = c.fullScreenFocusReturn,
        .launchArbiter = c.launchArbiter,
        .launchPresentations = c.launchPresentations,
        .presentationArbiter = c.presentationArbiter,
        .spaceOwnership = c.spaceOwnership,
    });
    c.enrollmentOperations->bind(c.layoutManager);
    // Presentation currency: visible-target captures ask the layout manager for management leases.
    *layoutManagerLink_ = c.layoutManager;
    c.focusModel->bind(c.layoutManager);
    // Placement memory: saves follow published changes, stacks return to their saved order;
    // each published change also has the fronts its stacks now name shown on screen.
    c.layoutManager->placementMemory().startWindowPlacementMemory(c.windowPlacements);
    // Layers, restart restore and overlay refreshes join as their subsystems
    // are built.
    installRestartRestore();
    c.layoutManager->setEnrollmentServices({.windowSpaceMembershipProvider = c.skyLight,
                                            .placementMemory = c.layoutManager->placementMemoryFacet(),
                                            .layers = std::make_shared<LayoutManagerLayerEnrollment>(c.layoutManager),
                                            .restartRestore = c.restartRestore,
                                            .focusLocation = c.focusModel,
                                            // A visible Desktop initialised asks the presentation controller for a lifecycle refresh.
                                            .requestLifecycleRefresh = [presentation = c.presentation] { presentation->requestLifecycleRefresh(); },
                                            .uuids = std::make_shared<RandomUuidGenerator>(),
                                            .systemFocusIsNoUserChoice = [hold = c.emptyWorkAreaPanelKeyboardHold] {
                                                return hold && hold->keyboardLeftWithoutUserChoice();
                                            }});
    c.layoutManager->windowRules().startWindowRules({c.windowRules, platform.defaultNotifications, c.skyLight});
    // Every enrollment is the window rules' to record first, then restart
    // restore's; one into the WorkArea whose empty panel has the keyboard
    // then gives that window the keyboard.
    c.modelRuntime->components().profileStore->setWindowEnrollmentObserver(
        [manager = std::weak_ptr(c.layoutManager), restore = std::weak_ptr(c.restartRestore), logicalFocus = c.logicalWorkAreaFocus,
         session = std::weak_ptr<CorvaneAppSession*>(lifetime_), mainQueue = runtime_.mainQueue()](
            DesktopProfile& profile, const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID) {
            if (const auto layout = manager.lock()) layout->windowRules().recordWindowRuleEnrollment(window, workAreaID, profile);
            if (const auto live = restore.lock()) live->noteRestartRestoreEnrollment(*window);
            const auto focus = logicalFocus->focus();
            if (!focus || focus->workAreaID != workAreaID || focus->nativeSpaceID != profile.nativeSpaceID()) return;
            mainQueue->async([session, focus = *focus] {
                if (const auto alive = session.lock()) (*alive)->focusWindowEnrolledBehindEmptyPanelAfterItsPass(focus);
            });
        });
    c.layoutManager->refreshNativeSpaceCapability();
    // Space changes: trace dumps start at step 16, so the dump is looked up
    // when it is due. Navigation, layers, focus adoption and the observed
    // focus presentation join as their subsystems are built.
    // Presentation publishing: the observed-focus highlight and focus-visual intents.
    c.presentationPublishers = makePresentationPublishers();
    // WorkArea navigation: the directional intent over the stores and the launch arbiter.
    c.directionalIntent = std::make_shared<DirectionalIntent>(DirectionalIntent::Collaborators{
        c.logicalWorkAreaFocus, c.workAreaNavigationAnchor, c.launchArbiter, c.skyLight, c.desktopShortcuts, *c.geometryGate, log_});
    // Launch arbitration: every focus change landing in a WorkArea publishes it as the launch destination.
    buildLaunchDestinations();
    c.layoutManager->setSpaceChangeServices({.navigation = c.directionalIntent,
                                             .layerVisibility = std::make_shared<LayoutManagerLayerHiding>(c.layoutManager),
                                             .focusAdoption = c.layoutManager->focusAdoptionFacet(),
                                             .observedFocusPresentation = c.presentationPublishers,
                                             .scheduleTraceDump = [this](std::string_view label, double afterSeconds) {
                                                 if (components_.traceDump) components_.traceDump->schedule(label, afterSeconds);
                                             },
                                             .requestedActivationRevision = services_.platform.requestedActivationRevision,
                                             .userInputRevision = [this] { return userInputRevision_.current(); },
                                             .quitHasBegun = quitHasBegunService()});
    // Exact focus proof: WorkArea navigation's visible-topology test.
    c.layoutManager->exactFocusProof().setExactFocusProofServices({.visibleTopology = std::make_shared<VisibleWorkAreaTopology>()});
    // Explicit model operations: user commands act on the layout manager from
    // now on; focus execution, navigation, the stack bar and Space-transfer
    // discovery join as their subsystems are built.
    // Step 10.7: the focus executor, its front order checked at 0, 16 and 50 ms in runtime time;
    // its messages name windows with the titles they show then.
    auto workspaceFocusExecutor = std::make_shared<WorkspaceFocusExecutor>(
        std::vector<double>{0.0, 0.016, 0.05}, [this](double seconds) { runtime_.sleep(seconds); }, [this] { return runtime_.uptime(); },
        *c.accessibility);
    // A stack cycle marks its target chip before the focus lands.
    workspaceFocusExecutor->setFocusVisualIntentPublishing(c.presentationPublishers);
    // Selecting an empty WorkArea redraws the Desktop's structure.
    workspaceFocusExecutor->setStructuralPublication(
        [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(c.presentationPublishers)](
            const DesktopProfile& profile, const WorkspaceFocusExecutor::Snapshots& snapshots, FocusTransitionID transition) {
            if (const auto live = publishers.lock()) live->publishStructuralPresentation(profile, snapshots, transition);
        });
    // An outside activation's visit that adopted no window of the application
    // claims its window, polled every 0.1 s in runtime time.
    c.externalActivationClaim = LayoutManagerExternalActivationClaim::make(
        {.layoutManager = c.layoutManager,
         .runtime = c.modelRuntime,
         .dispatch = runtime_,
         .accessibility = *c.accessibility,
         .focusTransitions = *c.focusTransitions,
         .spaces = c.skyLight,
         .membership = c.skyLight,
         .snapshotsProvider = [windowServer = platform.windowServer] { return DebugWindows::snapshots(*windowServer); },
         .uptime = [this] { return runtime_.uptime(); },
         .log = log_},
        std::make_shared<ExternalActivationClaimStore>([this] { return userInputRevision_.current(); }, /*schedulesPolling=*/true));
    // Focus adoption on a visit: the system's focus observed up to 0.24 s in runtime time.
    c.layoutManager->focusAdoption().setFocusAdoptionServices(
        {.externalFocusObservationDelays = {0.0, 0.03, 0.08, 0.16},
         .externalFocusObservationWaiter = [this](double seconds) { runtime_.sleep(seconds); },
         .externalFocusObservationUptimeProvider = [this] { return runtime_.uptime(); },
         .registerExternalActivationWindowClaim =
             [claim = std::weak_ptr<LayoutManagerExternalActivationClaim>(c.externalActivationClaim)](
                 const ExternalActivationIntent& intent, const DesktopProfile& profile, FocusTransitionID transactionID) {
                 if (const auto live = claim.lock()) live->registerExternalActivationWindowClaim(intent, profile, transactionID);
             }});
    // Stack reorders: the stack hot keys, the stack bar's drags and the undo of both.
    c.stackReorder = std::make_shared<StackHUDReorder>(StackHUDReorder::Services{
        .layoutManager = c.layoutManager,
        // Presentation publishing: a reorder redraws the Desktop's structure.
        .publishStructure = structuralRedraw(c.presentationPublishers, c.layoutManager)});
    auto explicitFocusLeases = c.explicitFocusLeases;
    c.layoutManager->modelFocusTransitions().setFocusTransitionServices({.logicalWorkAreaFocus = c.directionalIntent,
                                                                         .configuredDesktopShortcutTransactions = c.desktopShortcutTransactions,
                                                                         .explicitVisibleProfileFocusTransactions = explicitFocusLeases,
                                                                         .visibleWorkAreaMoveTransactions = c.visibleWorkAreaMoveTransactions,
                                                                         .logicalLaunchFocusTransactions = c.logicalLaunchFocusTransactions});
    // Explicit focus commands first enrol a focused window whose automatic enrollment is still pending.
    const auto pendingEnrollment = std::make_shared<LayoutManagerPendingFocusedEnrollment>(c.layoutManager);
    // WorkArea navigation: the directional commands, the pointer following a step onto another display.
    std::shared_ptr<WindowServer> cursorServer = platform.windowServer;
    c.workAreaNavigation = std::make_shared<CrossDisplayWorkAreaNavigation>(CrossDisplayWorkAreaNavigation::Services{
        .layoutManager = c.layoutManager,
        .intent = c.directionalIntent,
        .logicalFocus = c.logicalWorkAreaFocus,
        .anchor = c.workAreaNavigationAnchor,
        .focusExecutor = workspaceFocusExecutor,
        .pendingEnrollment = pendingEnrollment,
        .launchDestinations = c.launchDestinations,
        .desktopShortcutTransactions = c.desktopShortcutTransactions,
        .cursorLocation = [cursorServer] { return cursorServer->cursorLocation(); },
        .cursorWarp = [cursorServer](Point point) { return cursorServer->warpCursor(point); },
        // Presentation publishing: the destination's light bar before the
        // focus lands, and the overlay of an empty WorkArea it rests on.
        .publishFocusVisualIntent =
            [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(c.presentationPublishers)](
                const DesktopProfile& profile, std::int64_t workAreaID, FocusTransitionID transition) {
                if (const auto live = publishers.lock())
                    static_cast<void>(live->publishFocusVisualIntent(FocusVisualIntentTarget{FocusVisualIntentLightBarTarget{workAreaID}}, profile, transition));
            },
        .publishLogicalWorkAreaStructuralPresentation =
            [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(c.presentationPublishers)](FocusTransitionID transition) {
                if (const auto live = publishers.lock()) live->publishLogicalWorkAreaStructuralPresentation(transition);
            },
        // Window moves across visible WorkAreas: the leases, membership polls
        // in runtime time and the visible target of the committed focus; the
        // move within one Desktop is the focus model's assignment.
        .moveLeases = c.visibleWorkAreaMoveTransactions,
        .moveLeaseCurrency = c.visibleWorkAreaMoveLeases,
        .sameDesktopAssignment = std::make_shared<LayoutManagerFocusedWindowAssignment>(c.layoutManager),
        .sleep = [this](double seconds) { runtime_.sleep(seconds); },
        .visibleTarget = [targets = std::weak_ptr<VisiblePresentationTargets>(c.visiblePresentationTargets)](
                             const DesktopProfile& profile, FocusTransitionID transition) -> std::optional<VisibleDesktopTargetEvidence> {
            const auto live = targets.lock();
            const auto target = live ? live->visiblePresentationTarget(profile, transition) : std::nullopt;
            if (!target) return std::nullopt;
            return target->evidence;
        }});
    // Native Desktops: the model's side of a Desktop shortcut press.
    c.desktopShortcutRouting = LayoutManagerConfiguredDesktopShortcut::make({
        .layoutManager = c.layoutManager,
        .transactions = c.desktopShortcutTransactions,
        .leases = c.desktopShortcutLeases,
        .anchor = c.workAreaNavigationAnchor,
        .logicalFocus = c.logicalWorkAreaFocus,
        .focusExecutor = workspaceFocusExecutor,
        .launchDestinations = c.launchDestinations,
        .publishLogicalWorkAreaStructuralPresentation =
            [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(c.presentationPublishers)](FocusTransitionID transition) {
                if (const auto live = publishers.lock()) live->publishLogicalWorkAreaStructuralPresentation(transition);
            },
    });
    c.explicitModel = std::make_shared<LayoutManagerExplicitModel>(
        LayoutManagerExplicitModel::Services{.layoutManager = c.layoutManager,
                                             .appearance = c.appearanceSettings,
                                             .stackReorder = c.stackReorder,
                                             .visitFocus = std::make_shared<LayoutManagerPreferredWorkAreaVisitFocusing>(c.layoutManager, workspaceFocusExecutor,
                                                                                                                       c.logicalWorkAreaFocus,
                                                                                                                       c.emptyWorkAreaPanelKeyboardHold),
                                             .spaceTransfers = std::make_shared<LayoutManagerPendingVisibleSpaceTransfers>(c.layoutManager),
                                             .focusExecutor = workspaceFocusExecutor,
                                             .navigation = c.workAreaNavigation,
                                             .visibleProfileFocusTransactions = explicitFocusLeases,
                                             .pendingEnrollment = pendingEnrollment,
                                             .launchDestinations = c.launchDestinations});
    std::dynamic_pointer_cast<ExplicitOperationGate>(c.explicitGate)->setLayoutModel(c.explicitModel);
    // Stack bar gestures: selections, reorders and moves as explicit operations off the main thread; the overlay views reach them.
    c.stackHUDRequests = std::make_shared<StackHUDRequestSubmitter>(
        runtime_, log_,
        StackHUDRequestSubmitter::Operations{
            .select = [model = c.explicitModel](std::int64_t workAreaID,
                                                const StackHUDItem& item) { return model->selectStackHUDItem(item, workAreaID, std::nullopt); },
            .reorder = [reorder = c.stackReorder](const StackHUDReorderRequest& request) { return reorder->reorderStackHUDItem(request); },
            .move = [model = c.explicitModel](const StackHUDMoveRequest& request) { return model->moveStackHUDItem(request); },
            .beep = [applications = platform.applications] { applications->beep(); }},
        desktopProfileErrorWords(platform.desktopSystemNames));
    // Stack-bar drops across visible WorkAreas: the drop targets, asked on
    // main, are gathered on a background queue that enters the model queue
    // and handed back on main, so main never waits on the model queue. The
    // overlay host installs this loader when it is built.
    c.stackHUDDropTargetLoader = [queue = runtime_.makeSerialQueue("corvane.stack-hud.drop-targets"), main = runtime_.mainQueue(),
                                  navigation = std::weak_ptr<CrossDisplayWorkAreaNavigation>(c.workAreaNavigation)](
                                     std::function<void(std::vector<OverlayRenderWorkArea>)> completion) {
        queue->async([main, navigation, completion = std::move(completion)] {
            std::vector<OverlayRenderWorkArea> targets;
            try {
                if (const auto live = navigation.lock()) targets = live->stackHUDDropTargets();
            } catch (const std::exception&) {
                // No targets: a drag then has nowhere to drop.
            }
            main->async([completion, targets = std::move(targets)] { completion(targets); });
        });
    };
    // Focus commits: nothing is presented until the observed-focus publisher is built.
    c.layoutManager->setFocusModelServices({.presentation = c.presentationPublishers,
                                            .executor = workspaceFocusExecutor,
                                            .clearAllDirectionalIntent = [intent = c.directionalIntent](const std::string& reason) { intent->clearAllDirectionalIntent(reason); },
                                            .publishActiveWorkAreaLaunchDestination =
                                                [destinations = c.launchDestinations](const DesktopProfile& profile, std::int64_t workAreaID,
                                                                                      const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow) {
                                                    destinations->publishAfterVerifiedFocus(profile, workAreaID, verifiedFocusedWindow);
                                                }});
    // Focus after a Space transfer: the candidate transaction focuses a window carried here from another Desktop.
    c.layoutManager->setRestrictedCandidateServices(
        {.observationFactory = nullptr,
         // A focused enrollment publishes its window as the accepted focus, with its highlight.
         .focusedEnrollment = c.focusModel,
         .spaceTransferFocus = std::make_shared<LayoutManagerSpaceTransferFocus>(LayoutManagerSpaceTransferFocus::Services{
             .manager = c.layoutManager,
             .runtime = c.modelRuntime,
             .operations = *c.operationCoordinator,
             .closureFocus = c.windowClosureFocus,
             .spaceOwnership = c.spaceOwnership,
             .managementState = c.managementState,
             .desktopTracking = *c.desktopTracking,
             .membership = c.skyLight,
             .executor = workspaceFocusExecutor,
             .presentation = c.presentationPublishers,
             .presentationChecks = c.visibleTargetChecks,
             .log = log_})});
    // Desktop layers: the layer commands, and layer hiding that shows hidden windows again at quit, on a pause and on unmanaged Desktops.
    c.layerCommands = std::make_shared<LayoutManagerLayerCommands>(LayoutManagerLayerCommands::Services{.layoutManager = c.layoutManager,
                                                                                                        .explicitModel = c.explicitModel,
                                                                                                        .focusExecutor = workspaceFocusExecutor,
                                                                                                        .visibleProfileFocusTransactions = explicitFocusLeases,
                                                                                                        .launchDestinations = c.launchDestinations,
                                                                                                        .logicalFocus = c.logicalWorkAreaFocus,
                                                                                                        .notifications = platform.defaultNotifications,
                                                                                                        // Moving windows between layers redraws the Desktop's structure.
                                                                                                        .publishStructure = structuralRedraw(c.presentationPublishers, c.layoutManager),
                                                                                                        .noteActiveLayerDidChange =
                                                                                                            [reactions = std::weak_ptr(c.spaceOwnershipReactions)] {
                                                                                                                if (const auto live = reactions.lock()) live->noteAutomaticActiveLayerDidChange();
                                                                                                            }});
    c.layerHiding = std::make_shared<LayoutManagerLayerHiding>(c.layoutManager);
    // Desktop layers: the rows, the diagnostics entry and the layer notices.
    c.layerNotices = std::make_shared<LayoutManagerLayerNotices>(LayoutManagerLayerNotices::Services{.layoutManager = c.layoutManager, .runtime = c.modelRuntime});
    // Desktop layers: switching layers by itself; a window a rule opened in a back layer brings its layer forward.
    c.crossLayerActivation = LayoutManagerCrossLayerActivation::make({.layoutManager = c.layoutManager,
                                                                      .runtime = c.modelRuntime,
                                                                      .accessibility = *c.accessibility,
                                                                      .layerCommands = c.layerCommands,
                                                                      .notices = c.layerNotices,
                                                                      .requestChecks = std::make_shared<LayoutManagerCrossLayerRequestChecks>(c.layoutManager),
                                                                      .log = log_});
    c.layoutManager->layers().setRuleLayerFollower([weak = std::weak_ptr(c.crossLayerActivation)](const CrossLayerActivationRequest& request) {
        if (const auto live = weak.lock()) live->followRulePlacedWindow(request);
    });
    // Window closure focus: a claimed closure's transaction and the terminal
    // reconciliations the closure coordinator hands out.
    buildWindowClosureRestoration(workspaceFocusExecutor);
    buildWindowClosureFocusCallbacks(workspaceFocusExecutor);
    // Focus changes the system made: closure work takes the callbacks that belong to a closing window, a window of a back layer
    // brings its layer forward, the full-screen return claims its reports, and the launch adapters see every focused window.
    c.layoutManager->observedFocus().setObservedFocusServices(
        {.closureCallbacks = c.windowClosureCallbacks,
         .emptyPanelKeepsKeyboard = emptyPanelKeepsKeyboard(),
         .fullScreenReturnFocusedWindowEvent =
             [weak = std::weak_ptr(c.layoutManager)](const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) {
                 const auto live = weak.lock();
                 return live && live->modelFocusTransitions().handleFullScreenReturnFocusedWindowEvent(nativeIdentity, pid);
             },
         // The launch adapters are built with auto-tile, after this.
         .logicalLaunchPresentationFocusEvent =
             [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)](const NativeWindowIdentity& nativeIdentity) {
                 const auto alive = session.lock();
                 if (alive && (*alive)->components_.launchHandoff) (*alive)->components_.launchHandoff->handleLogicalLaunchPresentationFocusEvent(nativeIdentity);
             },
         .launchCannotTargetTrackedWindow =
             [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)](const NativeWindowIdentity& nativeIdentity) {
                 const auto alive = session.lock();
                 return alive && (*alive)->components_.launchActivationRouting &&
                        (*alive)->components_.launchActivationRouting->launchCannotTargetTrackedWindow(nativeIdentity);
             },
         .crossLayerActivationRequest = [weak = std::weak_ptr(c.crossLayerActivation)](const ManagedWindow& focused, const DesktopProfile& profile)
             -> std::optional<CrossLayerActivationRequest> {
             const auto live = weak.lock();
             return live ? live->crossLayerActivationRequest(focused, profile) : std::nullopt;
         },
         .scheduleCrossLayerActivation = [weak = std::weak_ptr(c.crossLayerActivation)](const CrossLayerActivationRequest& request) {
             if (const auto live = weak.lock()) live->scheduleCrossLayerActivation(request);
         },
         .afterInputSeen = afterInputSeenOf(services_.platform.input)});
    // Step 10.9: window closure, the layout manager's closure facet.
    buildWindowClosure();
}

// The window manager's own pick of another program's window, made while the
// empty-WorkArea panel held the keyboard, is not followed.
std::function<bool(std::int32_t)> CorvaneAppSession::emptyPanelKeepsKeyboard() {
    const ProcessID ownProcess = services_.platform.processServices->currentProcessID();
    return [hold = components_.emptyWorkAreaPanelKeyboardHold, ownProcess](std::int32_t pid) {
        return hold && pid != ownProcess && hold->keyboardLeftWithoutUserChoice();
    };
}

// Step 12.2: windows a previous run left hidden behind a layer are adopted
// again; the store keeps the hidden set across launches from now on.
void CorvaneAppSession::installLayerHiddenWindowStore() {
    const auto& platform = services_.platform;
    if (!platform.userDefaults) return;
    const auto store = LayerHiddenWindowStore::userDefaults(platform.userDefaults, LayerHiddenWindowStore::kDefaultsKey, platform.processServices);
    const auto& runtime = components_.modelRuntime;
    runtime->setLayerHiddenWindowStore(store);
    runtime->beginSavedHiddenWindowAdoption(store.load());
}

// Step 11: main-thread turns that run long are traced.
void CorvaneAppSession::installTurnMonitor() {
    components_.turnMonitor = std::make_shared<MainRunLoopTurnMonitor>(runtime_, log_, *services_.mainRunLoopObservers,
                                                                       *services_.platform.userDefaults,
                                                                       services_.platform.processServices->environment(), *services_.stackSampler);
    components_.turnMonitor->install(startup_tuning::kTurnTraceThresholdMs, startup_tuning::kHangSamplerThresholdMs);
}

// Step 13.1: the frames of excluded windows, for the overlay's cut-outs.
void CorvaneAppSession::buildExcludedWindowObserver() {
    PlatformServices& platform = services_.platform;
    const std::weak_ptr<WorkAreaOverlayController> shownOverlay = components_.overlayController;
    // The WorkAreas of the Desktop the overlays draw, whose bottom edges
    // carry the light bar.
    auto shownWorkAreaFrames = [shownOverlay] {
        std::vector<Rect> frames;
        const auto overlay = shownOverlay.lock();
        if (overlay == nullptr || !overlay->sceneState().workspace) return frames;
        for (const auto& workArea : overlay->sceneState().workspace->workAreas) frames.push_back(workArea.frame);
        return frames;
    };
    components_.excludedWindows = ExcludedWindowObserver::make(
        {runtime_, *platform.workspaceNotifications, *platform.defaultNotifications, *platform.screens, *platform.processServices,
         emptyWorkAreaPanelWindowNumbers(components_), std::move(shownWorkAreaFrames)},
        {components_.userAppExclusions, components_.windowRulePolicy, ExcludedWindowObserver::systemSnapshotsProvider(platform.windowServer),
         ExcludedWindowObserver::systemBundleIdentifierProvider(platform.applications),
         // Overlays: the frames become the overlay's cut-outs.
         [overlay = std::weak_ptr<WorkAreaOverlayController>(components_.overlayController)](const std::vector<Rect>& frames) {
             if (const auto live = overlay.lock()) live->updateExcludedWindowFrames(frames);
         }});
    components_.excludedWindows->start();
}

// Step 14: the workspace event loop, the wake reconciliation retries and
// the management runtime.
void CorvaneAppSession::buildAutomaticWork() {
    components_.workspaceEventLoop = std::make_shared<WorkspaceEventLoop>(runtime_);
    buildWakeReconciliation();
    // Automatic updates the model asks for run as workspace events.
    installAutomaticUpdateRequests();
    // Auto-tile: the controller, which the management runtime starts and stops.
    buildAutoTile();
    components_.managementRuntime = std::make_shared<ManagementRuntimeController>(
        *components_.managementState,
        productionManagementRuntimeEffects({components_.windowClosureFocus, components_.layerHiding, components_.layoutManager,
                                            [this](bool managementAvailable) {
                                                if (components_.hotKeyManager) components_.hotKeyManager->reconcileRegistration(managementAvailable);
                                            },
                                            components_.autoTile,
                                            [overlay = std::weak_ptr<WorkAreaOverlayController>(components_.overlayController)] {
                                                if (const auto live = overlay.lock()) live->hide();
                                            }}),
        configuration_.autoTileEnabled, log_, desktopProfileErrorWords(services_.platform.desktopSystemNames));
    components_.managementState->changeHandler().set(managementStateChangeHandler(runtime_, components_.managementRuntime,
                                                                                  // The empty-WorkArea panel follows the pauses.
                                                                                  [panel = std::weak_ptr(components_.emptyWorkAreaFocus)] {
                                                                                      if (auto controller = panel.lock()) controller->refresh();
                                                                                  }));
    // Global hot keys: the shortcut files and the manager.
    buildHotKeys();
}

// After a wake or the session's return the system reports its layout late
// and piecemeal, so the reconciliation is asked for again a few times on a
// queue of its own. The layout manager may be gone by then.
void CorvaneAppSession::buildWakeReconciliation() {
    std::weak_ptr<LayoutManager> layoutManager = components_.layoutManager;
    const auto& delays = startup_tuning::kWakeReconciliationRetryDelays;
    components_.wakeReconciliation = AutomaticReconciliationBurst::make(
        std::vector<double>(delays.begin(), delays.end()),
        CandidateRetryScheduler::dispatch(runtime_.makeSerialQueue("corvane.wake-reconciliation", QualityOfService::unspecified)),
        [layoutManager] {
            if (auto manager = layoutManager.lock()) manager->retrySystemLayoutReconciliation(WorkspaceEventKind::wake);
        });
}

// Step 15: Mission Control deferral and the Desktop selection monitor.
void CorvaneAppSession::buildDesktopInput() {
    PlatformServices& platform = services_.platform;
    // Activation routing, before anything can deliver an activation or a Space change.
    buildFocusRouting();
    auto presence = std::make_shared<MissionControlPresence>(
        *platform.applications, *platform.windowServer, [windowServer = platform.windowServer] { return DebugWindows::snapshots(*windowServer); });
    components_.missionControlDeferral = MissionControlDeferral::make(
        runtime_, log_, [presence] { return presence->isPresented(); }, {}, startup_tuning::kMissionControlPollInterval,
        startup_tuning::kMissionControlMaximumDeferral);

    std::shared_ptr<SkyLightProbe> probe = components_.skyLight;
    ActiveDesktopSelectionMonitor::Parameters parameters;
    parameters.initialSelection = selectionOf(probe->activeSpaceInfo());
    parameters.selectionProvider = [probe] { return selectionOf(probe->activeSpaceInfo()); };
    parameters.recentKeyboardSignalLifetime = startup_tuning::kRecentKeyboardSignalLifetime;
    parameters.traceAllInputEvents = platform.processServices->environment()["CORVANE_TRACE_DESKTOP_INPUT"] == "1";
    parameters.makeKeyboardEventTap = [this]() -> std::shared_ptr<DesktopShortcutEventTapControlling> {
        return DesktopShortcutEventTapDriver::make({runtime_, *services_.platform.input, log_, *secureInput_});
    };
    // Clicks: a press is recorded inside the event callback, then the pointer
    // handler takes it as the model's focus at once where it can; auto-tile
    // confirms the others once the system's focus follows.
    std::weak_ptr<LayoutManager> clickModel = components_.layoutManager;
    parameters.onPointingPreflight = [clickModel](const ActiveDesktopPointingInput& input) { notePointingPress(clickModel, input); };
    PointingFocusServices pointing{
        .runtime = runtime_,
        .log = log_,
        .model = clickModel,
        .arbiter = components_.launchArbiter,
        .clearDirectionalIntent =
            [intent = std::weak_ptr<DirectionalIntent>(components_.directionalIntent)](const std::string& reason) {
                if (const auto live = intent.lock()) live->clearAllDirectionalIntent(reason);
            },
        .confirmLater = {},
    };
    if (std::weak_ptr<AutoTileController> autoTile = components_.autoTile; components_.autoTile) {
        pointing.confirmLater = [autoTile](const MouseFocusIntentEvidence& evidence) {
            if (const auto controller = autoTile.lock()) controller->noteExactMouseFocusIntent(evidence);
        };
    }
    parameters.onPointingInput = [pointing = std::move(pointing)](const ActiveDesktopPointingInput& input) { handlePointingFocusInput(pointing, input); };
    // Keys: each is the user's latest input, unless it is one of the hot keys.
    parameters.onKeyboardInput = [clickModel, session = std::weak_ptr<CorvaneAppSession*>(lifetime_)](const ActiveDesktopKeyboardInput& input) {
        const auto alive = session.lock();
        const auto hotKeys = alive ? (*alive)->components_.hotKeyManager : nullptr;
        noteKeyboardChoice(clickModel, hotKeys && hotKeys->isRegisteredCombination(input.keyCode, hotKeyModifiers(input.modifierFlags)), input);
    };
    // Command palette: while it is up, clicks belong to it.
    const auto paletteIsUp = [palette = std::weak_ptr<CommandPaletteWindowController>(components_.commandPalette)] {
        const auto live = palette.lock();
        return live && live->visibility();
    };
    parameters.onPointingPreflight = [paletteIsUp, next = std::move(parameters.onPointingPreflight)](const ActiveDesktopPointingInput& input) {
        if (!paletteIsUp() && next) next(input);
    };
    parameters.onPointingInput = [paletteIsUp, next = std::move(parameters.onPointingInput)](const ActiveDesktopPointingInput& input) {
        if (!paletteIsUp() && next) next(input);
    };
    // Step 15.4: the Desktop shortcut router hears every key-down with the
    // snapshot published before it, the clicks and the other keys, none of
    // them while the palette is up.
    buildDesktopShortcutRouter();
    if (std::weak_ptr<ConfiguredDesktopShortcutRouter> router = components_.desktopShortcutRouter; components_.desktopShortcutRouter) {
        parameters.rawKeyDownIsEnabled = [] { return true; };
        parameters.preEventSnapshotProvider = [store = components_.desktopShortcutSnapshots]() -> std::optional<ConfiguredDesktopShortcutSnapshot> {
            return store->snapshot();
        };
        parameters.onRawKeyDown = [router, paletteIsUp](const RawDesktopShortcutKeyEvent& event) {
            const auto live = router.lock();
            return !paletteIsUp() && live && live->recordRawKeyDown(event);
        };
        parameters.onPointingInput = [router, paletteIsUp, next = std::move(parameters.onPointingInput)](const ActiveDesktopPointingInput& input) {
            if (paletteIsUp()) return;
            if (const auto live = router.lock()) live->notePointingInput();
            if (next) next(input);
        };
        parameters.onKeyboardInput = [router, paletteIsUp, next = std::move(parameters.onKeyboardInput)](const ActiveDesktopKeyboardInput& input) {
            if (paletteIsUp()) return;
            if (const auto live = router.lock()) live->noteUnrelatedKeyboardInput();
            if (next) next(input);
        };
    }
    // The selected Desktop changed: the automatic side's reaction, deferred
    // while Mission Control shows.
    parameters.onChange = [session = std::weak_ptr<CorvaneAppSession*>(lifetime_)](const std::optional<ActiveDesktopSelection>& previous,
                                                                                  const ActiveDesktopSelection& selection,
                                                                                  ActiveDesktopSelectionMonitor::InputSource source) {
        const auto alive = session.lock();
        if (!alive) return;
        const bool byKeyboard = source == ActiveDesktopSelectionMonitor::InputSource::keyboardShortcut;
        (*alive)->components_.missionControlDeferral->performOrDefer(MissionControlDeferral::kDesktopSelectionKey, [session, previous, selection, byKeyboard] {
            if (const auto current = session.lock()) (*current)->selectedDesktopDidChange(previous, selection, byKeyboard);
        });
    };
    // Step 15.3: Returns and clicks in launcher panels reserve a launch and are proven.
    buildLauncherInteractions();
    installLauncherInputCallbacks(parameters, LauncherInputServices{.log = log_,
                                                                    .processor = components_.launcherInteractions,
                                                                    .arbiter = components_.launchArbiter,
                                                                    .secureInput = secureInput_,
                                                                    .paletteIsUp = paletteIsUp});
    components_.desktopSelection = ActiveDesktopSelectionMonitor::make(
        {runtime_, *platform.input, *platform.windowServer, log_, userInputRevision_, [](WindowNumber) { return false; }}, std::move(parameters));
    // Application activations reach the focus executor and the Desktop selection.
    buildActivationIntake();
}

// Step 17: the bootstrap runs only while management is available and it
// is enabled; it activates management itself when it has run. Every other
// path activates management here.
void CorvaneAppSession::finishStartup() {
    const Logger& app = log_.app();
    LayoutManager& layoutManager = *components_.layoutManager;
    // Step 17.1: a Desktop whose resume was deferred is rebuilt first.
    try {
        if (layoutManager.desktopManagement().reconcilePendingActiveDesktopResumeIfNeeded()) app.info("Deferred Desktop resume reconciled at startup.");
    } catch (const std::exception& error) {
        logCommandFailure(app, "Deferred Desktop resume failed at startup: ", error, desktopProfileErrorWords(services_.platform.desktopSystemNames));
    }
    // Step 17.2: global hot keys, as far as management allows.
    reconcileHotKeyRegistration();
    // Step 17.3, then 17.4 only where 17.3 neither activated management nor
    // left it to the bootstrap: management is activated once per start-up.
    const bool available = layoutManager.effectiveManagementAvailability().isAvailable();
    if (available && configuration_.startupBootstrapEnabled) {
        submitStartupBootstrap();
    } else if (available) {
        app.info("Startup bootstrap disabled with CORVANE_BOOTSTRAP=0.");
        activateManagementAndShowLayout();
    } else {
        app.info("Startup bootstrap skipped because management is unavailable on the active Desktop.");
        activateManagement();
    }

    const DesktopProfileStatus status = layoutManager.desktopProfileStatus();
    if (status.isKnown) {
        log_.desktop().info("Native Space resolved as Desktop " + std::to_string(status.id) + ".");
    } else {
        log_.desktop().info("Native Space could not be resolved; diagnostics will show capability status.");
    }
    log_.hotkey().info(configuration_.hotKeysEnabled ? defaultHotKeySummary() : "Hotkeys disabled with CORVANE_HOTKEYS=0.");
    log_.desktop().info("Desktop switching is handled by " + services_.platform.desktopSystemNames.name +
                        "; Corvane observes native changes to update WorkArea focus.");
    app.info("Press Control-C to stop.");
}

// The enrollment is told while its pass still applies its effects: an
// explicit focus then would cut them short, and the pass would lose its
// commit message. Queued behind the pass on the workspace event loop, the
// focus comes back to the main thread once the pass has ended.
void CorvaneAppSession::focusWindowEnrolledBehindEmptyPanelAfterItsPass(const LogicalWorkAreaFocus& focus) {
    const auto loop = components_.workspaceEventLoop;
    if (!loop) {
        focusWindowEnrolledBehindEmptyPanel(focus);
        return;
    }
    loop->asynchronousQueue()->async([session = std::weak_ptr<CorvaneAppSession*>(lifetime_), focus, mainQueue = runtime_.mainQueue()] {
        mainQueue->async([session, focus] {
            if (const auto alive = session.lock()) (*alive)->focusWindowEnrolledBehindEmptyPanel(focus);
        });
    });
}

// Where the window manager hands the keyboard around on its own, a window
// enrolled into the WorkArea whose empty panel has or is taking the
// keyboard (the window manager started late, a window the panel was over)
// takes the keyboard: the panel stands for that WorkArea only while it is
// empty. Elsewhere the system gives a new window the keyboard itself.
void CorvaneAppSession::focusWindowEnrolledBehindEmptyPanel(const LogicalWorkAreaFocus& focus) {
    if (terminated_ || !services_.platform.picksTheKeyboardsWindowOnItsOwn) return;
    if (!components_.emptyWorkAreaFocus || !components_.emptyWorkAreaFocus->holdsKeyboardFor(focus)) return;
    try {
        log_.app().info(components_.explicitGate->focusActive(focus.workAreaID, *components_.layoutManager));
    } catch (const std::exception& error) {
        log_.app().info(std::string("The window enrolled behind the empty WorkArea's panel was not focused: ") + error.what());
    }
}

}  // namespace corvane
