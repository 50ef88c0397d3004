// Activation routing in the start-up (step 15): the focus event router and
// the route handler, built before any observer can deliver an activation or
// a Space change, with the launch arbiter's parking status and terminal
// resolutions wired to the router and the handler's notices to auto-tile.

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/archive/BoundedLaunchPlacementLatencyTracker.hpp"
#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvaneCore/launch/LayoutManagerFocusRouteOperations.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"

namespace corvane {

namespace {

// Turns the probe's answer into the selection the router starts from: the Space's key together
// with its display's identifier. When there is no active Space the result is empty, so the router
// begins without a selection rather than with an invented one.
std::optional<ActiveDesktopSelection> focusRoutingSelection(const std::optional<NativeSpaceInfo>& space) {
    if (!space) return std::nullopt;
    return ActiveDesktopSelection{space->key(), space->displayIdentifier};
}

}  // namespace

// The layout manager's launch adapters, before auto-tile and the intake
// that call them.
void CorvaneAppSession::buildLaunchAdapters() {
    Components& c = components_;
    PlatformServices& platform = services_.platform;
    // Shared by both adapters below. Each call builds a new vector from the store, so a profile
    // added later is seen on the next call and the caller iterates its own list. The profiles
    // themselves are shared pointers, not copies, so changes made through the list reach the
    // store's profiles.
    const auto knownProfiles = [store = c.modelRuntime->components().profileStore] {
        std::vector<std::shared_ptr<DesktopProfile>> profiles;
        for (const auto& [spaceID, profile] : store->profilesBySpaceID()) profiles.push_back(profile);
        return profiles;
    };
    // Held weakly so that the adapters' callbacks do not keep the controller alive. Once it is
    // gone, focusedWindow gives null, the same answer as for no focused window.
    std::weak_ptr<AccessibilityWindowController> accessibility = c.accessibility;
    const auto focusedWindow = [accessibility](std::int32_t pid) -> std::shared_ptr<ManagedWindow> {
        const auto controller = accessibility.lock();
        return controller ? controller->focusedWindow(pid) : nullptr;
    };
    // The uptime callback captures the session itself, so the routing must not be asked for
    // anything after the session is destroyed.
    c.launchActivationRouting = std::make_shared<LayoutManagerLaunchActivationRouting>(LayoutManagerLaunchActivationRouting::Collaborators{
        .arbiter = c.launchArbiter,
        .knownProfiles = knownProfiles,
        .spaces = c.skyLight,
        .directionalGeneration = c.logicalWorkAreaFocus->generation(),
        .modelQueue = c.modelRuntime->queue(),
        .mainQueue = runtime_.mainQueue(),
        .focusedWindow = [focusedWindow](std::int32_t pid) -> std::shared_ptr<ManagedWindow> {
            // Only the activation routing gets this wrapper. The handoff further down takes
            // focusedWindow bare, so there an exception travels on to the handoff's own code and
            // can be told apart from a missing window.
            try {
                return focusedWindow(pid);
            } catch (const std::exception&) {
                return nullptr;  // an Accessibility error counts as no window
            }
        },
        .uptime = [this] { return runtime_.uptime(); }});
    std::weak_ptr<LayoutManager> model = c.layoutManager;
    std::shared_ptr<ApplicationWorkspace> applications = platform.applications;
    std::shared_ptr<ProcessServices> processes = platform.processServices;
    std::weak_ptr<WorkspaceModelRuntime> modelRuntime = c.modelRuntime;
    c.launchHandoff = std::make_shared<LayoutManagerLogicalLaunchHandoff>(LayoutManagerLogicalLaunchHandoff::Collaborators{
        .arbiter = c.launchArbiter,
        .knownProfiles = knownProfiles,
        .spaces = c.skyLight,
        .modelQueue = c.modelRuntime->queue(),
        .focusedWindow = focusedWindow,
        .frontmostPID = [applications]() -> std::optional<std::int32_t> {
            // No frontmost application is a normal answer and becomes an empty optional, so the
            // handoff never sees a made-up process identifier.
            const auto frontmost = applications->frontmostApplication();
            if (!frontmost) return std::nullopt;
            return frontmost->processIdentifier();
        },
        .currentProcessIdentity = [processes](std::int32_t pid) { return ProcessInstanceIdentity::current(pid, *processes); },
        .runningBundleIdentifier = [applications](std::int32_t pid) -> std::optional<std::string> {
            const auto application = applications->application(pid);
            return application ? application->bundleIdentifier() : std::nullopt;
        },
        .isWindowRulePlaced = [model](const NativeWindowIdentity& identity) {
            // A layout manager that is already gone counts as "not placed by a rule".
            const auto manager = model.lock();
            return manager && manager->windowRules().isWindowRulePlaced(identity);
        },
        .explicitGate = c.explicitGate,
        .handoff = c.launchTransaction,
        // Each handoff's outcome: its placement latency, or a failure.
        .placementLatency = c.placementLatency,
        .focusTransactions = c.logicalLaunchFocusTransactions,
        .finishFocusTransition = [model](FocusTransitionID transition) {
            if (const auto manager = model.lock()) manager->modelFocusTransitions().finishFocusTransition(transition);
        },
        .requestAccessibilityUpdate = [modelRuntime] {
            // The handler is looked up at the moment of the request, not when the handoff is
            // built, so one installed later in the start-up is still found. With no runtime or no
            // handler the request is dropped silently.
            const auto runtime = modelRuntime.lock();
            if (!runtime) return;
            if (const auto handler = runtime->automaticUpdateRequestHandler()) handler(WorkspaceEventKind::accessibility);
        },
        .clock = runtime_.clock(),
        .log = log_});
}

void CorvaneAppSession::buildFocusRouting() {
    // The order matters: the router comes first because the route handler is built around it, and
    // the callbacks that join the two are set only once both exist. The activation tracker, Space
    // probe, launcher reservations and launch arbiter must already be built, since they are used
    // here without a null check; auto-tile alone may be absent.
    Components& c = components_;
    // The router is seeded with the Space active right now, so the first change it records has a
    // starting point. The grace period depends on the platform: one that reports Space changes
    // before activations gets its own value, since the order in which the two events arrive
    // decides how long a change may still be outstanding.
    c.focusEventRouter = WorkspaceFocusEventRouter::make(
        {.tracker = c.activationIntents,
         .uptime = [this] { return runtime_.uptime(); },
         .scheduler = WorkspaceFocusRouteScheduler::dispatch(runtime_),
         .uuids = std::make_shared<RandomUuidGenerator>()},
        {.handoffLifetime = startup_tuning::kFocusRouteHandoffLifetime,
         .possibleSpaceChangeGrace = services_.platform.reportsSpaceChangesBeforeActivations
                                         ? startup_tuning::kFocusRoutePossibleSpaceChangeGraceWhenSpacesChangeFirst
                                         : startup_tuning::kFocusRoutePossibleSpaceChangeGrace,
         .minimumPreSpaceActivationLeadTime = startup_tuning::kFocusRouteMinimumPreSpaceActivationLeadTime,
         .postSpaceActivationWindow = startup_tuning::kFocusRoutePostSpaceActivationWindow,
         .withholdLifetime = startup_tuning::kFocusRouteWithholdLifetime,
         .compensationWatchdogLifetime = startup_tuning::kFocusRouteCompensationWatchdogLifetime},
        focusRoutingSelection(c.skyLight->activeSpaceInfo()));

    // If auto-tile was not built this weak pointer is empty, and both notices below quietly do
    // nothing.
    std::weak_ptr<AutoTileController> autoTile = c.autoTile;
    c.focusRouteHandler = WorkspaceFocusRouteHandler::make(
        {.router = c.focusEventRouter,
         .layout = std::make_shared<LayoutManagerFocusRouteOperations>(c.layoutManager),
         .mainQueue = runtime_.mainQueue(),
         .onConfirmedSameDesktopActivation =
             [autoTile](const AutomaticActivationToken& token, std::int32_t targetPID) {
                 if (const auto controller = autoTile.lock()) controller->noteConfirmedSameDesktopActivation(token, targetPID);
             },
         .onFocusTransitionReleased =
             [autoTile] {
                 if (const auto controller = autoTile.lock()) controller->noteFocusTransitionReleased();
             }});

    // A Return or click proven in a launcher's panel reserves the launch: the
    // router withholds the activation that follows for it.
    c.launcherReservations->set([router = std::weak_ptr(c.focusEventRouter)](const WorkAreaLauncherInteractionReservation& reservation) {
        if (const auto live = router.lock()) live->noteReservedLauncherInteraction(reservation);
    });

    std::weak_ptr<LaunchArbiter> arbiter = c.launchArbiter;
    c.focusEventRouter->setParkingStatusProvider([arbiter](const LaunchAuthorityKey& key, double now) {
        const auto live = arbiter.lock();
        // Without an arbiter no launch can own the key, so the router is told "not owned". The
        // time comes from the caller instead of being read here, so both age limits are measured
        // against the same instant the router is working with.
        if (!live) return WorkAreaLaunchParkingStatus::notOwned();
        return live->parkingStatus(key, now, startup_tuning::kParkingMaximumCandidateAge, startup_tuning::kParkingMaximumSessionAge);
    });
    // The handler was given a shared pointer to the router. Capturing the handler strongly in the
    // router's callback could tie the two into a cycle that is never released, so it is captured
    // weakly.
    std::weak_ptr<WorkspaceFocusRouteHandler> handler = c.focusRouteHandler;
    c.focusEventRouter->setTerminalRouteHandler([handler](const WorkspaceFocusRoute& route) {
        if (const auto live = handler.lock()) live->handle(route, nullptr);
    });
    // A launch ends on whatever thread settled it; the router lives on the main thread.
    std::weak_ptr<WorkspaceFocusEventRouter> router = c.focusEventRouter;
    // The resolution is copied into the queued task because the reference is only good during this
    // call. The router is locked when the task runs, not when it is queued, so a router destroyed
    // in between is simply skipped.
    c.launchArbiter->setTerminalResolutionHandler([router, main = runtime_.mainQueue()](const LaunchTerminalResolution& resolution) {
        main->async([router, resolution] {
            if (const auto live = router.lock()) live->resolveWithheldRoute(resolution);
        });
    });
    // A confirmed fast enrollment settles the activation's intent; a dropped one forgets its token.
    if (c.autoTile) {
        c.autoTile->setFastEnrollmentCompletion([router](const AutomaticActivationToken& token, bool confirmed) {
            // The router is checked before the outcome is looked at, so a completion that arrives
            // during shutdown changes nothing, whether confirmed or not.
            const auto live = router.lock();
            if (!live) return;
            if (confirmed) {
                live->resolveIntent(token);
            } else {
                live->discardActivation(token);
            }
        });
    }
}

// A change the Desktop shortcut route converged on only moves the router's
// selection; any other is routed.
void CorvaneAppSession::routeActiveSpaceChange(const std::optional<ActiveDesktopSelection>& selection, bool convergedByShortcut) {
    // Returns before the route handler is reached. The router's selection still has to move,
    // otherwise it would go on holding the Desktop the user has left.
    if (convergedByShortcut) {
        components_.focusEventRouter->synchronizeSelectionWithoutRouting(selection);
        return;
    }
    // The router records the change first, and the route it returns goes straight to the handler.
    // An empty selection is passed on as it is.
    components_.focusRouteHandler->handle(components_.focusEventRouter->recordSpaceChange(selection), nullptr);
}

// Unlike routeActiveSpaceChange, this hands the route back without giving it to the handler, so
// acting on it is up to the caller. The current Desktop selections are read at the time of the
// call and passed along with the new one.
WorkspaceFocusRoute CorvaneAppSession::routeSelectedDesktopChange(const ActiveDesktopSelection& selection) {
    return components_.focusEventRouter->recordActiveDesktopSelectionChange(selection, components_.spaceOwnershipReactions->currentDesktopSelectionsForFocusRouting());
}

}  // namespace corvane
