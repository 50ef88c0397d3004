#pragma once

#include "Corvane/CommandLine.hpp"

namespace corvane {

// Runs the start-up routine on the production runtime and the platform the
// command line and the environment choose until SIGHUP, SIGINT, SIGQUIT or
// SIGTERM, and returns the exit status: 0 after the orderly quit, 1 when
// another instance was running, the start-up failed or the display was lost.
int runCorvane(const CommandLine& commandLine);

}  // namespace corvane
