/*
 * Builds a PlatformServices from simulated parts, using the caller's runtime and options. The
 * notification centers come first, because the desktop, the services and the keyboard layout share
 * them. The desktop then supplies a base set of services, which is filled in with input, hot keys,
 * layout and user storage.
 */
#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "CorvanePlatform/sim/SimKeyboardLayout.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

#include <unistd.h>

namespace corvane {

PlatformServices makeSimulatedPlatform(Runtime& runtime, SimulatedPlatformOptions options) {
    SimDesktopOptions desktop;
    desktop.ownPID = static_cast<ProcessID>(::getpid());
    desktop.arguments = std::move(options.arguments);
    desktop.environment = std::move(options.environment);
    // Empty program info leaves the bundle info that SimDesktopOptions starts with.
    if (!options.programInfo.empty()) desktop.mainBundle.info = std::move(options.programInfo);
    auto centers = SimNotificationCenters::make(runtime, options.keepsPostedNotifications);
    desktop.workspaceCenter = centers.workspace;
    desktop.defaultCenter = centers.defaultCenter;
    // The services keep the world alive.
    auto world = SimDesktop::make(runtime, std::move(desktop));
    auto services = world->services();
    services.workspaceNotifications = centers.workspace;
    services.defaultNotifications = centers.defaultCenter;
    services.distributedNotifications = centers.distributed;
    services.darwinNotifications = centers.darwin;

    auto input = std::make_shared<SimInput>(runtime);
    // The pointer lives in the world; clicks and moves carry it along.
    input->setPointerMovedHandler([weakWorld = std::weak_ptr<SimDesktop>(world)](Point location) {
        // The world is held weakly, so input kept longer than the world does not prolong its life;
        // a move arriving after that is dropped.
        if (auto current = weakWorld.lock()) current->movePointer(location);
    });
    // The user's Desktop shortcuts switch Desktops when a chord is posted.
    input->setPostedKeyboardEventHandler([weakWorld = std::weak_ptr<SimDesktop>(world), preferences = services.systemPreferences](const SyntheticKeyboardEvent& event) {
        if (auto current = weakWorld.lock(); current && preferences) current->typeDesktopShortcut(event, *preferences);
    });
    services.input = std::move(input);
    services.hotKeys = std::make_shared<SimHotKeys>(runtime);
    services.keyboardLayout = std::make_shared<SimKeyboardLayout>(centers.distributed);

    // Without storage from the caller, a new SimUserDefaults is used, so platforms built that way
    // share no settings. The argument of value_or is evaluated first, so that object is made even
    // when the caller's storage is taken.
    auto storage = std::move(options.userStorage).value_or(UserStorage{{}, std::make_shared<SimUserDefaults>()});
    services.userDefaults = std::move(storage.userDefaults);
    services.applicationSupportDirectory = std::move(storage.applicationSupportDirectory);
    services.privateFolders = std::move(storage.privateFolders);
    return services;
}

}  // namespace corvane
