// Launcher interactions in the start-up: the registry of running launcher
// processes (step 8, seeded with the running applications), the processor
// that proves a Return or a click in a launcher panel (step 15.3), and the
// application and launcher-list notifications that keep the registry current.

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionProcessor.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

namespace {

// Yields null when the key is absent, when the value holds another type (get_if then returns
// null), or when the stored pointer is itself null, so the observers below need a single test.
std::shared_ptr<RunningApplication> launcherNotificationApplication(const Notification& notification) {
    const auto found = notification.userInfo.find(std::string(workspace_notification::kApplicationKey));
    if (found == notification.userInfo.end()) return nullptr;
    const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
    return application ? *application : nullptr;
}

}  // namespace

// The registry has to exist before the running applications are walked, because
// registerRunningLaunchers writes straight into it.
void CorvaneAppSession::buildLauncherRegistry() {
    components_.launcherRegistry = std::make_shared<LockedWorkAreaLauncherProcessRegistry>(components_.launchers->effective());
    registerRunningLaunchers();
}

// Does no launcher test of its own: an application with a live identity is handed to the registry
// with its bundle identifier and name, and an absent text becomes an empty string. The identity is
// read from the pid at this moment, not taken from the application object.
void CorvaneAppSession::registerLauncherApplication(const RunningApplication& application) const {
    const auto identity = ProcessInstanceIdentity::current(application.processIdentifier(), *services_.platform.processServices);
    // A process that has no identity, for example because it ended between listing and lookup,
    // leaves the registry untouched.
    if (!identity || identity->pid <= 0) return;
    components_.launcherRegistry->registerProcess(*identity, application.bundleIdentifier().value_or(""), application.localizedName().value_or(""));
}

// Runs at start-up and again after each change of the launcher list, so the same process can be
// registered more than once in its life.
void CorvaneAppSession::registerRunningLaunchers() const {
    for (const auto& application : services_.platform.applications->runningApplications()) {
        if (application && application->processIdentifier() > 0) registerLauncherApplication(*application);
    }
}

// Copies the shared pointers out of the components now, so the arbiter, the registry, the
// activation tracker and the closure coordinator must already be built; a component made later
// would be captured here as null. The reservation callback and the rejection callback move their
// work to the main queue, while acceptance and its rollback run on whichever thread calls them.
void CorvaneAppSession::buildLauncherInteractions() {
    Components& c = components_;
    PlatformServices& platform = services_.platform;
    std::shared_ptr<ExternalActivationIntentTracker> tracker = c.activationIntents;
    std::shared_ptr<LauncherFileStore> launchers = c.launchers;
    std::shared_ptr<WindowClosureFocusCoordinator> closureFocus = c.windowClosureFocus;
    std::shared_ptr<LockedCallback<WorkAreaLauncherInteractionReservation>> reservations = c.launcherReservations;
    std::shared_ptr<DispatchQueue> mainQueue = runtime_.mainQueue();
    // Held weakly, unlike the tracker and the launcher list, so these callbacks do not keep the
    // directional intent alive.
    std::weak_ptr<DirectionalIntent> directionalIntent = c.directionalIntent;
    WorkAreaLauncherInteractionProcessor::Callbacks callbacks{
        // Never a synchronous hop from the tap's thread: activation routing
        // hears of the reservation in a later turn of the main loop.
        .onReserved = [mainQueue, reservations](const WorkAreaLauncherInteractionReservation& reservation) {
            // The reservation is captured by value, since the reference belongs to the caller and
            // the block runs after this call has returned.
            mainQueue->async([reservations, reservation] { reservations->invoke(reservation); });
        },
        .onAccepted = [tracker, launchers](const WorkAreaLauncherPanelProof& proof, WorkAreaLauncherSessionProvenance, Uuid interactionID) -> std::optional<Uuid> {
            const WorkAreaLauncherProcessRegistration& process = proof.process;
            // The launcher list is asked again at acceptance. If it changed after the process was
            // registered and no longer names it, nullopt goes back and nothing is recorded with
            // the tracker.
            if (!launchers->isLauncher(process.bundleIdentifier, process.appName)) return std::nullopt;
            // Recorded under the interaction's own id, which is also returned. The rollback
            // callback hands that id to cancelLauncherInteraction, so both sides must use the same
            // one.
            tracker->recordLauncherInteraction(process.processIdentity.pid, process.bundleIdentifier, process.appName, interactionID);
            return interactionID;
        },
        .onAcceptedRollback = [tracker](Uuid interactionID) { tracker->cancelLauncherInteraction(interactionID); },
        .onRejected = [mainQueue, directionalIntent](const WorkAreaLauncherInteractionReservation& reservation, WorkAreaLauncherInputRejectionReason reason) {
            // Only the revision and the reason are taken from the reservation. Passing the
            // revision names the destination that this interaction reserved, so a rejection
            // handled in a later turn still says which one it concerns. The trace text is the
            // fixed prefix followed by the reason's raw value.
            mainQueue->async([directionalIntent, revision = reservation.destinationRevision, reason] {
                if (auto intent = directionalIntent.lock()) intent->supersedeWorkAreaLaunchDestination("launcher-interaction-" + std::string(rawValue(reason)), revision);
            });
        },
    };
    std::shared_ptr<ProcessServices> processes = platform.processServices;
    // Proof and timeout get separate serial queues: blocks on one serial queue run one after
    // another, so on a shared queue a timeout would have to wait for a proof still running. The
    // closure focus is invalidated with nullopt, which names no particular intent.
    c.launcherInteractions = WorkAreaLauncherInteractionProcessor::make(
        WorkAreaLauncherInteractionProcessor::Collaborators{
            .arbiter = c.launchArbiter,
            .registry = c.launcherRegistry,
            .invalidateClosureFocusForNewIntent = [closureFocus] { closureFocus->invalidateForKnownIntent(std::nullopt); },
            .snapshotsProvider = [windowServer = platform.windowServer] { return DebugWindows::snapshots(*windowServer); },
            .uptime = [this] { return runtime_.uptime(); },
            .currentProcessIdentity = [processes](std::int32_t pid) { return ProcessInstanceIdentity::current(pid, *processes); },
            .queue = runtime_.makeSerialQueue("corvane.launcher-interaction-proof", QualityOfService::userInteractive),
            .timeoutQueue = runtime_.makeSerialQueue("corvane.launcher-interaction-timeout", QualityOfService::userInitiated),
            .log = log_},
        std::move(callbacks), startup_tuning::kLauncherProofLifetime, startup_tuning::kLauncherProvenSessionLifetime);
}

// Launched and terminated applications join and leave the registry.
void CorvaneAppSession::observeLauncherProcesses() {
    // lifetime_ is a shared handle to the session's pointer. The observers keep it weakly and lock
    // it on each notification, so one that arrives after the handle is gone does nothing.
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    components_.observerLifecycle->addWorkspaceToken(services_.platform.workspaceNotifications->addObserver(
        std::string(workspace_notification::kApplicationDidLaunch), [session](const Notification& notification) {
            const auto alive = session.lock();
            const auto application = launcherNotificationApplication(notification);
            if (alive && application) (*alive)->registerLauncherApplication(*application);
        }));
    components_.observerLifecycle->addWorkspaceToken(services_.platform.workspaceNotifications->addObserver(
        std::string(workspace_notification::kApplicationDidTerminate), [session](const Notification& notification) {
            const auto alive = session.lock();
            const auto application = launcherNotificationApplication(notification);
            // Only the pid is passed, with nullopt in place of an identity. Unlike at launch, no
            // identity is looked up, as a process that has ended cannot be counted on to have one.
            if (alive && application) (*alive)->components_.launcherRegistry->unregisterProcess(application->processIdentifier(), std::nullopt);
        }));
}

// A changed launcher list: the registry takes the new list, any launcher
// interaction in flight ends (the launcher that began it may no longer be
// one), and the running launchers register again.
void CorvaneAppSession::observeLauncherListChanges() {
    std::weak_ptr<CorvaneAppSession*> session = lifetime_;
    components_.observerLifecycle->addApplicationToken(services_.platform.defaultNotifications->addObserver(
        std::string(default_notification::kLaunchersDidChange), [session](const Notification&) {
            const auto alive = session.lock();
            if (!alive) return;
            Components& c = (*alive)->components_;
            // The new list goes in before the running applications are registered again, so that
            // they are registered against it and not against the old one.
            c.launcherRegistry->updateConfiguration(c.launchers->effective());
            // The walk after this is needed because an application that became a launcher while
            // running sends no new launch notification. Without it, a launcher added to the list
            // would stay unregistered until it was next started.
            c.activationIntents->clearLauncherState();
            (*alive)->registerRunningLaunchers();
        }));
}

}  // namespace corvane
