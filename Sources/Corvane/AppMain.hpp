#pragma once

namespace corvane {

// Runs the start-up routine on the production runtime and the Linux
// platform until SIGINT or SIGTERM, and returns the exit status: 0 also for
// a duplicate launch that handed over, 1 when the start-up failed.
int runCorvane();

}  // namespace corvane
