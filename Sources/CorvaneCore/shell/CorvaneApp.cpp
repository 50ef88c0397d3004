#include "CorvaneCore/shell/CorvaneApp.hpp"

#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/Notifications.hpp"

#include <stdexcept>

namespace corvane {

namespace {

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

void CorvaneApp::run(CorvaneAppServices& services) {
    Runtime& runtime = services.runtime;
    ProcessServices& process = *services.platform.processServices;
    SessionHealthMonitor sessionHealth;
    AppLog appLog(runtime.clock(), runtime.systemLog(), sessionHealth);

    // Without it the lock and the settings would land in whatever folder
    // the process happens to run in.
    if (services.platform.applicationSupportDirectory.empty()) {
        throw std::runtime_error("No Application Support folder is available for Corvane's settings.");
    }
    if (!services.platform.workspaceNotifications) throw std::logic_error("CorvaneApp::run needs the workspace notification centre");

    // 1. The instance lock comes before anything else is read or written.
    auto acquisition = ApplicationInstanceLock::acquire(ApplicationInstanceLock::lockFileURL(services.platform.applicationSupportDirectory));
    if (const auto* held = std::get_if<ApplicationInstanceLock::HeldByAnotherInstance>(&acquisition)) {
        appLog.app().info("An existing Corvane instance owns the application lock; exiting duplicate launch.");
        const std::string bundleIdentifier = process.mainBundle().identifier.value_or(std::string(kDefaultBundleIdentifier));
        activateExistingInstance(*services.platform.applications, held->ownerPID, process.currentProcessID(), bundleIdentifier);
        return;
    }
    std::unique_ptr<ApplicationInstanceLock> instanceLock = std::move(std::get<ApplicationInstanceLock::Acquired>(acquisition).lock);

    // 2. Configuration and run marker.
    const AppConfiguration configuration = AppConfiguration::load(process.environment());
    auto appRunStateStore =
        std::make_shared<AppRunStateStore>(AppRunStateStore::persisted(services.platform.applicationSupportDirectory, runtime.clock(), appLog.app()));
    const AppReleaseMetadata release = AppReleaseMetadata::current(process.mainBundle());
    [[maybe_unused]] const bool previousRunUnclean = appRunStateStore->begin(release);
    auto powerOffCoordinator = std::make_shared<AppRunStatePowerOffCoordinator>(
        appRunStateStore, release, AppRunStatePowerOffCoordinator::kRearmDelay,
        std::make_shared<AppRunStatePowerOffTaskScheduler>(runtime.mainQueue()));
    const bool privateWindowNumberAvailable = services.platform.accessibility->lookUpPrivateWindowNumberFunction().has_value();
    appLog.trace("identity.private-ax-window-id", {},
                 {{"enabled", text(configuration.privateAXWindowIDEnabled)}, {"available", text(privateWindowNumberAvailable)}},
                 appLog.desktop());

    // At power-off the marker goes, so a shutdown does not read as a crash at
    // the next launch; it comes back if the power-off is cancelled.
    NotificationCenter& workspaceNotifications = *services.platform.workspaceNotifications;
    const NotificationObserverToken powerOffObserver = workspaceNotifications.addObserver(
        std::string(workspace_notification::kWillPowerOff), [powerOffCoordinator](const Notification&) { powerOffCoordinator->workspaceWillPowerOff(); });

    // 18. The main loop; everything from here on happens in observers,
    // callbacks, timers and queues.
    if (!runtime.isMainThread()) throw std::logic_error("CorvaneApp::run must run on the main thread");
    appLog.app().notice("Corvane started.");
    runtime.runMainLoop();
    appLog.app().notice("Corvane stopped.");
    workspaceNotifications.removeObserver(powerOffObserver);

    // The loop was stopped without the process ending: finish as a quit would.
    powerOffCoordinator->applicationWillTerminate();
    instanceLock.reset();
}

}  // namespace corvane
