// Step 13.2: the empty-WorkArea panel's controller, over the layout
// manager's targets and the closure coordinator's empty-focus leases, with
// the panel host the executable supplies (the Qt one), or one without a
// window.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"
#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"
#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocusModel.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"

namespace corvane {

std::function<std::set<WindowNumber>()> CorvaneAppSession::emptyWorkAreaPanelWindowNumbers(Components& components) {
    if (!components.emptyWorkAreaPanelSource) {
        components.emptyWorkAreaPanelSource = std::make_shared<StateLocked<std::weak_ptr<EmptyWorkAreaFocusController>>>(
            std::weak_ptr<EmptyWorkAreaFocusController>{}, "empty-workarea-panel-source");
    }
    return [source = components.emptyWorkAreaPanelSource] {
        const auto controller = source->snapshot().lock();
        return controller ? controller->panelWindowNumbers() : std::set<WindowNumber>{};
    };
}

void CorvaneAppSession::buildEmptyWorkAreaFocus() {
    PlatformServices& platform = services_.platform;
    // The closure coordinator hands its empty-focus leases to the controller.
    auto model = std::make_shared<LayoutManagerEmptyWorkAreaFocusModel>(components_.layoutManager, components_.logicalWorkAreaFocus,
                                                                        components_.windowClosureFocus);
    const ProcessID ownProcess = platform.processServices->currentProcessID();
    std::shared_ptr<EmptyWorkAreaPanelHost> host = services_.makeEmptyWorkAreaPanelHost(log_, ownProcess);
    // Activating the program itself for the panel is recorded as its own activation.
    auto recordOwnActivation = [tracker = components_.activationIntents](const ApplicationActivationRequestEvent& event) {
        tracker->recordApplicationActivationRequest(event);
    };
    // A loss withheld as the window manager's that was the user's after all.
    auto followFocusedWindow = [manager = std::weak_ptr(components_.layoutManager)] {
        if (const auto live = manager.lock()) live->observedFocus().reconcileCurrentFocusedWindow({});
    };
    // Where the panel holds the keyboard, the window it took the keyboard
    // from gets it back only by the user's choice (or the window manager's
    // fallback, which the hold withholds), never as the step's echo.
    std::function<void()> onKeyboardTaken;
    if (components_.emptyWorkAreaPanelKeyboardHold) {
        onKeyboardTaken = [arbiter = components_.launchArbiter] { arbiter->noteKeyboardTakenFromSource(); };
    }
    components_.emptyWorkAreaFocus = EmptyWorkAreaFocusController::make({runtime_, log_, std::move(model), std::move(host),
                                                                         std::make_shared<RandomUuidGenerator>(), std::move(recordOwnActivation),
                                                                         components_.emptyWorkAreaPanelKeyboardHold, afterInputSeenOf(platform.input),
                                                                         std::move(followFocusedWindow), std::move(onKeyboardTaken),
                                                                         platform.requestedActivationRevision});
    emptyWorkAreaPanelWindowNumbers(components_);
    components_.emptyWorkAreaPanelSource->withLock(
        [&](std::weak_ptr<EmptyWorkAreaFocusController>& stored) { stored = components_.emptyWorkAreaFocus; });
}

// A window the user launched while the panel is on its way keeps the
// keyboard: the controller hears which application became active.
void CorvaneAppSession::observeActivationsForEmptyWorkAreaFocus() {
    std::weak_ptr<EmptyWorkAreaFocusController> controller = components_.emptyWorkAreaFocus;
    components_.observerLifecycle->addWorkspaceToken(services_.platform.workspaceNotifications->addObserver(
        std::string(workspace_notification::kApplicationDidActivate), [controller](const Notification& notification) {
            const auto application = ManagedWindowEventSourcePolicy::application(notification);
            if (auto alive = controller.lock(); alive && application) alive->noteApplicationActivated(application->processIdentifier());
        }));
}

}  // namespace corvane
