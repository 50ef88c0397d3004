// The start-up bootstrap: the windows already on screen are taken into the
// model as the first workspace event, then focus goes back to where it was
// at launch when nothing happened meanwhile, and management is activated.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"
#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/StaleDesktopObservation.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/startup/DesktopProfileErrorWordsOfPlatform.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"

namespace corvane {

using StartupMemento = std::optional<StartupFocusRestorationMemento>;

namespace {

// A start-up step that did not run, in the platform's words; an error only
// when a user has something to act on. A pass the user's own first click or
// key overtook (its leases changed, a newer focus superseded it) gave way
// to the user, and the automatic passes after it take the windows in.
void logSkippedStep(const Logger& app, const std::string& step, const std::exception& error, const DesktopSystemNames& names) {
    const std::string line = step + " skipped: " + describeForUser(error, desktopProfileErrorWords(names));
    isAutomaticWorkRefusal(error) || isStaleDesktopObservation(error) ? app.info(line) : app.error(line);
}

}  // namespace

void CorvaneAppSession::submitStartupBootstrap() {
    StartupMemento memento = components_.layoutManager->startupBootstrap().captureStartupFocusRestorationMemento();
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    components_.workspaceEventLoop->submit(WorkspaceEventKind::startup, [session, memento](const WorkspaceEvent& event) {
        if (auto alive = session.lock()) (*alive)->runStartupBootstrap(event, memento);
    });
}

// On the workspace events queue.
void CorvaneAppSession::runStartupBootstrap(const WorkspaceEvent& event, const StartupMemento& memento) {
    const Logger& app = log_.app();
    const double start = runtime_.clock().uptime();
    log_.trace("startup.bootstrap.begin");
    bool succeeded = false;
    // A user's click or key before the start-up pass ended carries on what it would do.
    const auto skipped = [&](const std::exception& error) { logSkippedStep(app, "Startup bootstrap", error, services_.platform.desktopSystemNames); };
    try {
        app.info(components_.layoutManager->startupBootstrap().bootstrapCurrentWindows(event));
        components_.layerHiding->reconcileLayerHiding();
        succeeded = true;
    } catch (const WindowError& error) {
        if (std::holds_alternative<WindowError::AccessibilityNotTrusted>(error.error())) {
            app.info("Startup bootstrap skipped: " + services_.platform.desktopSystemNames.systemAccess.missingReason + ".");
        } else {
            skipped(error);
        }
    } catch (const std::exception& error) {
        skipped(error);
    }
    log_.trace("startup.bootstrap.completed", {}, {{"durationMs", AppLog::wholeMillisecondsText(runtime_.clock().uptime() - start)}});

    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    runtime_.mainQueue()->async([session, succeeded, memento] {
        if (auto alive = session.lock()) (*alive)->finishStartupBootstrap(succeeded, memento);
    });
}

// On the main thread.
void CorvaneAppSession::finishStartupBootstrap(bool succeeded, const StartupMemento& memento) {
    LayoutManager& layoutManager = *components_.layoutManager;
    if (succeeded) {
        if (!memento || !layoutManager.effectiveManagementAvailability().isAvailable() ||
            !layoutManager.startupBootstrap().startupFocusRestorationIsCurrent(*memento)) {
            log_.trace("startup.focus-restoration.superseded");
            if (memento && layoutManager.startupBootstrap().activationRequestedSince(*memento)) {
                adoptTheFocusAnActivationGave();
                return;
            }
        } else {
            try {
                log_.app().info(layoutManager.startupBootstrap().restoreStartupFocus());
                giveTheKeyboardBackToALateSeenClick(*memento);
            } catch (const std::exception& error) {
                const ProcessID ownProcess = services_.platform.processServices->currentProcessID();
                if (layoutManager.startupBootstrap().startupFocusWasTakenOver(*memento, ownProcess)) {
                    log_.app().info("Startup focus restoration gave way to the user's own choice of focus.");
                    if (layoutManager.startupBootstrap().activationRequestedSince(*memento)) {
                        adoptTheFocusAnActivationGave();
                        return;
                    }
                } else {
                    logSkippedStep(log_.app(), "Startup focus restoration", error, services_.platform.desktopSystemNames);
                }
                // Where the layout is, since focus is not where the user left it.
                showLayoutIfPresenter();
                activateManagement();
                return;
            }
        }
        focusSelectedEmptyWorkAreaAtStart();
    }
    activateManagementAndShowLayout();
}

// Another program (a pager, a script) activated a window while the start
// ran: its focus change may have come before management was active, so
// nothing else takes it into the model. Once management is active, the
// focused window is read and its WorkArea presented as focused.
void CorvaneAppSession::adoptTheFocusAnActivationGave() {
    activateManagement();
    if (!components_.layoutManager->effectiveManagementAvailability().isAvailable()) return;
    log_.trace("startup.focus-restoration.adopts-activated-focus");
    if (components_.autoTile) components_.autoTile->restoreManagementPresentationAfterResume(nullptr);
}

// Where the window manager hands the keyboard around on its own, a start
// with no window focused leaves it with nobody: an empty selected
// WorkArea's panel takes it. Elsewhere the system keeps it where it was.
void CorvaneAppSession::focusSelectedEmptyWorkAreaAtStart() {
    if (!services_.platform.picksTheKeyboardsWindowOnItsOwn || !components_.logicalWorkAreaFocus) return;
    if (!components_.layoutManager->effectiveManagementAvailability().isAvailable()) return;
    try {
        const bool focused = components_.layoutManager->startupBootstrap().focusSelectedEmptyWorkAreaWhenNoWindowIsFocused(*components_.logicalWorkAreaFocus);
        log_.trace("startup.empty-workarea-focus", {}, {{"focused", focused ? "true" : "false"}});
    } catch (const std::exception& error) {
        log_.app().debug(std::string("The empty WorkArea selected at start was not focused: ") + error.what());
    }
}

// A click made while the focus step ran may reach the input taps only after
// the step's own write went over it: once every input made until now has
// been seen, the clicked window gets the keyboard back.
void CorvaneAppSession::giveTheKeyboardBackToALateSeenClick(const StartupFocusRestorationMemento& memento) {
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    services_.platform.input->afterInputSeen([session, memento, mainQueue = runtime_.mainQueue()] {
        mainQueue->async([session, memento] {
            const auto alive = session.lock();
            if (!alive || (*alive)->terminated_) return;
            const Components& components = (*alive)->components_;
            const auto chosen = components.layoutManager->startupBootstrap().clickTheStartupFocusWentOver(memento);
            if (!chosen) return;
            (*alive)->log_.trace("startup.focus-restoration.gave-way-to-late-click", {}, {{"chosenPID", std::to_string(*chosen)}});
            components.accessibility->giveActivationBackToUserChoice(*chosen);
        });
    });
}

void CorvaneAppSession::activateManagementAndShowLayout() {
    activateManagement();
    if (components_.layoutManager->effectiveManagementAvailability().isAvailable()) showLayoutIfPresenter();
}

void CorvaneAppSession::activateManagement() { components_.managementRuntime->activate(); }

void CorvaneAppSession::showLayoutIfPresenter() {
    if (const auto& presenter = components_.feedbackPresenter) presenter->showLayout(nullptr);
}

}  // namespace corvane
