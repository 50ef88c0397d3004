// Application activations: every activation the workspace announces is
// delivered to one processor on the main thread, whose intake tells the
// Accessibility controller (waiting for the activation it asked for),
// reconciles a verified click, and keeps the Desktop selection and the hot
// keys in step.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/shell/ApplicationActivationIntake.hpp"
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/LayoutManagerStandIns.hpp"
#include "CorvaneCore/shell/WorkAreaApplicationActivationProcessor.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"

namespace corvane {

// Step 15.7.
void CorvaneAppSession::buildActivationIntake() {
    PlatformServices& platform = services_.platform;
    components_.activationProcessor = std::make_shared<WorkAreaApplicationActivationProcessor>();

    ApplicationActivationIntake::Services services;
    services.launchArbiter = components_.launchArbiter;
    services.launcherRegistry = components_.launcherRegistry;
    std::weak_ptr<AccessibilityWindowController> accessibility = components_.accessibility;
    services.forwardToFocusExecutor = [accessibility](ProcessID pid, const std::optional<Date>& launchDate) {
        if (auto controller = accessibility.lock()) controller->observeApplicationActivation(pid, launchDate);
    };
    std::shared_ptr<SkyLightProbe> probe = components_.skyLight;
    services.currentSelection = [probe]() -> std::optional<ActiveDesktopSelection> {
        const std::optional<NativeSpaceInfo> space = probe->activeSpaceInfo();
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
    services.takeWorkspaceEventID = [eventLoop] {
        if (auto loop = eventLoop.lock()) loop->sequencer().nextEventID();
    };
    std::weak_ptr<LayoutManager> model = components_.layoutManager;
    services.recentVisibleWindowClick = [model](const ProcessInstanceIdentity& process, double now) -> std::optional<MouseFocusIntentEvidence> {
        auto manager = model.lock();
        return manager ? manager->recentVisibleWindowClick(process, now) : std::nullopt;
    };
    services.reconcileClick = [model](const MouseFocusIntentEvidence& click) {
        auto manager = model.lock();
        return manager && manager->reconcileExactMouseFocusIntentIfVerified(click);
    };
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    services.reconcileManagementAvailability = [session] {
        if (auto alive = session.lock()) (*alive)->reconcileHotKeyRegistration();
    };
    // Auto-tile settles automatic work on the activation and, in event-driven
    // mode, looks at the activated application's focused window. The token
    // of a fast enrollment it answers with is for activation routing, which
    // this program does not have: without it no fast enrollment is armed.
    std::weak_ptr<AutoTileController> autoTile = components_.autoTile;
    services.noteAutoTileActivation = [autoTile, main = runtime_.mainQueue()](std::function<void()> onNoted) {
        const auto controller = autoTile.lock();
        if (!controller) return main->async(std::move(onNoted));
        controller->noteApplicationActivation([onNoted = std::move(onNoted)](const std::optional<AutomaticActivationToken>&) { onNoted(); });
    };
    components_.activationIntake = ApplicationActivationIntake::make(
        {runtime_, log_, *components_.activationProcessor, *platform.applications, *platform.processServices, *platform.input, *secureInput_},
        std::move(services));
    components_.activationProcessor->setHandler(
        [intake = std::weak_ptr<ApplicationActivationIntake>(components_.activationIntake)](const std::shared_ptr<RunningApplication>& application) {
            if (auto alive = intake.lock()) alive->handle(application);
        });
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
