#pragma once

// Which platform the executable runs on: the live X11 backend when DISPLAY
// names a server that answers and --simulate was not given, otherwise the
// simulated desktop. The choice is logged once.

#include "CorvanePlatform/PlatformServices.hpp"

namespace corvane {

PlatformServices choosePlatform(Runtime& runtime, SimulatedPlatformOptions options, bool simulate);

}  // namespace corvane
