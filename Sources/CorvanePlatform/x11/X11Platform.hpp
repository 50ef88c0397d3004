#pragma once

// The live platform: every service over an X11 display with an EWMH window
// manager, the user's files in the XDG folders.

#include "CorvanePlatform/PlatformServices.hpp"

#include <optional>
#include <string>

namespace corvane {

// The services on `displayName` (absent: the DISPLAY of `options.environment`),
// with the event thread running; absent when no X server answers there.
// Throws std::runtime_error when the environment names no folder for the
// user's files.
std::optional<PlatformServices> makeX11Platform(Runtime& runtime, SimulatedPlatformOptions options,
                                                std::optional<std::string> displayName = std::nullopt);

}  // namespace corvane
