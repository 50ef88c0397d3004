#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"

#include <unistd.h>

namespace corvane {

PlatformServices makeSimulatedPlatform(Runtime& runtime, SimulatedPlatformOptions options) {
    SimDesktopOptions desktop;
    desktop.ownPID = static_cast<ProcessID>(::getpid());
    desktop.arguments = std::move(options.arguments);
    desktop.environment = std::move(options.environment);
    auto centers = SimNotificationCenters::make(runtime);
    desktop.workspaceCenter = centers.workspace;
    desktop.defaultCenter = centers.defaultCenter;
    // The services keep the world alive.
    auto services = SimDesktop::make(runtime, std::move(desktop))->services();
    services.workspaceNotifications = centers.workspace;
    services.defaultNotifications = centers.defaultCenter;
    services.distributedNotifications = centers.distributed;
    services.darwinNotifications = centers.darwin;
    return services;
}

}  // namespace corvane
