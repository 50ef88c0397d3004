#include "Corvane/PlatformChoice.hpp"

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"

namespace corvane {

PlatformServices choosePlatform(Runtime& runtime, SimulatedPlatformOptions options, bool simulate) {
    const Logger logger(runtime, "platform");
    const auto display = options.environment.find("DISPLAY");
    const std::string displayName = display == options.environment.end() ? std::string() : display->second;
    if (!simulate && !displayName.empty()) {
        if (auto live = makeX11Platform(runtime, options, displayName)) {
            logger.log(LogLevel::notice, "Using the X11 display " + displayName, false);
            return std::move(*live);
        }
    }
    const std::string reason = simulate ? "as asked" : displayName.empty() ? "no display is set" : "the display " + displayName + " does not answer";
    logger.log(LogLevel::notice, "Using the simulated desktop (" + reason + ")", false);
    PlatformServices simulated = makeLinuxPlatform(runtime, std::move(options));
    // Whoever runs it sits at a Linux desktop: its texts and key names are
    // that desktop's, though the world they describe is simulated.
    simulated.desktopSystemNames = x11DesktopSystemNames();
    simulated.launchers = x11PlatformLaunchers();
    return simulated;
}

}  // namespace corvane
