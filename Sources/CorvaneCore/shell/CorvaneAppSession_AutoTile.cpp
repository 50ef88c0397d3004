// Step 14: the auto-tile controller with its values and switches, the
// per-application event source it runs, and the focus-transition idle
// handler that re-arms its waiting candidates.

#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/LauncherPanelTracer.hpp"
#include "CorvaneCore/autotile/LayoutManagerAutoTileOperations.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"
#include "CorvaneCore/identity/AXWindowRoutingHintResolver.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationPublishers.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/AXRegistrationScheduler.hpp"
#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The real per-application source as auto-tile drives it; it keeps what
// its observers share alive for as long as it exists.
class ManagedWindowAutoTileEventSource final : public AutoTileEventSource {
public:
    ManagedWindowAutoTileEventSource(std::shared_ptr<ManagedWindowEventSource> source, std::shared_ptr<const void> shared)
        : source_(std::move(source)), shared_(std::move(shared)) {}
    void start() override { source_->start(); }
    void stop() override { source_->stop(); }
    bool isStopped() const override { return source_->isStopped(); }

private:
    std::shared_ptr<ManagedWindowEventSource> source_;
    // Type-erased because the wrapper does nothing with it but hold it. The shared pointer still
    // remembers the real type and runs the right destructor when the last owner lets go.
    std::shared_ptr<const void> shared_;
};

// One instance is made per buildAutoTile call and shared by the source factory and each source it
// makes, so sources that follow one another work with the same registry and observer services.
// Members are destroyed in reverse order, so the registry outlasts this struct's hold on the
// observers that were built with it.
struct AutoTileSourceServices {
    ManagedWindowCallbackRegistry registry;
    std::shared_ptr<ManagedWindowObserverServices> observers;
    std::optional<AXPrivateWindowIdentity> privateWindowIdentity;
};

// The first entry is 0 and adds no wait; each later one is longer than the one before. The factory
// copies the list into the parameters of each source.
constexpr std::array<double, 4> kAutoTileObserverInstallRetryDelays{0, 0.05, 0.15, 0.35};

}  // namespace

// The parts are built from the inside out: the operations over the layout manager, what the event
// sources share, the source factory, the launcher tracing, and then the controller that takes them
// all. Operations, factory and tracer are moved into the controller and must not be used after
// that. The layout manager and the model runtime are dereferenced here, so they must already
// exist.
void CorvaneAppSession::buildAutoTile() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    const auto uptime = [&runtime = runtime_] { return runtime.clock().uptime(); };
    // Called before the collaborators are filled, because they copy pointers such as launchHandoff
    // and launchActivationRouting out of components_ at that moment. A component set later would
    // not reach the operations.
    buildLaunchAdapters();
    auto operations = std::make_shared<LayoutManagerAutoTileOperations>(LayoutManagerAutoTileOperations::Collaborators{
        .layoutManager = c.layoutManager,
        .spaceOwnership = c.spaceOwnership,
        .operations = c.operationCoordinator,
        .windowEnrollment = c.windowEnrollment,
        .windowRetirement = c.windowRetirement,
        .spaces = c.skyLight,
        .layerHiding = c.layerHiding,
        .uptime = uptime,
        .closureFocus = c.windowClosureFocus,
        .windowClosure = c.windowClosure,
        .launchArbiter = c.launchArbiter,
        // Window closure focus: the reconciliations the closure coordinator hands out.
        .beginTerminalWindowClosureReconciliation =
            [reconciler = std::weak_ptr<WindowClosureTerminalReconciler>(c.windowClosureTerminalReconciler)](
                const WindowClosureTerminalReconciliationToken& token, bool requiresBroadReconciliation) {
                // The reconciler is held weakly; if it is gone, the token is dropped and no
                // reconciliation begins.
                if (const auto live = reconciler.lock()) live->beginTerminalWindowClosureReconciliation(token, requiresBroadReconciliation);
            },
        .launchHandoff = c.launchHandoff,
        .launchActivationRouting = c.launchActivationRouting,
        .modelQueue = c.modelRuntime->queue(),
        // Presentation publishing: the layout overlay follows what the placeholders would show.
        .activePlaceholderVisibilityToken = [publishers = std::weak_ptr<LayoutManagerPresentationPublishers>(c.presentationPublishers)] {
            // Asking for the token also refreshes it, so this is more than a read. With the
            // publishers gone there is no token.
            const auto live = publishers.lock();
            return live ? live->refreshActivePlaceholderVisibilityToken() : std::nullopt;
        },
    });
    // The controller and each event source get this same clock, so times taken on either side can
    // be compared with each other.
    auto clock = std::make_shared<SystemAutomaticMonotonicClock>(runtime_.clock());

    // Removals the source reports are confirmed by the production
    // verification before they become destroyed-window events.
    auto shared = std::make_shared<AutoTileSourceServices>();
    // Filled here and not in the struct's own construction, because it needs the platform's
    // Accessibility service. It must come before the verifier below, which dereferences it, and it
    // is made whether or not private window IDs are enabled; the flag is passed on separately.
    shared->privateWindowIdentity.emplace(*platform.accessibility);
    auto backingVerifier = std::make_shared<DetachedWindowBackingVerifier>(
        DetachedWindowBackingVerifier::Services{runtime_.clock(), *platform.processServices, *platform.applications, *platform.accessibility,
                                                *platform.windowServer, *platform.spaceFramework},
        *shared->privateWindowIdentity, configuration_.privateAXWindowIDEnabled);
    shared->observers = std::make_shared<ManagedWindowObserverServices>(
        runtime_, platform.accessibility, AXRegistrationScheduler::make(runtime_), shared->registry,
        WindowRemovalVerification::production(runtime_, *platform.accessibility, *platform.windowServer, backingVerifier), log_);
    // Copied, so each source made later uses the setting as it stood when auto-tile was built.
    const bool privateWindowID = configuration_.privateAXWindowIDEnabled;
    // Each call makes a new source with its own event callback, over the services in shared. The
    // factory captures this and reads the session's members when it is called, so the session must
    // still be alive whenever the controller asks for a source.
    AutoTileEventSourceFactory makeEventSource = [this, shared, clock, privateWindowID](std::function<void(const ManagedWindowEvent&)> onEvent,
                                                                                        bool exactLifecycleEvidenceOnly) {
        PlatformServices& services = services_.platform;
        // With private window IDs disabled, the hint resolver gets an empty optional in place of
        // the private resolver and has to do without it. The watchdog interval is chosen by
        // whether the platform reports every window change.
        ManagedWindowEventSource::Parameters parameters{
            .onEvent = std::move(onEvent),
            .exactLifecycleEvidenceOnly = exactLifecycleEvidenceOnly,
            .observerFactory = ManagedWindowEventSource::systemObserverFactory(shared->observers),
            .observerInstallRetryDelays = {kAutoTileObserverInstallRetryDelays.begin(), kAutoTileObserverInstallRetryDelays.end()},
            .observerInstallScheduler = CandidateRetryScheduler::dispatch(runtime_.mainQueue()),
            .monotonicClock = clock,
            .routingHintResolver = AXWindowRoutingHintResolver(
                *services.accessibility, privateWindowID,
                privateWindowID ? shared->privateWindowIdentity->resolver() : std::optional<AXPrivateWindowIDResolver>{},
                AXWindowRoutingHintResolver::currentProcessResolver(*services.processServices)),
            .watchdogInterval = services.reportsEveryWindowChange ? startup_tuning::kWindowEventSourceWatchdogIntervalWhenChangesAreReported
                                                                  : ManagedWindowEventSource::kWatchdogInterval,
        };
        auto source = ManagedWindowEventSource::make(
            ManagedWindowEventSource::Services{runtime_, *services.workspaceNotifications, *services.defaultNotifications, *services.applications,
                                               *services.accessibility, *services.processServices, log_, shared->registry},
            std::move(parameters));
        // Activation routing hands the exact launch window to the source auto-tile runs now.
        components_.windowEventSource = source;
        // The wrapper becomes the owner of the source. windowEventSource is only a weak handle, so
        // it expires by itself when the last owner is gone, and activation routing then finds
        // nothing to report to. It has to be assigned before this line, since the move leaves
        // source null.
        return std::make_shared<ManagedWindowAutoTileEventSource>(std::move(source), shared);
    };

    // Launcher panels: traced on every launcher window event; the registry
    // of launcher processes joins with launch arbitration.
    std::shared_ptr<const LauncherFileStore> launcherStore = c.launchers;
    std::shared_ptr<LaunchArbiter> arbiter = c.launchArbiter;
    std::shared_ptr<SecureInputDiagnostics> secureInput = secureInput_;
    // The launcher set is asked for on each use, so a change in the store is seen without
    // rebuilding the tracer; without a store the set is empty. The window list and the secure
    // input state are likewise read when called.
    auto launcherPanels = std::make_shared<LauncherPanelTracer>(LauncherPanelTracer::Services{
        .applications = *platform.applications,
        .processes = *platform.processServices,
        .clock = runtime_.clock(),
        .log = log_,
        .effectiveLaunchers =
            [launcherStore] { return launcherStore ? launcherStore->effective() : LauncherSet{}; },
        .windowList = [windowServer = platform.windowServer] { return DebugWindows::snapshots(*windowServer); },
        .launchDestinationRevision = [arbiter]() -> std::optional<Uuid> {
            // A missing arbiter and a missing destination give the same answer, no revision, so
            // the tracer cannot tell the two apart.
            if (!arbiter) return std::nullopt;
            const std::optional<WorkAreaLaunchDestination> destination = arbiter->currentDestination();
            if (!destination) return std::nullopt;
            return destination->revision;
        },
        .secureInput = [secureInput] { return secureInput->snapshot(); },
        .registry = c.launcherRegistry,
    });

    AutoTileController::Configuration values;
    values.confirmedFastEnrollmentEnabled = configuration_.confirmedFastEnrollmentEnabled;
    values.eventDrivenAutoTileEnabled = configuration_.eventDrivenAutoTileEnabled;
    values.canonicalIdentityEnabled = configuration_.canonicalIdentityEnabled;
    values.candidateScopedCaptureEnabled = configuration_.candidateScopedCaptureEnabled;
    // The same platform flag selects the watchdog interval in the source factory above. A change
    // to what the flag means therefore affects both timings, and they should be considered
    // together.
    values.unforcedUpdateSpacingAtRest = platform.reportsEveryWindowChange
                                             ? startup_tuning::kAutoTileUnforcedUpdateSpacingAtRestWhenChangesAreReported
                                             : startup_tuning::kAutoTileFullScanInterval;
    // Space-transfer discovery after a Space change: the first attempt within
    // half a second, four quick follow-ups, the whole session over in 3 s.
    values.spaceTransferDiscoveryConfiguration = SpaceTransferDiscoveryCoordinator::Configuration::normalized(0.5, {0.05, 0.15, 0.3, 0.5}, 3.0);
    values.desktopWords = desktopProfileErrorWords(platform.desktopSystemNames);
    // The two launcher callbacks share ownership of the registry and use it without a check, so it
    // must exist before this call. The source factory and the tracer also pass to the controller
    // here, so their captures live as long as it keeps them.
    c.autoTile = AutoTileController::make(
        AutoTileController::Collaborators{
            .runtime = runtime_,
            .log = log_,
            .layoutManager = std::move(operations),
            .feedbackPresenter = c.feedbackPresenter,
            .workspaceEventLoop = c.workspaceEventLoop,
            .automaticCoordinator = c.automaticCoordinator,
            .monotonicClock = clock,
            .uuids = std::make_shared<RandomUuidGenerator>(),
            .makeEventSource = std::move(makeEventSource),
            .workspaceNotifications = platform.workspaceNotifications,
            .defaultNotifications = platform.defaultNotifications,
            // Launcher processes join with their registry.
            .isLauncherProcess = [registry = c.launcherRegistry](const ProcessInstanceIdentity& process) { return registry->contains(process); },
            .clearLauncherPanelHints = [registry = c.launcherRegistry] { registry->clearPanelHints(); },
            .launcherPanels = std::move(launcherPanels),
            .showsWindowTitles =
                [palette = c.titleShowingPalette] {
                    // titleShowingPalette points to a weak handle that is read on each call, so a
                    // palette placed in it after this method has run still counts. The answer is
                    // false when there is no live palette or when it is not visible.
                    const auto live = palette->lock();
                    return live && live->visibility();
                },
        },
        std::move(values));

    // The handler is stored with the layout manager's focus transitions. A strong capture there
    // would let the layout manager keep the controller alive; with a weak one, an idle notice
    // after the controller is gone does nothing. It is installed last because the controller must
    // exist before a weak reference to it can be taken.
    std::weak_ptr<AutoTileController> autoTile = c.autoTile;
    c.layoutManager->modelFocusTransitions().setFocusTransitionsBecameIdleHandler([autoTile] {
        if (auto controller = autoTile.lock()) controller->noteFocusTransitionsBecameIdle();
    });
}

}  // namespace corvane
