#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/DisplayClaim.hpp"
#include "CorvanePlatform/Notifications.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

const char* text(bool value) { return value ? "true" : "false"; }

// A lock that cannot be made (a read-only settings folder) ends the start
// with what is wrong and where, not the bare error of the failed call.
ApplicationInstanceLock::Acquisition acquireInstanceLock(const std::filesystem::path& lockFile) {
    try {
        return ApplicationInstanceLock::acquire(lockFile);
    } catch (const std::system_error& error) {
        throw std::runtime_error("The instance lock " + lockFile.string() + " could not be made (" + error.code().message() +
                                 "); Corvane quits without managing any window.");
    }
}

// Every refused second instance says so in one sentence that names the
// first one's process when it is known: the user looks for it there.
std::string secondInstanceRefusalText(std::optional<ProcessID> firstPID, const std::string& whatItHolds) {
    const std::string holder = firstPID ? "Another Corvane (process " + std::to_string(*firstPID) + ")" : "Another Corvane";
    return holder + " already " + whatItHolds + "; this one quits.";
}

// The application's standard About panel: its name and the running release.
Alert corvaneAboutPanel(const AppReleaseMetadata& release) {
    return Alert{Alert::Style::informational, "Corvane", "Version " + release.version + " (" + release.build + ")", {"OK"}};
}

// Every window the program shows comes from the executable; a composition
// that forgot one would run with parts of the program silently missing.
void refuseMissingWindows(const CorvaneAppServices& services) {
    const std::pair<bool, const char*> required[] = {
        {static_cast<bool>(services.platform.userDefaults), "user defaults"},
        {static_cast<bool>(services.makeOverlayHostFactories), "overlay windows"},
        {static_cast<bool>(services.makeEmptyWorkAreaPanelHost), "empty-WorkArea panel"},
        {static_cast<bool>(services.makeCommandPalettePanel), "command palette panel"},
        {static_cast<bool>(services.commandPaletteAlerts), "command palette alerts"},
        {static_cast<bool>(services.makeLayerCurtainPanel), "layer curtain panels"},
        {static_cast<bool>(services.makeResizeModeWindows.makeOutline), "resize mode windows"},
        {static_cast<bool>(services.makeSettingsWindow), "Settings window"},
        {static_cast<bool>(services.archiveFilePanels), "file panels"},
        {static_cast<bool>(services.makeOnboardingWindow), "Getting Started window"},
        {static_cast<bool>(services.makeLayerNamePrompt), "layer-name prompt"},
        {static_cast<bool>(services.alertWindows), "alert windows"},
    };
    for (const auto& [present, name] : required) {
        if (!present) throw std::invalid_argument(std::string("CorvaneApp::run needs the ") + name);
    }
}

}  // namespace

int CorvaneApp::run(CorvaneAppServices& services) {
    Runtime& runtime = services.runtime;
    ProcessServices& process = *services.platform.processServices;
    SessionHealthMonitor sessionHealth;
    AppLog appLog(runtime.clock(), runtime.systemLog(), sessionHealth);

    // Without it the lock and the settings would land in whatever folder
    // the process happens to run in.
    if (services.platform.applicationSupportDirectory.empty()) {
        throw std::runtime_error("No Application Support folder is available for Corvane's settings.");
    }
    if (!services.platform.workspaceNotifications || !services.platform.defaultNotifications) {
        throw std::logic_error("CorvaneApp::run needs the workspace and default notification centres");
    }
    refuseMissingWindows(services);
    const double startedAt = runtime.clock().wallClockSeconds();

    // Before the lock, which is made in it: a settings folder that leads
    // elsewhere or is another user's would let that user plant the files
    // Corvane trusts, so nothing is read or written there.
    const std::filesystem::path folder = settingsFolder(services.platform.applicationSupportDirectory);
    if (const auto secured = securePrivateFolders({folder}, appLog.app()); !secured.refusals.empty()) {
        throw std::runtime_error(secured.refusals.front());
    }

    // 1. The instance lock comes before anything else is read or written.
    auto acquisition = acquireInstanceLock(ApplicationInstanceLock::lockFileURL(services.platform.applicationSupportDirectory));
    if (const auto* held = std::get_if<ApplicationInstanceLock::HeldByAnotherInstance>(&acquisition)) {
        appLog.app().error(secondInstanceRefusalText(held->ownerPID, "uses the settings folder " + folder.string()));
        const std::string bundleIdentifier = process.mainBundle().identifier.value_or(std::string(kDefaultBundleIdentifier));
        activateExistingInstance(*services.platform.applications, held->ownerPID, process.currentProcessID(), bundleIdentifier);
        return kRefusedSecondInstance;
    }
    std::unique_ptr<ApplicationInstanceLock> instanceLock = std::move(std::get<ApplicationInstanceLock::Acquired>(acquisition).lock);
    // Another Corvane, with settings (and so a lock) of its own, may manage
    // the display already: the two would tile the same windows.
    if (services.platform.displayClaim) {
        if (const auto refusal = services.platform.displayClaim->claim()) {
            appLog.app().log(LogLevel::error, secondInstanceRefusalText(refusal->ownerPID, "manages the display " + refusal->displayName), false);
            return kRefusedSecondInstance;
        }
    }
    // The other folders can be done without: one that cannot be trusted is
    // not used, and management waits until the user has seen to it.
    std::vector<std::filesystem::path> otherFolders = services.platform.privateFolders;
    otherFolders.push_back(TraceDump::directory(services.platform.applicationSupportDirectory));
    SecuredFolders secured = securePrivateFolders(otherFolders, appLog.app());
    // Only now no other instance is writing into the folders.
    secured.usable.push_back(folder);
    removeInterruptedWrites(secured.usable, startedAt, appLog.app());

    // 2. Configuration and run marker.
    const AppConfiguration configuration = AppConfiguration::load(process.environment(), services.platform.launchers);
    auto appRunStateStore =
        std::make_shared<AppRunStateStore>(AppRunStateStore::persisted(services.platform.applicationSupportDirectory, runtime.clock(), appLog.app()));
    const AppReleaseMetadata release = AppReleaseMetadata::current(process.mainBundle());
    const bool previousRunUnclean = appRunStateStore->begin(release);
    auto powerOffCoordinator = std::make_shared<AppRunStatePowerOffCoordinator>(
        appRunStateStore, release, startup_tuning::kPowerOffRearmDelay,
        std::make_shared<AppRunStatePowerOffTaskScheduler>(runtime.mainQueue()));
    // The main menu exists for its key equivalents in the program's own
    // windows. Quit posts the will-terminate notice from the main loop, as
    // any other quit does; About waits for the alerts the session builds.
    auto aboutPanel = std::make_shared<std::function<void()>>();
    if (services.mainMenuHost) {
        configureMainMenu(*services.mainMenuHost,
                          {.orderFrontStandardAboutPanel =
                               [aboutPanel] {
                                   if (*aboutPanel) (*aboutPanel)();
                               },
                           .terminate =
                               [mainQueue = runtime.mainQueue(), center = services.platform.defaultNotifications] {
                                   mainQueue->async([center] { center->post(std::string(default_notification::kApplicationWillTerminate)); });
                               }});
    }
    const bool privateWindowNumberAvailable = AXPrivateWindowIdentity(*services.platform.accessibility).isAvailable();
    appLog.trace("identity.private-ax-window-id", {},
                 {{"enabled", text(configuration.privateAXWindowIDEnabled)}, {"available", text(privateWindowNumberAvailable)}},
                 appLog.desktop());

    // 4 to 16: the components, their callbacks and the observers.
    CorvaneAppSession session(services, appLog, configuration, powerOffCoordinator);
    session.build();
    *aboutPanel = [alerts = std::weak_ptr<AlertPresenter>(session.components().alertPresenter), release] {
        if (const auto live = alerts.lock()) live->present(corvaneAboutPanel(release), nullptr, nullptr);
    };
    if (!secured.refusals.empty()) {
        session.components().managementState->setSafetyPause(safety_pause_source::kUnsafeFolder, secured.refusals.front());
    }
    if (services.onComponentsBuilt) services.onComponentsBuilt(session);
    // 17: management activated, and the closing lines.
    session.finishStartup();
    session.runPostLaunchTasks(previousRunUnclean);

    // 18. The main loop; everything from here on happens in observers,
    // callbacks, timers and queues, until the application terminates.
    if (!runtime.isMainThread()) throw std::logic_error("CorvaneApp::run must run on the main thread");
    appLog.app().notice("Corvane started.");
    runtime.runMainLoop();
    *aboutPanel = nullptr;
    session.tearDown();
    appLog.app().notice("Corvane stopped.");

    // Also when the loop was stopped without the process ending.
    powerOffCoordinator->applicationWillTerminate();
    instanceLock.reset();
    return session.hasLostDisplay() ? kExitedWithoutDisplay : kExitedNormally;
}

void CorvaneApp::configureMainMenu(MainMenuHost& application, MainMenuApplicationActions actions) {
    application.setMainMenu(MainMenu::corvane(), std::move(actions));
}

}  // namespace corvane
