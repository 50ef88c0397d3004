#pragma once

// Which platform the executable runs on: the live X11 backend when DISPLAY
// names a display and --simulate was not given, otherwise the simulated
// desktop. The choice is logged once. A display that does not answer is
// none: running the simulated desktop in its place would manage nothing
// while the user waits for their windows to tile.

#include "CorvanePlatform/PlatformServices.hpp"

#include <optional>

namespace corvane {

// Absent, with an error logged that names the display, when DISPLAY names
// one that does not answer.
std::optional<PlatformServices> choosePlatform(Runtime& runtime, SimulatedPlatformOptions options, bool simulate);

}  // namespace corvane
