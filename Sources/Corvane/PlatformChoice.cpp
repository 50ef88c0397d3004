/*
 * Settles on one platform from the simulate flag and the DISPLAY entry of the options'
 * environment, and logs the outcome on whichever path it takes. The live path either returns its
 * services or ends in nullopt; it never falls through to the simulated one.
 */
#include "Corvane/PlatformChoice.hpp"

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"

namespace corvane {

std::optional<PlatformServices> choosePlatform(Runtime& runtime, SimulatedPlatformOptions options, bool simulate) {
    const Logger logger(runtime, "platform");
    const auto display = options.environment.find("DISPLAY");
    const std::string displayName = display == options.environment.end() ? std::string() : display->second;
    // A DISPLAY that is set but empty counts as unset, and the log below then says that no display
    // is set.
    if (!simulate && !displayName.empty()) {
        auto live = makeX11Platform(runtime, options, displayName);
        if (!live) {
            logger.log(LogLevel::error,
                       "The X11 display " + displayName +
                           " does not answer: start its X server or correct DISPLAY (corvane --simulate runs the simulated desktop instead)",
                       false);
            return std::nullopt;
        }
        logger.log(LogLevel::notice, "Using the X11 display " + displayName, false);
        return live;
    }
    logger.log(LogLevel::notice, std::string("Using the simulated desktop (") + (simulate ? "as asked" : "no display is set") + ")", false);
    // The options are given away only here, after the last use of the environment that `display`
    // points into.
    PlatformServices simulated = makeLinuxPlatform(runtime, std::move(options));
    // Whoever runs it sits at a Linux desktop: its texts and key names are
    // that desktop's, though the world they describe is simulated.
    simulated.desktopSystemNames = x11DesktopSystemNames();
    simulated.launchers = x11PlatformLaunchers();
    return simulated;
}

}  // namespace corvane
