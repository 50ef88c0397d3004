#pragma once

namespace corvane {

// Runs the application until SIGINT or SIGTERM and returns the exit status.
// The start-up routine of the whole system grows here.
int runCorvane();

}  // namespace corvane
