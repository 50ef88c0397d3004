#include "CorvanePlatform/PlatformServices.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <unistd.h>

namespace corvane {

PlatformServices makeSimulatedPlatform(Runtime& runtime, SimulatedPlatformOptions options) {
    SimDesktopOptions desktop;
    desktop.ownPID = static_cast<ProcessID>(::getpid());
    desktop.arguments = std::move(options.arguments);
    desktop.environment = std::move(options.environment);
    // The services keep the world alive.
    return SimDesktop::make(runtime, std::move(desktop))->services();
}

}  // namespace corvane
