#pragma once

// Every platform service in one place, as the executable composes them. The
// core takes the services it needs from here at start-up and hands them to
// its components' constructors; nothing else reaches for a backend.

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class Runtime;

struct PlatformServices {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<SpaceFramework> spaceFramework;
    std::shared_ptr<ApplicationWorkspace> applications;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<ProcessServices> processServices;
    // Workspace and default centres deliver on the main queue; the
    // simulated desktop posts its application, Space, sleep and screen
    // notices to them.
    std::shared_ptr<NotificationCenter> workspaceNotifications;
    std::shared_ptr<NotificationCenter> defaultNotifications;
    std::shared_ptr<NamedNotificationCenter> distributedNotifications;
    std::shared_ptr<NamedNotificationCenter> darwinNotifications;
};

struct SimulatedPlatformOptions {
    // This process's own command line and environment, as the simulated
    // process services report them.
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
};

// The layer the executable runs on until a live backend exists: the
// simulated desktop, started empty (no displays, no other applications),
// on the given runtime.
PlatformServices makeSimulatedPlatform(Runtime& runtime, SimulatedPlatformOptions options = {});

}  // namespace corvane
