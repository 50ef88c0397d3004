#include "Corvane/AppMain.hpp"
#include "Corvane/AllocatorCaches.hpp"
#include "Corvane/PlatformChoice.hpp"
#include "Corvane/ProgramVersion.hpp"
#include "Corvane/QtMainLoop.hpp"

#include "CorvaneCore/archive/ui/QtArchiveFilePanels.hpp"
#include "CorvaneCore/archive/ui/QtPasteboard.hpp"
#include "CorvaneCore/focus/ui/QtEmptyWorkAreaPanelHostFactory.hpp"
#include "CorvaneCore/layers/ui/QtLayerCurtainPanel.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindowFactory.hpp"
#include "CorvaneCore/menubar/ui/QtStatusItemFactory.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowFactory.hpp"
#include "CorvaneCore/palette/ui/QtCommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"
#include "CorvaneCore/palette/ui/QtResizeModeWindows.hpp"
#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindowFactory.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialogHost.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/ui/QtAlertWindows.hpp"
#include "CorvaneCore/shell/ui/QtMainMenuHostFactory.hpp"
#include "CorvaneCore/shell/ui/QtOwnWindowRegistration.hpp"
#include "CorvaneCore/shell/ui/QtTaskBarExclusion.hpp"
#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/TerminationSignals.hpp"
#include "CorvanePlatform/linux/LinuxStackSampler.hpp"
#include "CorvanePlatform/linux/SignalNotificationBridge.hpp"

#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>

extern char** environ;

namespace corvane {

namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto separator = text.find('=');
        if (separator != std::string::npos) environment.emplace(text.substr(0, separator), text.substr(separator + 1));
    }
    return environment;
}

std::string displayName(const std::map<std::string, std::string>& environment) {
    const auto found = environment.find("DISPLAY");
    return found == environment.end() ? std::string() : found->second;
}

}  // namespace

int runCorvane(const CommandLine& commandLine) {
    // A write to a display whose server went away must fail as a broken
    // connection, which the program notices and quits on in order, not end
    // the process there and then, before it could show what a layer hid.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals a user or a tool may send for a purpose of their own end a
    // process by default, without its quit, leaving what a layer hid
    // hidden: they mean nothing here. While trace dumps are on, SIGUSR1 asks
    // for one, and its listener takes the signal over for as long.
    for (const int stray : {SIGUSR1, SIGUSR2, SIGALRM}) std::signal(stray, SIG_IGN);
    // Before the runtime starts any thread, so that every thread inherits
    // the blocked signals and only the watcher receives them.
    TerminationSignalWatcher signals;
    // A start-up over many windows leaves each busy thread holding the free
    // blocks of its work, which it would not need again while idle.
    ProductionRuntime runtime(ProductionRuntime::Options{.settleMemoryBeforeSleeping = settleAllocatorMemoryBeforeSleeping});
    LinuxStackSampler stackSampler;

    // The callback uses the runtime, so the watcher stops before it goes.
    struct StopWatchingBeforeTheRuntimeGoes {
        TerminationSignalWatcher& watcher;
        ~StopWatchingBeforeTheRuntimeGoes() { watcher.stop(); }
    } stopWatching{signals};
    try {
        SimulatedPlatformOptions options;
        options.environment = processEnvironment();
        options.programInfo = programInfo();
        options.keepsPostedNotifications = false;
        // Qt's loop serves the main queue; overlays draw in its windows.
        QtMainLoop qtMainLoop(runtime, options.environment, commandLine.simulate);
        // An accessory program: its framed windows and alerts are not on the task bar.
        const std::shared_ptr<void> taskBarExclusion = excludeQtWindowsFromTaskBar();
        const std::string display = displayName(options.environment);
        std::optional<PlatformServices> platform = choosePlatform(runtime, std::move(options), commandLine.simulate);
        if (!platform) return 1;
        CorvaneAppServices services{runtime, std::move(*platform)};
        // The window system knows the program's windows from their first showing.
        const std::shared_ptr<void> ownWindowRegistration = registerQtOwnWindows(services.platform.ownWindows);
        services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
        services.stackSampler = &stackSampler;
        // Translucent windows keep to what they draw while the display does not composite.
        const auto compositing = std::make_shared<QtCompositingState>(services.platform.displayCompositing, services.platform.defaultNotifications);
        services.makeOverlayHostFactories = [screens = services.platform.screens, compositing](OverlayHostEnvironment environment) {
            return makeQtOverlayHostFactories(std::move(environment), firstScreenMaxYReader(screens), compositing);
        };
        // The empty-WorkArea panel is a Qt window that takes the keyboard.
        // Whether the program is frontmost comes from the desktop where it
        // sees the panel take the keyboard; Qt's own state tells it later.
        // It takes the keyboard only once the window manager has taken in
        // the windows other programs showed before.
        std::shared_ptr<ApplicationWorkspace> panelWorkspace =
            services.platform.seesOwnWindowsTakeTheKeyboard ? services.platform.applications : nullptr;
        services.makeEmptyWorkAreaPanelHost = [panelWorkspace, caughtUp = services.platform.afterWindowManagerCaughtUp](const AppLog& log, ProcessID ownProcess) {
            return makeQtEmptyWorkAreaPanelHost(log, ownProcess, panelWorkspace, caughtUp);
        };
        // The command palette is a Qt panel; with the simulated desktop it
        // keeps that platform's dark appearance.
        services.makeCommandPalettePanel = makeQtCommandPalettePanelFactory(
            runtime.mainQueue(), services.platform.screens, commandLine.simulate ? std::function<CommandPaletteAppearance()>{} : qtCommandPaletteAppearance);
        // Its alerts are modal dialogs above it.
        services.commandPaletteAlerts = std::make_shared<QtCommandPaletteAlerts>();
        // The layer curtain and window covers are Qt windows above everything.
        services.makeLayerCurtainPanel =
            makeQtLayerCurtainPanelFactory(runtime.mainQueue(), firstScreenMaxYReader(services.platform.screens), compositing);
        // Resize mode draws its outline, guide, handles and tiles in Qt windows;
        // the handles keep still and the tiles turn opaque as the user asks.
        services.makeResizeModeWindows = makeQtResizeModeWindowFactory(
            {.firstScreenMaxY = firstScreenMaxYReader(services.platform.screens),
             .reducesMotion = [preferences = services.platform.displayPreferences] { return preferences && preferences->reducesMotion(); },
             .displayPreferences = services.platform.displayPreferences,
             .compositing = compositing});
        // The Settings window is a Qt window of its own.
        services.makeSettingsWindow = makeQtSettingsWindowFactory();
        // Settings and diagnostics files are picked in Qt's own file dialogs.
        services.archiveFilePanels = std::make_shared<QtArchiveFilePanels>();
        // So is Getting Started.
        services.makeOnboardingWindow = makeQtOnboardingWindowFactory();
        // The status item sits in the desktop's system tray.
        services.makeStatusItem = makeQtStatusItemFactory(firstScreenMaxYReader(services.platform.screens));
        // The palette and the menu ask for layer names in a modal dialog.
        services.makeLayerNamePrompt = [](const AppLog& log) { return std::make_shared<QtLayerNamePrompt>(log.menu()); };
        // The rule editor of the Rules page and of the palette.
        services.makeWindowRuleEditorHost = makeWindowRuleEditorDialogHost;
        services.pasteboard = std::make_shared<QtPasteboard>();
        // The main menu's key equivalents work in the program's Qt windows.
        services.mainMenuHost = makeQtMainMenuHost();
        // Alerts are Qt windows: sheets on the program's windows, or windows
        // of their own.
        services.alertWindows = std::make_shared<QtAlertWindows>();
        // "kill -USR1" asks the running process for a trace dump.
        services.startTraceDumpSignal = [&runtime, darwin = services.platform.darwinNotifications]() -> std::shared_ptr<void> {
            return std::make_shared<SignalNotificationBridge>(runtime, SIGUSR1, std::string(darwin_notification::kDumpTraces), darwin);
        };
        // SIGHUP, SIGINT, SIGQUIT and SIGTERM are this platform's quit: the will-terminate
        // notice, posted from the main loop, whose handler shuts down in
        // order and ends the loop. The signal often comes as the session
        // ends and the display with it, so the quit runs after Qt's loop.
        // The line says which signal came and from whom: a quit nobody at the
        // keyboard asked for is otherwise hard to explain afterwards.
        signals.start([mainQueue = runtime.mainQueue(), center = services.platform.defaultNotifications, &qtMainLoop,
                       log = Logger(runtime, "app")](int signal, int sender) {
            log.info(terminationSignalLine(signal, sender));
            mainQueue->async([center, &qtMainLoop] {
                qtMainLoop.continueWithoutQt([center] { center->post(std::string(default_notification::kApplicationWillTerminate)); });
            });
        });
        // A display that goes after the signal ends the session that sent it.
        services.hasBeenAskedToQuit = [&signals] { return signals.hasBeenSignalled(); };
        // Qt's own connection to the display is one more that can break.
        qtMainLoop.setDisplayConnectionLossHandler([center = services.platform.defaultNotifications, display] {
            center->post(std::string(default_notification::kDisplayConnectionWasLost), {{std::string(default_notification::kDisplayNameKey), display}});
        });
        return CorvaneApp::run(services);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane: %s\n", error.what());
        return 1;
    }
}

}  // namespace corvane
