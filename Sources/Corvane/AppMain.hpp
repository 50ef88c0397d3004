#pragma once

#include "Corvane/CommandLine.hpp"

namespace corvane {

// Runs the start-up routine on the production runtime and the platform the
// command line and the environment choose until SIGINT or SIGTERM, and returns the exit status: 0 also for
// a duplicate launch that handed over, 1 when the start-up failed or the
// display was lost.
int runCorvane(const CommandLine& commandLine);

}  // namespace corvane
