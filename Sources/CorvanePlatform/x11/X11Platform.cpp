#include "CorvanePlatform/x11/X11Platform.hpp"

#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvanePlatform/linux/DesktopEntryBundles.hpp"
#include "CorvanePlatform/linux/DesktopEntryNames.hpp"
#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "CorvanePlatform/linux/LogindSleepWatcher.hpp"
#include "CorvanePlatform/linux/LinuxUserStorage.hpp"
#include "CorvanePlatform/linux/OperatingSystemDescription.hpp"
#include "CorvanePlatform/linux/XdgAutostartLoginItem.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Applications.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11DisplayClaim.hpp"
#include "CorvanePlatform/x11/X11DisplayCompositing.hpp"
#include "CorvanePlatform/x11/X11HotKeys.hpp"
#include "CorvanePlatform/x11/X11Input.hpp"
#include "CorvanePlatform/x11/X11OwnWindows.hpp"
#include "CorvanePlatform/x11/X11KeyboardLayout.hpp"
#include "CorvanePlatform/x11/X11Screens.hpp"
#include "CorvanePlatform/x11/X11SpaceFramework.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"
#include "CorvanePlatform/x11/X11WindowManagerPreferences.hpp"
#include "CorvanePlatform/x11/X11WindowServer.hpp"

namespace corvane {

std::optional<PlatformServices> makeX11Platform(Runtime& runtime, SimulatedPlatformOptions options, std::optional<std::string> displayName) {
    if (!displayName) {
        auto found = options.environment.find("DISPLAY");
        if (found == options.environment.end() || found->second.empty()) return std::nullopt;
        displayName = found->second;
    }
    auto connection = X11Connection::open(displayName);
    if (!connection) return std::nullopt;

    const auto environment = options.environment;
    const EnvironmentLookup lookUp = [&environment](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(std::string(name));
        if (found == environment.end()) return std::nullopt;
        return found->second;
    };
    auto storage = std::move(options.userStorage);
    if (!storage) storage = makeLinuxUserStorage(runtime, lookUp);

    auto processServices = std::make_shared<LinuxProcessServices>(std::move(options.arguments), std::move(options.environment), std::move(options.programInfo));
    auto centers = SimNotificationCenters::make(runtime, options.keepsPostedNotifications);
    // Each connection tells its own loss, from whichever thread meets it
    // first; the centre delivers the notice on the main queue.
    const auto reportConnectionLoss = [center = centers.defaultCenter, name = *displayName] {
        center->post(std::string(default_notification::kDisplayConnectionWasLost), {{std::string(default_notification::kDisplayNameKey), name}});
    };
    connection->setLossHandler(reportConnectionLoss);
    // The input first: the desktop tells a panel's end only after the taps
    // have seen the input sent before it.
    auto inputSystem = X11InputSystem::start(runtime, *displayName, centers.distributed, reportConnectionLoss);
    auto input = inputSystem ? std::make_shared<X11Input>(runtime, inputSystem) : nullptr;
    X11DesktopOptions desktopOptions{processServices->currentProcessID(), processServices, centers.workspace, centers.defaultCenter,
                                     std::make_shared<const DesktopEntryNames>(DesktopEntryNames::dataFolders(lookUp))};
    if (input) {
        desktopOptions.inputBarrier = [weakInput = std::weak_ptr<X11Input>(input)](std::function<void()> passed) {
            if (auto current = weakInput.lock()) return current->afterInputSeen(std::move(passed));
            passed();
        };
    }
    auto desktop = X11Desktop::make(runtime, std::move(connection), std::move(desktopOptions));
    desktop->start();
    // A key typed after the window manager showed another desktop is told
    // once the desktop's own events have told that: the press is read on
    // the desktop shown, however late the desktop's thread reads.
    if (inputSystem) {
        inputSystem->setPressBarrier([weakDesktop = std::weak_ptr<X11Desktop>(desktop)](std::function<void()> deliver) {
            if (auto current = weakDesktop.lock()) return current->afterEarlierEvents(std::move(deliver));
            deliver();
        });
    }

    PlatformServices services;
    services.accessibility = std::make_shared<X11Accessibility>(desktop);
    services.windowServer = std::make_shared<X11WindowServer>(desktop);
    services.spaceFramework = std::make_shared<X11SpaceFramework>(desktop);
    services.applications =
        std::make_shared<X11ApplicationWorkspace>(desktop, processServices, LogindSleepWatcher::start(runtime, centers.workspace));
    services.screens = std::make_shared<X11Screens>(desktop);
    services.processServices = processServices;
    services.workspaceNotifications = centers.workspace;
    services.defaultNotifications = centers.defaultCenter;
    services.distributedNotifications = centers.distributed;
    services.darwinNotifications = centers.darwin;
    if (input) {
        services.input = std::move(input);
        services.hotKeys = std::make_shared<X11HotKeys>(inputSystem);
        services.keyboardLayout = std::make_shared<X11KeyboardLayout>(inputSystem);
    } else {
        // A server without the keyboard extension: no input is observed, the
        // hot-key handler cannot be installed and no layout is known.
        Logger(runtime, "x11").error("The X server has no keyboard extension; hot keys and input events are unavailable.");
        services.input = std::make_shared<SimInput>(runtime);
        auto hotKeys = std::make_shared<SimHotKeys>(runtime);
        hotKeys->setHandlerInstallationStatus(hot_key_status::kUnavailable);
        services.hotKeys = std::move(hotKeys);
        auto layout = std::make_shared<SimKeyboardLayout>(nullptr);
        layout->selectLayout(std::nullopt);
        services.keyboardLayout = std::move(layout);
    }
    // The user's Desktop shortcuts are the window manager's own key bindings.
    services.systemPreferences = std::make_shared<X11WindowManagerPreferences>(X11WindowManagerPreferences::Sources{
        .namedConfigurationFile = [desktop] { return x11Text(x11ReadProperty(desktop->connection(), desktop->connection().root(),
                                                                              desktop->connection().atoms().openboxConfigFile).get(),
                                                             desktop->connection().ewmh().UTF8_STRING); },
        .environment = [environment](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        .virtualKeyCodeOfSymbol = [inputSystem](std::string_view name) { return inputSystem ? inputSystem->virtualKeyCodeOfSymbol(name) : std::nullopt; },
        .operatingSystemDescription = linuxOperatingSystemDescription()});
    services.loginItems = makeLinuxLoginItem(environment, processServices->mainBundle().executablePath);
    // Applications are chosen as their desktop entries.
    services.applicationBundles = std::make_shared<DesktopEntryBundles>();
    // X11 has no common accessibility setting for either: motion and
    // transparency are never reduced.
    services.displayPreferences = std::make_shared<StandardAccessibilityDisplayPreferences>();
    services.displayClaim = std::make_shared<X11DisplayClaim>(desktop, *displayName);
    services.displayCompositing = std::make_shared<X11DisplayCompositing>(desktop);
    services.ownWindows = std::make_shared<X11OwnWindows>(desktop);
    services.desktopSystemNames = x11DesktopSystemNames();
    services.launchers = x11PlatformLaunchers();
    // A frame request waits for the window manager's configure notice.
    services.answersFrameWritesOnReturn = true;
    // The window manager switches to a window's desktop before it makes the
    // window active, and the backend reports both in that order.
    services.reportsSpaceChangesBeforeActivations = true;
    // Every window, client-list, property and desktop change comes as an
    // event of the connection; none is missed while it lives.
    services.reportsEveryWindowChange = true;
    // A toolkit window that activates the program (the empty WorkArea's
    // panel) becomes the active window like any other.
    services.seesOwnWindowsTakeTheKeyboard = true;
    services.picksTheKeyboardsWindowOnItsOwn = true;
    // The window manager's pick after the focused window closed is held
    // back until the core asks for a focus, the user acts or the hold ends.
    services.mayLeaveTheFallbackAfterACloseUntold = true;
    services.requestedActivationRevision = [desktop] { return desktop->foreignActivationRevision(); };
    services.afterWindowManagerCaughtUp = [desktop](std::function<void(std::optional<std::uint32_t>)> then) {
        desktop->afterWindowManagerCaughtUp(std::move(then));
    };
    services.userDefaults = std::move(storage->userDefaults);
    services.applicationSupportDirectory = std::move(storage->applicationSupportDirectory);
    services.privateFolders = std::move(storage->privateFolders);
    return services;
}

}  // namespace corvane
