// Application activations: every activation the workspace announces is
// delivered to one processor on the main thread, whose intake tells the
// Accessibility controller (waiting for the activation it asked for),
// reconciles a verified click, and keeps the Desktop selection and the hot
// keys in step.

#include <algorithm>
#include <unordered_set>

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/events/ManagedWindowEventSource.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LayoutManagerLogicalLaunchHandoff.hpp"
#include "CorvaneCore/launch/LayoutManagerLaunchActivationRouting.hpp"
#include "CorvaneCore/layers/LayoutManagerCrossLayerActivation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/closure/WindowClosureFallbackActivationHooks.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/shell/startup/ApplicationActivationIntake.hpp"
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/WorkAreaApplicationActivationProcessor.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/FocusedWindowRead.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"

namespace corvane {

// Step 15.7.
void CorvaneAppSession::buildActivationIntake() {
    PlatformServices& platform = services_.platform;
    // The processor is made first because the intake below is built on it.
    // observeApplicationActivations takes a weak copy of this pointer, so it has to run after this
    // method: a weak copy of a null pointer cannot be locked, and each notice would then be
    // dropped without a sign.
    components_.activationProcessor = std::make_shared<WorkAreaApplicationActivationProcessor>();

    ApplicationActivationIntake::Services services;
    services.launchArbiter = components_.launchArbiter;
    services.launcherRegistry = components_.launcherRegistry;
    // Held weakly, so the stored callback does not prolong the controller's life. Once the
    // controller is gone the activation is not forwarded, and the caller gets no sign of it.
    std::weak_ptr<AccessibilityWindowController> accessibility = components_.accessibility;
    services.forwardToFocusExecutor = [accessibility](ProcessID pid, const std::optional<Date>& launchDate) {
        if (auto controller = accessibility.lock()) controller->observeApplicationActivation(pid, launchDate);
    };
    // The probe, unlike the controller above, is held strongly and used without a check, so it
    // must exist when this method runs. Each call asks it again; nothing is cached here.
    std::shared_ptr<SkyLightProbe> probe = components_.skyLight;
    services.currentSelection = [probe]() -> std::optional<ActiveDesktopSelection> {
        const auto space = probe->sharedActiveSpaceInfo();
        if (!space) return std::nullopt;
        return ActiveDesktopSelection{space->key(), space->displayIdentifier};
    };
    std::weak_ptr<ActiveDesktopSelectionMonitor> selection = components_.desktopSelection;
    services.synchronizeSelection = [selection](const std::optional<ActiveDesktopSelection>& current, bool controlHeld) {
        if (auto monitor = selection.lock()) {
            monitor->synchronizeSelection(current, ActiveDesktopSelectionMonitor::SynchronizationSource::applicationActivation(controlHeld));
        }
    };
    std::weak_ptr<WorkspaceEventLoop> eventLoop = components_.workspaceEventLoop;
    // The number drawn is discarded, so the call counts only for its effect on the sequencer. With
    // the loop gone, none is drawn.
    services.takeWorkspaceEventID = [eventLoop] {
        if (auto loop = eventLoop.lock()) loop->sequencer().nextEventID();
    };
    std::weak_ptr<LayoutManager> model = components_.layoutManager;
    // Both click callbacks hold the model weakly and read its absence as a lack of evidence: no
    // recent click here, and a click that was not reconciled in the next one.
    services.recentVisibleWindowClick = [model](const ProcessInstanceIdentity& process, double now) -> std::optional<MouseFocusIntentEvidence> {
        auto manager = model.lock();
        return manager ? manager->mouseFocusIntent().recentVisibleWindowClick(process, now) : std::nullopt;
    };
    services.reconcileClick = [model](const MouseFocusIntentEvidence& click) {
        auto manager = model.lock();
        return manager && manager->mouseFocusIntent().reconcileExactMouseFocusIntentIfVerified(click);
    };
    // lifetime_ guards a pointer to the session, not the session itself, hence the double
    // dereference. Locking keeps only that pointer slot alive, and the session may be touched only
    // after the lock succeeds.
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    services.reconcileManagementAvailability = [session] {
        if (auto alive = session.lock()) (*alive)->reconcileManagementAvailabilityWithActiveDesktop();
    };
    // Auto-tile settles automatic work on the activation and, in event-driven
    // mode, looks at the activated application's focused window; the token
    // of the fast enrollment it answers with travels with the route.
    std::weak_ptr<AutoTileController> autoTile = components_.autoTile;
    services.noteAutoTileActivation = [autoTile, main = runtime_.mainQueue()](ApplicationActivationIntake::Services::AutoTileNoted onNoted) {
        const auto controller = autoTile.lock();
        // Without a controller the intake still gets its answer, an empty token, so the activation
        // does not wait for one that cannot come. The answer is queued on the main queue and not
        // called in place, so onNoted does not run inside the caller's own call.
        if (!controller) return main->async([onNoted = std::move(onNoted)] { onNoted(std::nullopt); });
        controller->noteApplicationActivation(std::move(onNoted));
    };
    services.routing = activationRouting();
    services.beingTakenIn = components_.activationsBeingTakenIn;
    // The services are moved into the intake, so each callback has to be set above this call. The
    // pointers dereferenced in the braces must be non-null by now.
    components_.activationIntake = ApplicationActivationIntake::make(
        {runtime_, log_, *components_.activationProcessor, *platform.applications, *platform.processServices, *platform.input, *secureInput_},
        std::move(services));
    // Set last, when the intake is whole, so no delivery can reach a half-built one. The processor
    // holds the intake weakly; a strong capture would let the processor keep it alive after
    // components_ has let go of it.
    components_.activationProcessor->setHandler(
        [intake = std::weak_ptr<ApplicationActivationIntake>(components_.activationIntake)](const std::shared_ptr<RunningApplication>& application) {
            if (auto alive = intake.lock()) alive->handle(application);
        });
}

// The activation's road to a focus route: the router and handler of step
// 15, the launch arbiter's policy and the model's tracked windows.
ApplicationActivationIntake::Routing CorvaneAppSession::activationRouting() {
    // Router, handler and intents are copied out of components_ as they stand at this call, so
    // they must be built before it, and a component replaced afterwards is not seen by the
    // routing. The call also stores a new cursor relocator in components_, so a second call would
    // replace the one kept there.
    Components& c = components_;
    ApplicationActivationIntake::Routing routing;
    routing.router = c.focusEventRouter;
    routing.handler = c.focusRouteHandler;
    routing.intents = c.activationIntents;
    routing.isLauncher = [launchers = c.launchers](const std::string& bundleIdentifier, const std::string& appName) {
        return launchers->isLauncher(bundleIdentifier, appName);
    };
    // One strong reference serves three callbacks: the capture of tracked windows, the policy and
    // the trace value. None of them checks it for null.
    std::shared_ptr<LayoutManagerLaunchActivationRouting> adapters = c.launchActivationRouting;
    routing.captureTrackedWindows = [adapters](std::function<void(std::unordered_set<NativeWindowIdentity>)> onCaptured) {
        adapters->captureActivationTrackedWindows(std::move(onCaptured));
    };
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    routing.desktopShortcutOwnsActivation = [session](const std::optional<ActiveDesktopSelection>& selection) {
        const auto alive = session.lock();
        // Without a session or a shortcut router, no shortcut can claim the activation. Otherwise
        // the order matters: the shortcuts are refreshed, then the router's snapshot, and only
        // then is ownership asked for, so the answer does not rest on an earlier snapshot.
        if (!alive || !(*alive)->components_.desktopShortcutRouter) return false;
        (*alive)->refreshDesktopShortcuts();
        (*alive)->components_.desktopShortcutRouter->refreshSnapshot();
        return (*alive)->components_.desktopShortcutRouter->consumeActivationOwnership(selection);
    };
    routing.currentSelections = [reactions = c.spaceOwnershipReactions] { return reactions->currentDesktopSelectionsForFocusRouting(); };
    routing.activationPolicy = [adapters, session](const ApplicationActivationIntake::PolicyRequest& request) {
        return adapters->activationPolicy(
            {.bundleIdentifier = request.bundleIdentifier,
             .processIdentifier = request.pid,
             .processIdentity = request.process,
             .route = *request.route,
             .internalActivationOperationToken = request.internalActivationOperationToken,
             .internalActivationProcessIdentity = request.internalActivationProcessIdentity,
             .isLauncher = request.isLauncher,
             .trackedNativeIdentities = request.trackedNativeIdentities},
            [session](const ManagedWindow& window, double observedAtUptime) {
                const auto alive = session.lock();
                if (!alive) return;
                // The source is looked up at the moment of the report, because the factory in
                // buildAutoTile stores a new one in windowEventSource each time it makes a source.
                // One captured when the routing was built could have been replaced since. If none
                // is alive, the window is not reported.
                if (const auto source = (*alive)->components_.windowEventSource.lock()) source->observeExactLaunchWindow(window, observedAtUptime);
            });
    };
    routing.clearDirectionalIntent = [directional = std::weak_ptr<DirectionalIntent>(c.directionalIntent)](const DirectionalStateAction::ClearAll& clear) {
        if (const auto live = directional.lock()) {
            live->clearAllDirectionalIntent("application-activation", clear.expectedDestinationRevision, clear.expectedDirectionalGeneration);
        }
    };
    routing.launchAuthorizationTraceValue = [adapters] { return adapters->logicalLaunchAuthorizationTraceValue(); };
    // This may be an empty function, when there is no launch handoff. Calling an empty
    // std::function throws, so it has to be tested first.
    routing.attemptLaunchHandoff = launchHandoffAttempt();
    routing.withholdWindowClosureFallback = [hooks = std::weak_ptr(c.windowClosureActivationHooks)](const ProcessInstanceIdentity& process) {
        const auto live = hooks.lock();
        // With the hooks gone the answer is false, so nothing is withheld on their account. The
        // other two callbacks over these hooks fall back in the same way, one to false and one to
        // nullopt.
        return live && live->shouldWithholdWindowClosureFallbackActivation(process);
    };
    routing.withholdActivationBeforeWindowClosure = [hooks = std::weak_ptr(c.windowClosureActivationHooks)](
                                                        const ProcessInstanceIdentity& process, double heardAtUptime,
                                                        const std::optional<NativeWindowIdentity>& clicked) {
        const auto live = hooks.lock();
        return live && live->shouldWithholdActivationHeardBeforeWindowClosure(process, heardAtUptime, clicked);
    };
    routing.withholdEmptyPanelFallback = [keepsKeyboard = emptyPanelKeepsKeyboard()](const ProcessInstanceIdentity& process) {
        // emptyPanelKeepsKeyboard() runs once, when the routing is built; the function it returned
        // is what each activation asks. Only the pid is passed on, not the rest of the process
        // identity.
        return keepsKeyboard(process.pid);
    };
    routing.withholdLayerSwitchFallback = layerSwitchFallbackWithheld();
    routing.ownedWindowClosureFocusActivation = [hooks = std::weak_ptr(c.windowClosureActivationHooks)](
                                                    const ProcessInstanceIdentity& process) -> std::optional<FocusTransitionID> {
        const auto live = hooks.lock();
        return live ? live->preserveLaunchDestinationForOwnedWindowClosureFocusActivation(process) : std::nullopt;
    };
    auto relocator = std::make_shared<ActiveDisplayCursorRelocator>(log_, c.displayGeometry,
                                                                    ActiveDisplayCursorRelocator::systemProviders(services_.platform.windowServer));
    c.focusRouteCursorRelocator = relocator;
    routing.cursorContext = [relocator] { return relocator->cursorContext(); };
    routing.pointerRelocation = [relocator, geometry = c.displayGeometry](const ActiveDesktopSelection& selection,
                                                                            const CursorDisplayContext& from) -> std::function<void(bool)> {
        const std::optional<DisplayGeometry> target = geometry->geometry(selection.displayIdentifier);
        if (!target) return nullptr;
        // The move is split in two: the geometry and the starting context are fixed now, and the
        // cursor moves only if the returned function is later called with true. A route that ends
        // with false leaves the cursor where it is. A display without known geometry gives an
        // empty function instead, which must be tested before it is called.
        return [relocator, display = selection.displayIdentifier, from, target = *target](bool reconciled) {
            if (reconciled) relocator->relocateCursor(display, from, target);
        };
    };
    return routing;
}

// A layer switch hides the windows of the layer it leaves one after another,
// and the window manager may meanwhile hand the keyboard to one still shown:
// that pick is no choice of the user's, and the new layer's selected
// WorkArea keeps the focus it was given. A click on such a window is
// followed, and a moment after the switch (when focus on a window of the
// layer left brings that layer back) such focus is the user's again.
std::function<bool(const ProcessInstanceIdentity&)> CorvaneAppSession::layerSwitchFallbackWithheld() {
    // The predicate holds the log by reference, so it must not be called once the log is gone. It
    // is given only a process and cannot tell whether the user clicked, so a click has to be
    // settled by the caller.
    return [runtime = components_.modelRuntime, accessibility = std::weak_ptr(components_.accessibility), &log = log_](const ProcessInstanceIdentity& process) {
        const auto left = runtime->windowsOfLayerJustLeft(LayoutManagerCrossLayerActivation::kJustLeftExemption);
        // Tested before the focused window is read, so outside a recent layer switch this
        // predicate makes no Accessibility query.
        if (left.empty()) return false;
        const auto live = accessibility.lock();
        const auto focused = live ? focusedWindowOrNoneWhenUnreadable(*live) : nullptr;
        // Say windows 5 and 6 of process P were left and P is activated. Focus on 5 is withheld;
        // focus on P's window 9, not in the set, is followed. If the focus is unreadable or
        // belongs to another process, it says nothing about P's window, and P owning a window in
        // the set is enough to withhold.
        const auto identity = focused ? focused->nativeWindowIdentity() : std::nullopt;
        // The window may already be hidden, and the system's focus gone with it.
        const bool pickedLeftWindow = identity && identity->process == process
                                          ? left.contains(*identity)
                                          : std::ranges::any_of(left, [&](const NativeWindowIdentity& window) { return window.process == process; });
        if (!pickedLeftWindow) return false;
        log.trace("layer.switch.fallback-activation-withheld", {},
                  {{"pid", std::to_string(process.pid)}, {"windowID", identity ? std::to_string(identity->windowID) : "unknown"}}, log.desktop());
        return true;
    };
}

// A withheld launch activation may already have its window: the unique
// authorised candidate is handed over off the main thread (the handoff
// enters the model queue and waits for it), and auto-tile presents it.
std::function<void()> CorvaneAppSession::launchHandoffAttempt() {
    Components& c = components_;
    std::shared_ptr<LayoutManagerLogicalLaunchHandoff> handoff = c.launchHandoff;
    if (!handoff) return nullptr;
    // The queue is made once per returned function, which shares its ownership, so all attempts
    // made through that function run on the same queue.
    std::shared_ptr<DispatchQueue> attempts = runtime_.makeConcurrentQueue("corvane.launch-handoff.attempts", 2, QualityOfService::userInteractive);
    std::weak_ptr<AutoTileController> autoTile = c.autoTile;
    return [handoff, attempts, autoTile] {
        // The candidate is chosen on the calling thread and copied into the job. Without a unique
        // one nothing is queued.
        const std::optional<WorkAreaLaunchCandidateEvidence> candidate = handoff->uniqueAuthorizedLaunchCandidate();
        if (!candidate) return;
        attempts->async([handoff, autoTile, candidate = *candidate] {
            const std::optional<LogicalLaunchHandoffCompletion> completion = handoff->applyLogicalLaunchHandoffWithCompletion(candidate);
            // A handoff without a completion ends here, so auto-tile hears only of those that
            // returned one. The controller is called from the attempts queue, not from the main
            // thread.
            if (!completion) return;
            if (const auto controller = autoTile.lock()) controller->noteLogicalLaunchHandoffCommitted(*completion);
        });
    };
}

// Step 16.1: a notice without its running application is ignored.
void CorvaneAppSession::observeApplicationActivations() {
    std::weak_ptr<WorkAreaApplicationActivationProcessor> processor = components_.activationProcessor;
    components_.observerLifecycle->addWorkspaceToken(services_.platform.workspaceNotifications->addObserver(
        std::string(workspace_notification::kApplicationDidActivate), [processor](const Notification& notification) {
            auto application = ManagedWindowEventSourcePolicy::application(notification);
            auto alive = processor.lock();
            if (application && alive) alive->deliver(application);
        }));
}

}  // namespace corvane
